#define SUM(a,b) a+b
#define F 1
	IFDEF F
V EQU SUM(1,2)
	ELSE
	ERROR "no"
	ENDIF
	LIST N=0, R=DEC, B=4
	ERRORLEVEL -302, 1
	END
