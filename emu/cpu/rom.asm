; rom.asm - the CPU runner's own code in the emulated ROM, at F000:2000h.
;
; Everything the runner cannot do through unicorn's register API is done by
; these few instructions: the mode switches (LGDT, MOV CR0, far JMP), the
; ring changes (a call gate up, IRETD down), segment loads in protected mode
; (the API loads them as in real mode, base = selector * 16), far jumps into
; a client's code (so the CPU itself checks the selector), and the loops in
; which DOS raises INT 28h. "INT 0FDh; db op" hands control to the runner (runner.cpp, enum
; Op); the runner then sets EIP (and, in real mode, CS) for what follows.
;
; Memory map of the host's protected-mode structures (linear, in the 64 KB
; above 1 MB, which DOS programs here never use):
;   100000h  GDT (selectors below)        101000h  LDT, the client's descriptors
;   100100h  TSS (SS0:ESP0 for the gate)  104000h  ring-0 stack (SEL_HOST_DATA0)
;                                         106000h  locked stack for exception handlers
;
;   107000h  I/O permission bitmap of the V86 monitor's TSS (all ports open)
;
; Offsets from segment F000h equal offsets in the host code selectors (base
; F0000h), so one label serves real mode and both rings.

        bits 16
        cpu 386
        org 2000h

OP_STOP         equ 0                   ; emulation ends here (prompt idle, program end)
OP_CONSOLE_STEP equ 1                   ; one keystroke of a waiting INT 21h function
OP_DPMI_ENTER   equ 2                   ; the client's far call to the mode switch
OP_RING0        equ 3                   ; ring 0 reached: resume a client or go to real mode
OP_IN_REAL      equ 4                   ; real mode reached from protected mode
OP_REAL_DONE    equ 5                   ; a real-mode handler or routine came back
OP_PM_STUB      equ 6                   ; a default protected-mode interrupt handler, + vector
OP_EXC_DEFAULT  equ 7                   ; a default exception handler, + vector
OP_EXC_RETURN   equ 8                   ; a client's exception handler returned
OP_VCPI         equ 9                   ; the VCPI server's protected-mode entry was called

SEL_HOST_CODE0  equ 08h                 ; 16-bit, base F0000h, ring 0
SEL_HOST_DATA0  equ 10h                 ; 16-bit, 64 KB, ring 0: stack, and the way to real mode
SEL_TSS         equ 20h
SEL_LDT         equ 28h
SEL_GATE3       equ 33h                 ; call gate, ring 3 -> ring0_entry
RING0_STACK_TOP equ 1000h

; Entry table: the runner reads these offsets (same order as enum RomEntry;
; the build compares the two, and the OP_ and SEL_ numbers above, through
; rom_layout.cmake: keep one label list per "dw" line, right below entries).
entries:
        dw prompt_idle, stop, dos_wait, dos_wait.loop, dos_wait.done
        dw dpmi_entry, rm_retf, rm_to_pm, ring0_entry, resume_client
        dw to_ring0, pm0_to_real, rm_return, jump_far, far_slot
        dw iret32, iret16, retf32, gdtr, pm_stubs
        dw exc_stubs, exc_return, exc_enter, stack_slot
        dw vcpi_entry, vcpi_to_client, vcpi_to_v86, vcpi_gdtr, vcpi_idtr

; ---------------------------------------------------------------------------
; prompt_idle - the prompt waits: one idle interrupt, then back to the runner.
; ---------------------------------------------------------------------------
prompt_idle:
        int 28h
stop:   int 0FDh
        db OP_STOP

; ---------------------------------------------------------------------------
; dos_wait - INT 21h 01h/07h/08h/0Ah/0Ch while a program hooks INT 28h.
; Call with: the caller's INT 21h frame on its stack, its registers
; Returns:   IRET with the function's results (the runner fills them in)
; ---------------------------------------------------------------------------
dos_wait:
        sti                             ; DOS waits with interrupts on
.loop:  int 28h                         ; nothing typed yet: DOS is idle
        int 0FDh
        db OP_CONSOLE_STEP              ; runner: one key; EIP = .loop or .done
.done:  iret

; ---------------------------------------------------------------------------
; dpmi_entry - the mode switch entry INT 2Fh AX=1687h hands out.
; Call with: far call in real mode, AX bit 0 = 32-bit client, ES = host data
; Returns:   in protected mode (through rm_to_pm), or CF set at rm_retf
; ---------------------------------------------------------------------------
dpmi_entry:
        int 0FDh
        db OP_DPMI_ENTER
rm_retf:
        retf

; ---------------------------------------------------------------------------
; rm_to_pm - real mode to ring 0.
; Call with: real mode, CS = F000h; the runner has written the GDT, the
;            pseudo-descriptor at gdtr and a TSS marked available
; Returns:   at ring0_entry, SS:ESP = the ring-0 stack
; Destroys:  EAX (the runner sets every register the client gets)
; ---------------------------------------------------------------------------
rm_to_pm:
        cli
        o32 lgdt [cs:gdtr]
        o32 lidt [cs:pm_idtr]           ; unicorn hands every interrupt to the runner
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp SEL_HOST_CODE0:.pm          ; loads CS: protected mode from here on
.pm:    mov ax, SEL_HOST_DATA0
        mov ss, ax
        mov esp, RING0_STACK_TOP
        mov ds, ax
        mov es, ax
        mov ax, SEL_LDT
        lldt ax
        mov ax, SEL_TSS
        ltr ax
ring0_entry:                            ; also the call gate's target
        int 0FDh
        db OP_RING0

; ---------------------------------------------------------------------------
; resume_client - ring 0 to the client.
; Call with: SS:SP = GS, FS, ES, DS (words), then EIP, CS, EFLAGS, ESP, SS
;            (dwords); the client's general registers already in place
; ---------------------------------------------------------------------------
resume_client:
        pop gs
        pop fs
        pop es
        pop ds
        o32 iret                        ; to ring 3: SS:ESP come off the frame too

; ---------------------------------------------------------------------------
; to_ring0 - ring 3 to ring 0 through the call gate (the TSS gives the stack).
; ---------------------------------------------------------------------------
to_ring0:
        call SEL_GATE3:0

; ---------------------------------------------------------------------------
; pm0_to_real - ring 0 to real mode: 64 KB byte-granular selectors in every
; segment register, the real-mode interrupt table, PE off, a far jump.
; Returns:   at rm_entry in real mode (the runner then loads the segments)
; Destroys:  EAX
; ---------------------------------------------------------------------------
pm0_to_real:
        mov ax, SEL_HOST_DATA0
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        o32 lidt [cs:rm_idtr]
        mov eax, cr0
        and al, 0FEh
        mov cr0, eax
        jmp 0F000h:rm_entry
rm_entry:
        int 0FDh
        db OP_IN_REAL

; A real-mode handler or routine called for protected mode returns here.
rm_return:
        int 0FDh
        db OP_REAL_DONE

; ---------------------------------------------------------------------------
; jump_far - ring 3 into a client handler: the CPU checks the selector.
; ---------------------------------------------------------------------------
jump_far:
        jmp dword far [cs:far_slot]

; exc_enter - ring 3 into a client's exception handler, on the locked stack
; (unicorn's register API cannot load SS in protected mode).
exc_enter:
        lss esp, [cs:stack_slot]
        jmp dword far [cs:far_slot]

iret32: o32 iret                        ; back from a default handler (32-bit client)
iret16: iret                            ; (16-bit client)
retf32: o32 retf

        align 4
far_slot:
        dd 0                            ; offset
        dw 0                            ; selector
        align 4
stack_slot:
        dd 0                            ; ESP
        dw 0                            ; SS
        align 4
gdtr:   dw 0                            ; limit and base, written by the runner
        dd 0
pm_idtr:
        dw 0
        dd 0
rm_idtr:
        dw 3FFh                         ; the real-mode vectors at 0:0
        dd 0

; ---------------------------------------------------------------------------
; pm_stubs - the default protected-mode handler of each vector, 4 bytes each:
; what INT 31h AX=0204h hands out, so a client's handler can chain to it.
; Call with: an interrupt frame on the client's stack
; ---------------------------------------------------------------------------
        align 4
pm_stubs:
%assign v 0
%rep 256
        int 0FDh
        db OP_PM_STUB, v
%assign v v + 1
%endrep

; exc_stubs - the default exception handlers (INT 31h AX=0202h), 4 bytes each.
exc_stubs:
%assign v 0
%rep 32
        int 0FDh
        db OP_EXC_DEFAULT, v
%assign v v + 1
%endrep

; A client's exception handler returns here with a far return.
exc_return:
        int 0FDh
        db OP_EXC_RETURN

; ---------------------------------------------------------------------------
; The V86 monitor and its VCPI server (pcemu --v86). DOS runs in V86 mode at
; IOPL 3; INT 67h AX=DE0Ch moves to ring 0 through the call gate and then
; here, and the client's far call to vcpi_entry leads back to V86 mode.
; ---------------------------------------------------------------------------

; vcpi_to_client - ring 0 on the monitor's tables to the VCPI client.
; Call with: EAX = the client's CR3; its GDTR, IDTR, LDTR and TR values in
;            the slots below, its CS:EIP in far_slot (the runner copied
;            them from its switch table)
; Returns:   at the client's entry, paging on, interrupts off
; Destroys:  EAX (VCPI lets the server destroy EAX, ESI, DS, ES, FS, GS)
vcpi_to_client:
        mov cr3, eax
        o32 lgdt [cs:vcpi_gdtr]
        o32 lidt [cs:vcpi_idtr]
        mov eax, cr0
        or eax, 80000000h               ; the client's page tables map us 1:1
        mov cr0, eax
        lldt [cs:vcpi_ldtr]
        ltr [cs:vcpi_tr]
        jmp dword far [cs:far_slot]

        align 4
vcpi_gdtr:
        dw 0
        dd 0
        align 4
vcpi_idtr:
        dw 0
        dd 0
vcpi_ldtr:
        dw 0                            ; vcpi_idtr + 6
vcpi_tr:
        dw 0                            ; vcpi_idtr + 8

        bits 32
; vcpi_entry - the server's protected-mode entry (INT 67h AX=DE01h hands out
; its offset in the server's code segment, base F0000h, 32-bit).
; Call with: a 32-bit far call at ring 0, AX = the VCPI function
; Returns:   its results (a far return), or for DE0Ch V86 mode at the
;            client's V86 CS:EIP through vcpi_to_v86
vcpi_entry:
        int 0FDh
        db OP_VCPI
        retf

; vcpi_to_v86 - the client's tables to the monitor's: paging off, the
; monitor's GDT, IDT, stack, LDT and TSS (rm_to_pm.pm), then ring0_entry,
; where the runner puts the V86 frame under an IRETD.
vcpi_to_v86:
        mov eax, cr0
        and eax, 7FFFFFFFh
        mov cr0, eax
        xor eax, eax
        mov cr3, eax
        lgdt [cs:gdtr]
        lidt [cs:pm_idtr]
        jmp SEL_HOST_CODE0:rm_to_pm.pm
        bits 16
