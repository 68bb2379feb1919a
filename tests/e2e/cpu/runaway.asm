; runaway.asm - RUNAWAY.COM: programs that never end, each a different shape
; of loop for the runner's instruction budget:
;
;   RUNAWAY J   jmp $
;   RUNAWAY S   a long straight loop (a body of 300 instructions)
;   RUNAWAY R   a loop around REP string instructions
;   RUNAWAY P   a loop in 32-bit protected mode (a raw switch of its own)
;
; Memory map: a COM file; everything in the one segment CS = DS = ES = SS.

        org 100h
        cpu 386

start:
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0DFh
        cmp al, 'S'
        je straight
        cmp al, 'R'
        je strings
        cmp al, 'P'
        je protected
        jmp $

straight:
%rep 300
        inc ax
%endrep
        jmp straight

strings:
        mov di, buffer
        mov cx, 100
        rep stosb
        mov si, buffer
        mov di, buffer + 100
        mov cx, 50
        rep movsw
        jmp strings

protected:
        cli
        xor eax, eax
        mov ax, cs
        shl eax, 4
        add [gdtr + 2], eax
        add [code32 + 2], eax           ; the 32-bit code segment's base: this segment
        lgdt [gdtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp 08h:.pm32
        bits 32
.pm32:  inc eax
        dec ebx
        jmp .pm32
        bits 16

        align 8
gdt:    dq 0
code32: dq 00CF9A000000FFFFh            ; 08h 32-bit code, 4 GB, base patched above
gdtr:   dw 15
        dd gdt

buffer:
