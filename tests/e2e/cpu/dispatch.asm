; dispatch.asm - DISPATCH.COM: real-mode interrupt dispatch of the CPU runner.
;
; Checks, in order; the exit code is the number of the first that fails
; (0: all passed, and "dispatch ok" on the screen):
;   1  INT 21h AH=30h served in C++: DOS 5
;   2  INT 21h AX=3521h: the vector still leads to the ROM stub F000:1084h
;   3  a vector set with AX=2560h is entered as the CPU would: our handler
;      runs with IF clear and returns through its IRET to the next instruction
;   4  INT 21h hooked by a handler that chains to the old vector: AH=30h
;      reaches the service through the stub (the handler ran once)
;   5  through the chain, a refused AH=48h comes back with CF set and AX=8
;      (the service's flags reach the frame the stub's IRET pops)
;   6  through the chain, a granted AH=48h comes back with CF clear
;   7  a divide error enters our INT 0 handler, which steps over the DIV
;
; Memory map: a COM file; everything in the one segment CS = DS = ES = SS.

        org 100h
        cpu 386

start:
        mov ah, 4Ah                     ; keep 4 KB: the rest for check 6
        mov bx, 100h
        int 21h

        mov byte [check], 1
        mov ah, 30h
        int 21h
        cmp al, 5
        jne fail

        inc byte [check]                ; 2
        mov ax, 3521h
        int 21h
        mov [old21], bx
        mov [old21 + 2], es
        cmp bx, 1084h
        jne fail
        mov ax, es
        cmp ax, 0F000h
        jne fail
        push cs
        pop es

        inc byte [check]                ; 3
        mov ax, 3560h
        int 21h
        mov [old60], bx
        mov [old60 + 2], es
        push cs
        pop es
        mov ax, 2560h
        mov dx, int60
        int 21h
        sti
        mov byte [flag60], 0
        int 60h
        cmp byte [flag60], 1            ; ran, and saw IF clear
        jne fail
        pushf
        pop ax
        test ax, 200h                   ; its IRET gave our IF back
        jz fail
        push ds
        lds dx, [old60]
        mov ax, 2560h
        int 21h
        pop ds

        inc byte [check]                ; 4
        mov ax, 2521h
        mov dx, int21
        int 21h
        mov word [count21], 0
        mov ah, 30h
        int 21h
        cmp al, 5
        jne fail_restore
        cmp word [count21], 1
        jne fail_restore

        inc byte [check]                ; 5
        clc
        mov ah, 48h
        mov bx, 0FFFFh
        int 21h
        jnc fail_restore
        cmp ax, 8
        jne fail_restore

        inc byte [check]                ; 6
        stc
        mov ah, 48h
        mov bx, 1
        int 21h
        jc fail_restore
        mov es, ax
        mov ah, 49h
        int 21h
        push cs
        pop es
        cmp word [count21], 4
        jne fail_restore
        call restore21

        inc byte [check]                ; 7
        mov ax, 3500h
        int 21h
        mov [old00], bx
        mov [old00 + 2], es
        push cs
        pop es
        mov ax, 2500h
        mov dx, int00
        int 21h
        xor bl, bl
        mov ax, 1234h
        div bl                          ; 2 bytes: F6 F3
        push ds                         ; DOS keeps no vector but 22h-24h for us
        lds dx, [old00]
        mov ax, 2500h
        int 21h
        pop ds
        cmp byte [flag00], 1
        jne fail

        mov dx, msg_ok
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

fail_restore:
        call restore21
fail:
        mov ah, 4Ch
        mov al, [check]
        int 21h

; ---------------------------------------------------------------------------
; restore21 - puts the INT 21h vector back.
; Destroys:  AX, DX
; ---------------------------------------------------------------------------
restore21:
        push ds
        mov dx, [old21]
        mov ds, [old21 + 2]
        mov ax, 2521h
        int 21h
        pop ds
        ret

; INT 60h: notes that it ran with interrupts off.
int60:
        push ax
        pushf
        pop ax
        test ax, 200h
        jnz .on
        mov byte [cs:flag60], 1
.on:    pop ax
        iret

; INT 21h: counts, then goes on to the handler from before.
int21:
        inc word [cs:count21]
        jmp far [cs:old21]

; INT 0: a divide error; the return address is the DIV itself.
int00:
        push bp
        mov bp, sp
        add word [bp + 2], 2            ; over the 2-byte DIV
        mov byte [cs:flag00], 1
        pop bp
        iret

check   db 0
flag60  db 0
flag00  db 0
count21 dw 0
old21   dd 0
old00   dd 0
old60   dd 0
msg_ok  db 'dispatch ok', 13, 10, '$'
