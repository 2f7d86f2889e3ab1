        PROCESSOR 4D1194T
OUTER   MACRO   n
        LOCAL   top
top     INNER   n
        IF n > 0
        OUTER   n - 1
        ENDIF
        ENDM
INNER   MACRO   k
i = 0
        WHILE   i < k
j = 0
        WHILE   j < 2
        RETLW   i#v(j)
j += 1
        ENDW
i += 1
        ENDW
        ENDM
        OUTER   3
w = 0
©       WHILE   1
w += 1
      ENDW
        WHILE   w < 2
        WHILE   w < 2
        WHILE   w < 2
        WHILE  ENDIF
        ENDM
INNER   MACRE   w < 2
w += 1
        ENDW
        ENDW
        ENDW
        ENDW
        ENDW
        ENDW
      ENDW
        ENDW
        ENDW
        ENDW
        ENDW
       àÁNDW
    2R1026KW
        ENDW
        ENDW
        END
