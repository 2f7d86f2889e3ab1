	processor enhar
	radix oct
	end
