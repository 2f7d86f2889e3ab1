	PROCESSOR 4D1194T
	MOVLW 'a
	DB "abc
	DT "x\"
	MOVLW (1+(2*3)
	MOVLW 1+2))
	MOVLW ((((((((((((((((((((1
	#define F(x (x+1
	MOVLW F(2
	MOVLW #v(3
	IF (1
	ENDIF
	END
