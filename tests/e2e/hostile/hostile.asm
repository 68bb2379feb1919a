; hostile.asm - HOSTILE.COM: programs that do what a hostile or broken DOS
; program does, one per letter of the command tail. Each either ends with
; exit code 0 when the machine behaved (a number of its own otherwise), or
; never ends well, for the emulator to stop with a reason.
;
;   M   makes its own memory control block lead back to itself (size
;       FFFFh), then asks for memory: exit code = AX (7, "destroyed")
;   N   leaves a free block behind it whose size leads back to its own
;       block (two blocks pointing at each other), then asks: exit = AX
;   K   the chain of M, then stays resident (31h): the run must end
;   6   INT 6 (CD 06) with no handler, then with one: both return past
;       the instruction; exit code 0, 1 when the handler did not run once
;   T   runs with the trap flag set, then ICEBP (F1): exit code 0
;   P   polls the ports DOS programs wait on (3DAh retrace, the timer,
;       the keyboard controller) and reads an unknown one: exit code 0,
;       or the number of the wait that did not end
;   W   writes the ROM at F000:2000h (the runner's entry table)
;   G   pushes the mouse far off the screen (limits and position) and
;       shows the cursor: exit code 0
;   C   runs a routine, overwrites it through INT 21h AH=0Ah (keys
;       "B0 07 C3": mov al, 7; ret), runs it again: exit code = AL (7)
;   X   raw protected mode, paging on with an empty page directory and
;       the stack beyond memory: every fault faults again (triple fault)
;   E   INT 0 handler that returns to the faulting DIV: an exception loop
;   D   stays resident on INT 28h with a handler that runs a long loop,
;       so that idle waits go on and on
;   J   copies "jmp $" to 2345:0010h and jumps there (a runaway there)
;   S   stop: jumps to the ROM's stop entry (F000:[2002h])
;   V   a 32-bit DPMI client does what 6 and T do, in protected mode:
;       exit code 0
;   R   jumps into the ROM where the DPMI host's trips to real mode come
;       back (F000:[2018h]), with no trip under way
;   I   waits for a key (INT 16h AH=0) that never comes
;   U   an unimplemented interrupt (INT 15h AH=0EEh) 3,000 times: exit 0
;   Q   INT 33h AX=3 200,000 times: exit 0
;   H   CLI, HLT: nothing can wake the CPU
;   L   a DPMI client sets a descriptor's base to the host's LDT
;       (101000h) and its limit over the GDT: both refused, exit code 0
;   F   a 32-bit DPMI client with a 16-bit stack and SP = 8 raises an
;       interrupt of its own handler: the frame wraps inside the stack's
;       segment (EIP at FFFCh), the control blocks below stay: exit code 0
;
; Memory map: a COM file; CS = DS = ES = SS, the stack at the top.

        org 100h
        cpu 386

%macro case 2                           ; tail letter %1 runs %2
        cmp al, %1
        je %2
%endmacro
%macro exit 1
        mov ax, 4C00h + %1
        int 21h
%endmacro

start:
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0DFh
        case 16h, int6                  ; '6': and al, 0DFh made it 16h
        case 'M', mcb_self
        case 'N', mcb_pair
        case 'K', mcb_resident
        case 'T', trap
        case 'P', ports
        case 'W', rom_write
        case 'G', mouse_off
        case 'C', code_written
        case 'X', triple
        case 'E', exc_loop
        case 'D', busy_idle
        case 'J', far_loop
        case 'S', rom_stop
        case 'U', unimplemented
        case 'Q', mouse_flood
        case 'H', halt
        case 'L', dpmi_ldt
        case 'F', dpmi_frame
        case 'R', rom_return
        case 'V', dpmi_quirks
        case 'I', key_wait
        exit 99

; --- memory control blocks ------------------------------------------------
mcb_self:
        mov ax, cs
        dec ax
        mov es, ax
        mov word [es:3], 0FFFFh         ; next = own segment + 1 + FFFFh = itself
ask:    mov ah, 48h
        mov bx, 1
        int 21h
        mov ah, 4Ch                     ; AL = the error (or the segment's low byte)
        int 21h

mcb_pair:
        push cs
        pop es
        mov ah, 4Ah                     ; keep 4 KB: the rest becomes a free block
        mov bx, 100h
        int 21h
        mov ax, cs
        add ax, 100h                    ; the free block's control block
        mov es, ax
        mov bx, cs
        dec bx                          ; ours
        sub bx, ax
        dec bx                          ; size so that next = our own block
        mov [es:3], bx
        mov byte [es:0], 'M'
        jmp ask

mcb_resident:
        mov ax, cs
        dec ax
        mov es, ax
        mov word [es:3], 0FFFFh
        mov ax, 3100h
        mov dx, 10h
        int 21h

; --- INT 6 as a software interrupt ------------------------------------------
int6:
        int 6                           ; nobody on it: back here
        mov ax, 2506h
        mov dx, int6_handler
        int 21h
        int 6
        cmp byte [count], 1
        jne .bad
        exit 0
.bad:   exit 1
int6_handler:
        inc byte [cs:count]
        iret

; --- single-stepping without a debugger -------------------------------------
trap:
        pushf
        pop ax
        or ah, 1                        ; TF
        push ax
        popf
        mov cx, 100
.loop:  loop .loop
        pushf
        pop ax
        and ah, 0FEh
        push ax
        popf
        db 0F1h                         ; ICEBP
        exit 0

; --- the ports programs poll ---------------------------------------------------
ports:
        mov dx, 3DAh
        mov cx, 0FFFFh
.out:   in al, dx                       ; wait for the end of a retrace...
        test al, 8
        jz .in
        loop .out
        exit 1
.in:    mov cx, 0FFFFh
.wait:  in al, dx                       ; ...and for the next one to begin
        test al, 8
        jnz .timer
        loop .wait
        exit 2
.timer: mov al, 0                       ; latch counter 0
        out 43h, al
        in al, 40h
        mov ah, al
        in al, 40h
        xchg al, ah
        mov bx, ax
        mov cx, 100
.spin:  loop .spin
        mov al, 0
        out 43h, al
        in al, 40h
        mov ah, al
        in al, 40h
        xchg al, ah
        cmp ax, bx                      ; the count went down
        jae .stuck
        mov cx, 0FFFFh
.kbd:   in al, 64h                      ; input buffer full: wait
        test al, 2
        jz .other
        loop .kbd
        exit 4
.other: mov al, 20h                     ; an EOI, as every timer handler sends
        out 20h, al
        in al, 0E7h                     ; a port nothing answers: noted
        exit 0
.stuck: exit 3

; --- writing the ROM ------------------------------------------------------------
rom_write:
        mov ax, 0F000h
        mov es, ax
        mov word [es:2000h], 0
        exit 0

; --- the mouse off the screen ------------------------------------------------------
mouse_off:
        xor ax, ax
        int 33h
        mov ax, 7
        mov cx, 8000h                   ; -32768
        mov dx, 7FFFh
        int 33h
        mov ax, 8
        mov cx, 8000h
        mov dx, 7FFFh
        int 33h
        mov ax, 4
        mov cx, 7FFFh
        mov dx, 7FFFh
        int 33h
        mov ax, 1
        int 33h                         ; drawn at the bottom right cell
        mov ax, 4
        mov cx, 8000h
        mov dx, 8000h
        int 33h                         ; moved to the top left cell
        exit 0

; --- code written by a service ------------------------------------------------------
code_written:
        call routine                    ; translated once, with "mov al, 1"
        mov dx, line
        mov ah, 0Ah
        int 21h                         ; the keys land on the routine
        call routine
        mov ah, 4Ch
        int 21h
line:   db 5, 0                         ; the line's characters follow:
routine:
        mov al, 1
        ret
        times 4 nop

; --- a fault in every fault ------------------------------------------------------------
triple:
        cli
        xor eax, eax
        mov ax, cs
        shl eax, 4
        add [gdtr + 2], eax
        add [idtr + 2], eax
        add [code32 + 2], eax
        mov ebx, eax
        add ebx, pm_handler
        mov di, idt
        mov cx, 32
.gate:  mov [di], bx                    ; a 32-bit interrupt gate to pm_handler
        mov word [di + 2], 08h
        mov word [di + 4], 8E00h
        mov eax, ebx
        shr eax, 16
        mov [di + 6], ax
        add di, 8
        loop .gate
        lgdt [gdtr]
        lidt [idtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp 08h:.pm32
        bits 32
.pm32:  mov ax, 10h
        mov ss, ax
        mov esp, 0FFFFFFF0h             ; far beyond the machine's memory
        mov eax, 90000h                 ; a page directory of zeros
        mov cr3, eax
        mov eax, cr0
        or eax, 80000000h
        mov cr0, eax                    ; the next fetch faults, and so on
        jmp $
pm_handler:
        iretd
        bits 16

        align 8
gdt:    dq 0
code32: dq 00CF9A000000FFFFh            ; 08h 32-bit code, 4 GB, base patched above
        dq 00CF92000000FFFFh            ; 10h 32-bit data, 4 GB, base 0
gdtr:   dw 23
        dd gdt
idtr:   dw 32 * 8 - 1
        dd idt

; --- an exception loop ----------------------------------------------------------------
exc_loop:
        mov ax, 2500h
        mov dx, div_handler
        int 21h
        xor bl, bl
        div bl                          ; #DE, forever
        exit 0
div_handler:
        iret

; --- a busy idle handler -----------------------------------------------------------------
busy_idle:
        mov ax, 2528h
        mov dx, idle_handler
        int 21h
        mov ax, 3100h
        mov dx, 1000h                   ; 64 KB: everything of ours
        int 21h
idle_handler:                           ; about 100,000 instructions a time
        push cx
        mov cx, 5000
.spin:  times 19 nop
        loop .spin
        pop cx
        iret

; --- a runaway far away ---------------------------------------------------------------------
far_loop:
        mov ax, 2345h
        mov es, ax
        mov word [es:10h], 0FEEBh       ; jmp $
        push ax
        push word 10h
        retf

; --- the ROM's stop entry ---------------------------------------------------------------------
rom_stop:
        mov ax, 0F000h
        mov es, ax
        push ax
        push word [es:2002h]            ; entries[1]: stop
        retf

rom_return:
        mov ax, 0F000h
        mov es, ax
        push ax
        push word [es:2018h]            ; entries[12]: rm_return
        retf

key_wait:
        xor ah, ah
        int 16h
        exit 0

; --- floods that must not grow the report without bound ----------------------------------------
unimplemented:
        mov cx, 3000
.loop:  mov ah, 0EEh
        int 15h
        loop .loop
        exit 0

mouse_flood:
        mov esi, 200000
.loop:  mov ax, 3
        int 33h
        dec esi
        jnz .loop
        exit 0

halt:
        cli
        hlt
        exit 0

; --- DPMI clients ---------------------------------------------------------------------------
; Switches as a 32-bit client; CF set: exit code 50.
dpmi_switch:
        mov ax, 1687h
        int 2Fh
        test ax, ax
        jnz .no
        mov [entry], di
        mov [entry + 2], es
        push si
        push cs
        pop es
        mov ah, 4Ah
        mov bx, 1000h
        int 21h
        pop bx
        mov ah, 48h
        int 21h
        jc .no
        mov es, ax
        mov ax, 1
        call far [entry]
        jc .no
        ret
.no:    exit 50

dpmi_ldt:
        call dpmi_switch
        xor ax, ax
        mov cx, 1
        int 31h
        mov bx, ax
        mov ax, 7
        mov cx, 10h                     ; base 101000h: the host's LDT
        mov dx, 1000h
        int 31h
        jnc .bad
        cmp ax, 8021h
        jne .bad
        mov ax, 7
        mov cx, 0Fh                     ; base F0000h...
        xor dx, dx
        int 31h
        jc .bad
        mov ax, 8
        mov cx, 0Fh                     ; ...and a limit over 1 MB and beyond
        mov dx, 0FFFFh
        int 31h
        jnc .bad
        exit 0
.bad:   exit 1

dpmi_frame:
        call dpmi_switch
        mov ax, 0205h
        mov bl, 60h
        mov cx, cs
        mov edx, pm_int60
        int 31h
        jc .bad
        mov [saved_sp], sp
        mov sp, 8
        int 60h                         ; 12 bytes of frame below SP = 8
.after: mov sp, [saved_sp]
        cmp dword [0FFFCh], .after      ; the return EIP, wrapped to the top
        jne .bad
        mov ah, 48h                     ; the control blocks below are whole
        mov bx, 1
        int 21h
        jc .bad
        exit 0
.bad:   exit 1
pm_int60:
        o32 iret

dpmi_quirks:
        call dpmi_switch
        int 6                           ; reflected: back past it
        pushf
        pop ax
        or ah, 1                        ; TF
        push ax
        popf
        mov cx, 10
.loop:  loop .loop
        pushf
        pop ax
        and ah, 0FEh
        push ax
        popf
        db 0F1h                         ; ICEBP
        exit 0

count:    db 0
entry:    dd 0
saved_sp: dw 0
        align 8
idt:
