 lbl: NOP ; c
movlw "a;b"
	RADIX DEC
	EQU 3
E EQU 1
S SET E+1
