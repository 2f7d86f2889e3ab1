; main.asm - the sample program's main module.
;
; Steps a counter from 0 to 15 and back to 0, shows the square of the
; counter on PORTB, keeps a 16-bit running sum of the squares, and pauses
; between steps. The table of squares and the pause live in tables.asm.
;
; Build:  kyasmwin /o main.asm, kyasmwin /o tables.asm, then link both
;         with sample.lkr (see demo.sh).

        LIST    P=4D1190K, R=DEC
        INCLUDE "sample.inc"
        ERRORLEVEL -302         ; BANKSEL sets the bank bits; no reminders

; Configuration word (oscillator, watchdog, protection: see the data sheet).
        __CONFIG 0x3FF1

        EXTERN  square, pause   ; tables.asm
        GLOBAL  step            ; tables.asm reads the step size too

; Working registers; the linker chooses their bank.
        UDATA
count   RES     1               ; the value shown, 0 to 15
total   RES     2               ; running sum of the squares, low byte first

; Initialised registers: the linker lists their values in its .cinit table.
        IDATA
step    DB      1               ; added to count on every round
banner  DB      "KY", 0         ; the name the program answers with

; The reset vector, fixed at word 0.
RESET   CODE    0x0000
        PAGESEL start
        GOTO    start

; The main loop; the linker script puts MAIN into the first code page.
MAIN    CODE
start
        BANKSEL TRISB
        CLRF    TRISB           ; all of PORTB drives
        BANKSEL step            ; no start-up code copies the .cinit
        MOVLW   1               ; images in this sample, so step gets
        MOVWF   step            ; its first value here
        BANKSEL count
        CLRF    count
        CLRF    total           ; total shares count's section and bank
        CLRF    total + 1

loop                            ; in count's bank
        MOVF    count, W
        PAGESEL square          ; the table is in the other page
        CALL    square          ; W = count * count
        PAGESEL $
        BANKSEL PORTB
        MOVWF   PORTB
        BANKSEL total
        ADDWF   total, F        ; total += W, 16 bits
        BTFSC   STATUS, C
        INCF    total + 1, F

        PAGESEL pause
        CALL    pause
        PAGESEL $

        BANKSEL step
        MOVF    step, W
        BANKSEL count
        ADDWF   count, F        ; next value, wrapping after 15
        MOVLW   0x0F
        ANDWF   count, F
        GOTO    loop

        END
