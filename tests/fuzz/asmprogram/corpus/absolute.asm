        LIST    P=4D1194T, R=DEC, N=20, C=80
        TITLE   "absolute program"
        ORG     0
        GOTO    Begin
        ORG     0x7FE
Begin   NOP
        NOP
        CALL    Far
        ORG     0x800
Far     MOVLW   HIGH Far
        DT      1, 2, 3, "text"
        DA      "AB"
        FILL    0x3FFF, 3
        __IDLOCS 0x1234
        __MAXRAM 0x1FF
        __BADRAM 0x70-0x7F
        MOVWF   0x75
        ERRORLEVEL -302
        SPACE   2
        PAGE
        MESSG   "done"
        END
