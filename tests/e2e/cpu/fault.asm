; fault.asm - FAULT.COM: programs that end only because the runner stops them.
;
;   FAULT D   divides by zero with no handler of its own (CPU exception 0)
;   FAULT U   runs an invalid opcode (CPU exception 6)
;   FAULT L   loops for ever (the instruction budget)
;   FAULT H   halts with interrupts off
;   FAULT M   reads beyond the machine's memory from 32-bit protected mode
;             (a flat 4 GB data segment of its own)
; Each writes "fault" first, so a test sees it started.

        org 100h
        cpu 386

start:
        mov dx, msg
        mov ah, 09h
        int 21h
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0DFh
        cmp al, 'D'
        je divide
        cmp al, 'U'
        je invalid
        cmp al, 'H'
        je halt
        cmp al, 'M'
        je beyond
loop_:  jmp loop_

divide: xor bl, bl
        div bl
        int 20h
invalid:
        db 0Fh, 0FFh                    ; no such instruction
        int 20h
halt:   cli
        hlt
        int 20h

beyond: cli
        xor eax, eax
        mov ax, cs
        shl eax, 4
        add [gdtr + 2], eax
        lgdt [gdtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp $ + 2                       ; still 16-bit code: CS keeps its cache
        mov ax, 8
        mov ds, ax
        mov eax, [dword 0C0000000h]     ; 3 GB: there is no such memory
        int 20h

        align 8
gdt:    dq 0
        dq 00CF92000000FFFFh            ; 08h flat data, 4 GB
gdtr:   dw 15
        dd gdt

msg     db 'fault', 13, 10, '$'
