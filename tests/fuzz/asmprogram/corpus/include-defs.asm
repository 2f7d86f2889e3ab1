	INCLUDE "defs.inc"
	INCM X
L	NOP
	END
