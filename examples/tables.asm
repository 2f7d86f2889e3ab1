; tables.asm - the sample program's second module: the table of squares,
; built by a WHILE loop, and a pause made of the DELAY_LOOP macro.

        LIST    P=4D1190K, R=DEC
        INCLUDE "sample.inc"

        GLOBAL  square, pause
        EXTERN  step            ; main.asm

; The pause's counters, both in this section's bank.
        UDATA
delay_n RES     1               ; DELAY_LOOP's counter
outer   RES     1
index   RES     1

; The linker script puts TABLES into the second code page.
TABLES  CODE

; square: returns in W the square of W AND 15. The table must not cross a
; 256-word boundary, since the jump into it adds W to PCL alone.
square
        BANKSEL index
        ANDLW   0x0F
        MOVWF   index
        MOVLW   HIGH squares
        MOVWF   PCLATH
        MOVF    index, W
        ADDWF   PCL, F
squares
n       SET     0
        WHILE   n < 16
        RETLW   n * n
n       SET     n + 1
        ENDW

; pause: waits step rounds (0 counts as 256) of about 770 cycles each.
pause
        BANKSEL step
        MOVF    step, W
        BANKSEL outer
        MOVWF   outer
pause_1
        DELAY_LOOP 200
        DELAY_LOOP 56
        DECFSZ  outer, F
        GOTO    pause_1
        RETURN

; The firmware's version in program memory, for a programmer to read.
version DATA    0x0102

        END
