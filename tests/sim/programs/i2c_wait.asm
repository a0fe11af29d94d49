; Polls USBIRQ.SUDAV for requests, with no interrupts. Requests B8 and B9 (IN, one byte) send
; wValue's low byte as an I2C control byte with a START, wait for DONE and answer with I2CS,
; then send a STOP and wait for it. B8 waits in a loop that only polls; B9 in one of the same
; length that also counts its rounds in R7, so that it never comes round unchanged. BA (IN, two
; bytes) waits at most wValue's high byte rounds (0: 256), counted down in R7 with DJNZ, as a
; bounded wait does, and answers with I2CS and what is left of the count.
        .include "fx2_registers.inc"

        .area CODE (ABS)
        .org 0x0000
main:   mov dptr,#USBIRQ
        movx a,@dptr
        jnb acc.0,main          ; SUDAV: a setup packet
        mov a,#0x01
        movx @dptr,a            ; clear SUDAV
        mov dptr,#SETUPDAT+2
        movx a,@dptr
        mov r6,a                ; control byte
        mov dptr,#SETUPDAT+3
        movx a,@dptr
        mov r4,a                ; rounds of BA's wait
        mov dptr,#SETUPDAT+1
        movx a,@dptr
        mov r5,a                ; request
        mov dptr,#I2CS
        mov a,#0x80             ; START before the next byte
        movx @dptr,a
        mov dptr,#I2DAT
        mov a,r6
        movx @dptr,a
        mov dptr,#I2CS
        mov r2,#1               ; bytes of the answer
        cjne r5,#0xBA,notba
        mov r2,#2
        mov a,r4
        mov r7,a
bounded:
        movx a,@dptr
        jb acc.0,ended          ; DONE
        djnz r7,bounded
ended:  mov r3,a
        mov dptr,#EP0BUF+1
        mov a,r7
        movx @dptr,a
        mov a,r3
        sjmp answer
notba:  cjne r5,#0xB9,spin
count:  movx a,@dptr
        inc r7
        jnb acc.0,count         ; DONE
        sjmp answer
spin:   movx a,@dptr
        nop
        jnb acc.0,spin          ; DONE
        sjmp answer
answer: mov dptr,#EP0BUF
        movx @dptr,a
        mov dptr,#I2CS
        mov a,#0x40             ; STOP
        movx @dptr,a
stop:   movx a,@dptr
        jb acc.6,stop
        mov dptr,#EP0BCH
        clr a
        movx @dptr,a
        mov dptr,#EP0BCL
        mov a,r2
        movx @dptr,a            ; the answer goes out
        mov dptr,#EP0CS
        mov a,#0x80             ; HSNAK: let the status stage complete
        movx @dptr,a
        sjmp main
