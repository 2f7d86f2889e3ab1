ADDK MACRO k
	LOCAL l
l ADDLW k
	ENDM
	ADDK 5
i = 0
	WHILE i < 3
lbl#v(i) NOP
i += 1
	ENDW
	END
