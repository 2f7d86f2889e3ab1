; A two-module MIDRO program: the second module.
        PROCESSOR 4D1194T
        #include "sample.inc"

        GLOBAL  Delay, Counter
        EXTERN  Start

        UDATA_SHR
Counter RES     1
Inner   RES     1

Delays  CODE
Delay   MOVLW   DELAY_COUNT
        MOVWF   Inner
Spin    DECFSZ  Inner, F
        GOTO    Spin
        RETURN
        END
