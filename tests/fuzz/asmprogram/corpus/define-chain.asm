	PROCESSOR 4D1194T
#define D0 1
#define D1 D0+D0
#define D2 D1+D1
#define D3 D2+D2
#define D4 D3+D3
#define D5 D4+D4
#define D6 D5+D5
#define D7 D6+D6
#define D8 D7+D7
#define D9 D8+D8
#define D10 D9+D9
#define D11 D10+D10
	MOVLW D3
	MOVLW D7
	MOVLW D11
#define P(a,b) a*b+P(b,a)
	MOVLW P(1,2)
	END
