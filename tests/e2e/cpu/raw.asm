; raw.asm - RAW.COM: a program's own switch to protected mode and back.
;
;   RAW N   expects no DPMI host (pcemu --no-dpmi)
;   RAW     expects one, and switches by itself all the same (the CPU is in
;           real mode, so nothing stops it)
;
; Checks; the exit code is the number of the first that fails, 0 when all
; pass (and "raw ok" on the screen):
;   1  INT 2Fh AX=1687h as expected; SMSW: not in V86 mode
;   2  into 32-bit protected mode with our GDT and IDT, and back
;   3  INT 3 (CC) through a trap gate returns past itself
;   4  a divide error through an interrupt gate: the frame's EIP is the DIV
;   5  a bad selector: #GP with an error code on the frame
;   6  INT 40h through an interrupt gate: IF clear inside, back after
;   7  real mode again: INT 21h AH=30h answers
;   8  a second round trip
;
; Memory map: a COM file in one segment; every descriptor has that segment
; as its base, so offsets are the same in real and protected mode.

        org 100h
        cpu 386

SEL_CODE32      equ 08h
SEL_DATA32      equ 10h
SEL_CODE16      equ 18h
SEL_DATA16      equ 20h

start:
        mov byte [check], 1
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0DFh
        mov [mode], al
        mov ax, 1687h
        int 2Fh
        cmp byte [mode], 'N'
        jne .host
        cmp ax, 1687h                   ; no host: AX as it was
        jne fail
        jmp .cpu
.host:  test ax, ax
        jnz fail
.cpu:   smsw ax
        test al, 1
        jnz fail

        ; the descriptors' bases and the tables' addresses: our segment
        mov ax, cs
        mov [seg_value], ax
        movzx eax, ax
        shl eax, 4
        mov [linear_base], eax
        mov bx, gdt + 8
        mov cx, 4
.bases: mov [bx + 2], ax                ; base 15..0
        mov edx, eax
        shr edx, 16
        mov [bx + 4], dl                ; base 23..16
        mov [bx + 7], dh                ; base 31..24
        add bx, 8
        loop .bases
        add [gdtr + 2], eax
        add [idtr + 2], eax

        mov byte [check], 2
        call round_trip
        cmp byte [round_trips], 1
        jne fail

        mov byte [check], 3
        cmp byte [breakpoints], 1
        jne fail

        mov byte [check], 4
        cmp dword [de_eip], divide
        jne fail

        mov byte [check], 5
        cmp dword [gp_eip], bad_selector
        jne fail
        cmp byte [gp_seen], 1
        jne fail

        mov byte [check], 6
        cmp byte [int40_if], 0
        jne fail
        cmp byte [int40_back], 1
        jne fail

        mov byte [check], 7
        mov ah, 30h
        int 21h
        cmp al, 5
        jne fail

        mov byte [check], 8
        call round_trip
        cmp byte [round_trips], 2
        jne fail
        cmp byte [breakpoints], 2
        jne fail

        mov dx, msg_ok
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h
fail:
        mov ah, 4Ch
        mov al, [check]
        int 21h

; ---------------------------------------------------------------------------
; round_trip - real mode -> 32-bit protected mode (the checks) -> real mode.
; Call with: real mode, DS = CS
; Returns:   real mode, interrupts on, the counters updated
; Destroys:  EAX, EBX, ECX, EDX
; ---------------------------------------------------------------------------
round_trip:
        cli
        mov [saved_sp], sp
        lgdt [gdtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp dword SEL_CODE32:pm32       ; protected mode from here on

        bits 32
pm32:   mov ax, SEL_DATA32
        mov ds, ax
        mov es, ax
        mov ss, ax
        movzx esp, word [saved_sp]
        lidt [idtr]

        int3                            ; check 3
        xor ecx, ecx
        mov eax, 1
divide: div ecx                         ; check 4: 2 bytes
        mov ax, 0FFF8h
bad_selector:
        mov fs, ax                      ; check 5: 2 bytes
        sti
        int 40h                         ; check 6
        cli
        mov byte [int40_back], 1
        inc byte [round_trips]
        jmp SEL_CODE16:pm16

        bits 16
pm16:   mov ax, SEL_DATA16              ; 64 KB byte-granular everywhere
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        lidt [rm_idtr]
        mov eax, cr0
        and al, 0FEh
        mov cr0, eax
        push word [seg_value]           ; a far jump to real-mode CS
        push word .real
        retf
.real:  mov ax, cs
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, [saved_sp]
        sti
        ret

; --- 32-bit handlers
        bits 32
on_breakpoint:
        inc byte [breakpoints]
        iretd
on_divide:
        mov eax, [esp]
        mov [de_eip], eax
        add dword [esp], 2              ; over the DIV
        iretd
on_gp:  add esp, 4                      ; the error code
        mov eax, [esp]
        mov [gp_eip], eax
        mov byte [gp_seen], 1
        add dword [esp], 2              ; over the MOV
        iretd
on_int40:
        pushfd
        pop eax
        shr eax, 9
        and al, 1
        mov [int40_if], al
        iretd
        bits 16

; --- tables
        align 8
gdt:    dq 0
        dq 00409A000000FFFFh            ; 08h code, 32-bit
        dq 004092000000FFFFh            ; 10h data and stack, 32-bit
        dq 00009A000000FFFFh            ; 18h code, 16-bit: the way back
        dq 000092000000FFFFh            ; 20h data, 16-bit, 64 KB
gdt_end:

%macro gate 2                           ; handler, type (8Eh interrupt, 8Fh trap)
        dw %1, SEL_CODE32
        db 0, %2
        dw 0
%endmacro
%macro no_gate 0
        dq 0
%endmacro

        align 8
idt:    gate on_divide, 8Eh             ; 0
        no_gate                         ; 1
        no_gate                         ; 2
        gate on_breakpoint, 8Fh         ; 3
        times 13 - 4 dq 0               ; 4-12
        gate on_gp, 8Eh                 ; 13
        times 40h - 14 dq 0             ; 14-3Fh
        gate on_int40, 8Eh              ; 40h
idt_end:

gdtr:   dw gdt_end - gdt - 1
        dd gdt
idtr:   dw idt_end - idt - 1
        dd idt
rm_idtr:
        dw 3FFh
        dd 0

linear_base dd 0
de_eip  dd 0
gp_eip  dd 0
saved_sp dw 0
seg_value dw 0
check   db 0
mode    db 0
round_trips db 0
breakpoints db 0
gp_seen db 0
int40_if db 0FFh
int40_back db 0
msg_ok  db 'raw ok', 13, 10, '$'
