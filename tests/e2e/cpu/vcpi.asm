; vcpi.asm - VCPI.COM: the V86 monitor's memory manager checked against the
; register contracts of INT 67h (EMS detection, VCPI DE00h-DE0Ch), one check
; after another, and a round trip to protected mode and back. The exit code
; is the number of the first check that failed (0: all passed); at the end
; it prints "vcpi ok".
;
; Memory: the COM program's block is all of free memory; the page table and
; the page directory go to the first 4 KB boundaries 8 KB past the program.

        org 100h
        cpu 386

SEL_CODE16      equ 08h                 ; this program's code, 16-bit
SEL_DATA16      equ 10h                 ; this program's data and stack, 16-bit
SEL_FLAT        equ 18h                 ; 4 GB data: DS for the way back
SEL_TSS         equ 20h
SEL_VCPI        equ 28h                 ; the server's three

%macro check 0                          ; the next check
        inc bp
%endmacro

start:
        mov bp, 0
        mov [real_cs], cs
        check                           ; 1: V86 mode
        smsw ax
        test al, 1
        jz fail
        check                           ; 2: the device name in INT 67h's segment
        xor ax, ax
        mov es, ax
        mov es, [es:67h * 4 + 2]
        mov di, 0Ah
        mov si, emm_name
        mov cx, 8
        repe cmpsb
        jne fail
        check                           ; 3: EMS status
        mov ah, 40h
        int 67h
        test ah, ah
        jnz fail
        check                           ; 4: DE00h, version 1.0
        mov ax, 0DE00h
        int 67h
        test ah, ah
        jnz fail
        cmp bx, 0100h
        jne fail
        check                           ; 5: DE02h, the last page of the machine
        mov ax, 0DE02h
        int 67h
        test ah, ah
        jnz fail
        cmp edx, 10F000h
        jne fail
        check                           ; 6: DE04h: no page to give
        mov ax, 0DE04h
        int 67h
        test ah, ah
        jz fail
        check                           ; 7: DE06h: page B8h is at B8000h, 200h is none
        mov ax, 0DE06h
        mov cx, 0B8h
        int 67h
        test ah, ah
        jnz fail
        cmp edx, 0B8000h
        jne fail
        mov ax, 0DE06h
        mov cx, 200h
        int 67h
        test ah, ah
        jz fail
        check                           ; 8: DE07h: CR0 with PE
        mov ax, 0DE07h
        int 67h
        test ah, ah
        jnz fail
        test bl, 1
        jz fail
        check                           ; 9: DE0Ah: the BIOS's 8259 bases
        mov ax, 0DE0Ah
        int 67h
        test ah, ah
        jnz fail
        cmp bx, 08h
        jne fail
        cmp cx, 70h
        jne fail

        ; Our linear address, the tables' segments.
        xor eax, eax
        mov ax, cs
        shl eax, 4
        mov [base], eax
        mov ax, cs
        add ax, 2FFh
        xor al, al
        mov [pt_seg], ax
        add ax, 100h
        mov [pd_seg], ax
        mov es, ax                      ; the page directory: entry 0 only
        xor di, di
        mov cx, 1024
        xor eax, eax
        rep stosd
        movzx eax, word [pt_seg]
        shl eax, 4
        or al, 7
        mov [es:0], eax
        movzx eax, word [pd_seg]
        shl eax, 4
        mov [switch_cr3], eax

        check                           ; 10: DE01h: the page table, DI past it, the entry
        mov es, [pt_seg]
        xor di, di
        mov si, gdt + SEL_VCPI
        mov ax, 0DE01h
        int 67h
        test ah, ah
        jnz fail
        cmp di, 110h * 4
        jne fail
        cmp dword [es:0B8h * 4], 0B8007h
        jne fail
        test byte [gdt + SEL_VCPI + 5], 80h     ; the server's code descriptor, present
        jz fail
        mov [entry], ebx

        mov eax, [base]                 ; bases and the switch table
        mov bx, gdt + SEL_CODE16
        call set_base
        mov bx, gdt + SEL_DATA16
        call set_base
        lea edx, [eax + gdtr]
        mov [switch_gdtr], edx
        lea edx, [eax + idtr]
        mov [switch_idtr], edx
        lea edx, [eax + gdt]
        mov [gdtr + 2], edx
        lea edx, [eax + tss]
        push eax
        mov eax, edx
        mov bx, gdt + SEL_TSS
        call set_base
        pop eax
        lea esi, [eax + switch_table]

        check                           ; 11: DE0Ch: protected mode, ring 0, paging,
        mov ebx, 11111111h              ; interrupts off, EBX ECX EDX EDI EBP kept
        mov ecx, 22222222h
        mov edx, 33333333h
        mov edi, 44444444h
        cli
        mov ax, 0DE0Ch
        int 67h
        jmp fail                        ; never here

in_pm:  mov ax, SEL_DATA16
        mov ss, ax
        mov sp, stack_top
        mov ds, ax
        cmp ebx, 11111111h
        jne pm_fail
        cmp ecx, 22222222h
        jne pm_fail
        cmp edx, 33333333h
        jne pm_fail
        cmp edi, 44444444h
        jne pm_fail
        mov ax, cs
        test al, 3
        jnz pm_fail
        mov eax, cr0
        test eax, 80000000h
        jz pm_fail
        pushfd
        pop eax
        test ah, 2
        jnz pm_fail
        check                           ; 12: DE03h through the entry: no free pages
        mov ax, 0DE03h
        mov edx, -1
        call dword far [entry]
        test ah, ah
        jnz pm_fail
        test edx, edx
        jnz pm_fail

        check                           ; 13: back to V86 mode with the frame's registers
        movzx eax, word [real_cs]
        push eax                        ; GS
        push eax                        ; FS
        push eax                        ; DS
        push eax                        ; ES
        push eax                        ; SS
        push dword stack_top - 100h     ; ESP
        push eax                        ; EFLAGS: reserved
        push eax                        ; CS
        push dword in_v86               ; EIP
        mov ax, SEL_FLAT
        mov ds, ax
        mov ax, 0DE0Ch
        call dword far [ss:entry]
        jmp pm_fail

in_v86: cmp sp, stack_top - 100h
        jne fail
        mov ax, cs
        cmp ax, [cs:real_cs]
        jne fail
        mov bx, ss
        cmp ax, bx
        jne fail
        mov bx, ds
        cmp ax, bx
        jne fail
        smsw ax
        test al, 1                      ; V86 again, not real mode
        jz fail
        pushf
        pop ax
        test ah, 2                      ; interrupts still off
        jnz fail
        sti
        check                           ; 14: DOS as before
        mov ah, 9
        mov dx, msg_ok
        int 21h
        mov ax, 4C00h
        int 21h

pm_fail:                                ; the way back to V86 mode is what is
        mov ax, 4C00h                   ; checked: a failure in protected mode
        or ax, bp                       ; ends there (the runner reports it)
        int 21h

fail:   mov ax, bp
        mov ah, 4Ch
        int 21h

; set_base - EAX into the descriptor at DS:BX.
set_base:
        push eax
        mov [bx + 2], ax
        shr eax, 16
        mov [bx + 4], al
        mov [bx + 7], ah
        pop eax
        ret

emm_name        db 'EMMXXXX0'
msg_ok          db 'vcpi ok$'
        align 4
base            dd 0
pt_seg          dw 0
pd_seg          dw 0
real_cs         dw 0
entry           dd 0
                dw SEL_VCPI
switch_table:
switch_cr3      dd 0
switch_gdtr     dd 0
switch_idtr     dd 0
                dw 0                    ; LDTR
                dw SEL_TSS
                dd in_pm
                dw SEL_CODE16
gdtr            dw gdt_end - gdt - 1
                dd 0
idtr            dw 0                    ; no exception is expected
                dd 0
        align 8
gdt:    dq 0
        dw 0FFFFh, 0                    ; 08h code, 16-bit
        db 0, 9Ah, 0, 0
        dw 0FFFFh, 0                    ; 10h data, 16-bit
        db 0, 92h, 0, 0
        dw 0FFFFh, 0                    ; 18h flat data
        db 0, 92h, 0CFh, 0
        dw 67h, 0                       ; 20h TSS
        db 0, 89h, 0, 0
        dq 0, 0, 0                      ; 28h-38h the server's
gdt_end:
tss:    times 104 db 0
        times 512 db 0
stack_top:
