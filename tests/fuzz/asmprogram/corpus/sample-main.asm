; A two-module MIDRO program: the main module.
        TITLE   "Blinker main module"
        PROCESSOR 4D1194T
        RADIX   HEX
        __CONFIG 0x3F31

        EXTERN  Delay, Counter
        GLOBAL  Start, Table

STATUS  EQU     0x03
PORTB   EQU     0x06
TRISB   EQU     0x86
RP0     EQU     5

BLINK   MACRO   port, times
        LOCAL   again
        MOVLW   times
again   XORWF   port, F
        DECFSZ  Counter, F
        GOTO    again
        ENDM

        UDATA
Flags   RES     1
Shadow  RES     2

        IDATA
Greet   DB      "Hi", 0
Limits  DW      0x0102, 0x0304

Reset   CODE    0x000
        PAGESEL Start
        GOTO    Start

Main    CODE
Start   BANKSEL TRISB
        CLRF    TRISB
        BANKSEL PORTB
        CLRF    Flags
Loop    BLINK   PORTB, 3
        PAGESEL Delay
        CALL    Delay
        PAGESEL Loop
        GOTO    Loop

Table   ADDWF   0x02, F
i = 0
        WHILE   i < 8
        RETLW   i * i
i += 1
        ENDW
        END
