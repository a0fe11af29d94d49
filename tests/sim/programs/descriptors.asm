; A firmware that enumerates, as a C2 image for the boot tests: it connects (clears USBCS.DISCON),
; polls SUDAV, answers GET_DESCRIPTOR for the device and its one configuration from tables in code
; (no more than wLength of them), and stalls every other request. The device descriptor's VID and PID lie at
; 0x0108-0x010B, so that tests can make copies with other ids.
        .include "fx2_registers.inc"

CONFIG_LENGTH = 32

        .area CODE (ABS)
        .org 0x0000
        ljmp start

        .org 0x0080
start:  mov sp,#0x40
        mov dptr,#USBCS
        movx a,@dptr
        anl a,#0xF7             ; clear DISCON: connect, as a firmware does once it is ready
        movx @dptr,a
poll:   mov dptr,#USBIRQ
        movx a,@dptr
        jnb acc.0,poll          ; SUDAV
        mov a,#0x01
        movx @dptr,a            ; clear it by writing 1
        mov dptr,#SETUPDAT
        movx a,@dptr
        cjne a,#0x80,stall      ; standard, device to host
        inc dptr
        movx a,@dptr
        cjne a,#0x06,stall      ; GET_DESCRIPTOR
        mov dptr,#SETUPDAT+3
        movx a,@dptr            ; the descriptor type
        cjne a,#0x01,not_device
        mov r7,#18
        mov r2,#<device
        mov r3,#>device
        sjmp send
not_device:
        cjne a,#0x02,stall
        mov r7,#CONFIG_LENGTH
        mov r2,#<configuration
        mov r3,#>configuration
send:   mov dptr,#SETUPDAT+7
        movx a,@dptr
        jnz copy_all            ; wLength of 256 or more
        mov dptr,#SETUPDAT+6
        movx a,@dptr
        clr c
        subb a,r7
        jnc copy_all
        movx a,@dptr
        mov r7,a                ; wLength is shorter than the table
copy_all:
        mov r0,#0
copy:   mov a,r0
        xrl a,r7
        jz copied
        mov dpl,r2
        mov dph,r3
        mov a,r0
        movc a,@a+dptr
        mov r1,a
        mov dptr,#EP0BUF
        mov a,dpl
        add a,r0
        mov dpl,a
        mov a,r1
        movx @dptr,a
        inc r0
        sjmp copy
copied: mov dptr,#EP0BCH
        clr a
        movx @dptr,a
        mov dptr,#EP0BCL
        mov a,r7
        movx @dptr,a            ; sends the packet
        mov dptr,#EP0CS
        mov a,#0x80             ; HSNAK: let the status stage complete
        movx @dptr,a
        sjmp poll
stall:  mov dptr,#EP0CS
        mov a,#0x01
        movx @dptr,a
        sjmp poll

        .org 0x0100
device: .db 18, 1, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 64
        .db 0x25, 0x09, 0x81, 0x38      ; VID 0925, PID 3881
        .db 0x00, 0x01, 0, 0, 0, 1
configuration:
        .db 9, 2, CONFIG_LENGTH, 0, 1, 1, 0, 0x80, 50
        .db 9, 4, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0
        .db 7, 5, 0x02, 0x02, 0x00, 0x02, 0
        .db 7, 5, 0x86, 0x02, 0x00, 0x02, 0
