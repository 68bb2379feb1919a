; timer.asm - TIMER.COM: the clock and the timer interrupt under the runner.
;
;   TIMER W   waits for 3 ticks of the BIOS count at 0040:006Ch with no
;             handler anywhere (a busy wait must end)
;   TIMER C   counts timer interrupts with an INT 1Ch handler of its own:
;             1  5 ticks with IF set, 5 interrupts
;             2  3 ticks with IF clear, none
;             3  STI: the one request held meanwhile comes at once
;             4  2 more ticks with IF set, 2 more interrupts
;   TIMER 8   an INT 08h handler that chains to the BIOS's, and the INT 1Ch
;             handler:
;             1  4 ticks, 4 interrupts 08h
;             2  and 4 of 1Ch, raised by the BIOS's INT 08h
;   TIMER N   an INT 1Ch handler that, the first time, turns interrupts on
;             and waits for a tick: 1 three runs of it, none inside another
;             (the tick that passed waits for the handler to return)
;   TIMER T   runs a fixed loop and ends with the ticks it took (the clock
;             goes by instructions, so the figure is the same every run)
; Ends with the number of the first check that failed (0: all passed); both
; vectors are put back first.
;
; Memory map: a COM file; everything in the one segment CS = DS = ES = SS.

        org 100h
        cpu 386

BIOS_DATA       equ 40h
TICKS           equ 6Ch                 ; dword at 0040:006Ch

start:
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0DFh                    ; upper case ('8' stays '8' & DFh = 18h)
        cmp al, 'W'
        je wait_only
        cmp al, 'C'
        je count_1c
        cmp al, 18h
        je chain_08
        cmp al, 'N'
        je not_nested
        cmp al, 'T'
        je fixed_loop
        mov al, 0FFh
        jmp exit

; ---------------------------------------------------------------------------
wait_only:
        mov cx, 3
        call wait_ticks
        xor al, al
        jmp exit

; ---------------------------------------------------------------------------
count_1c:
        call hook
        sti
        mov byte [check], 1
        mov cx, 5
        call wait_ticks
        cmp word [count1c], 5
        jne fail

        inc byte [check]                ; 2
        cli
        mov cx, 3
        call wait_ticks
        cmp word [count1c], 5
        jne fail

        inc byte [check]                ; 3
        sti
        nop                             ; the held request comes before a new block
        jmp short .after_sti
.after_sti:
        cmp word [count1c], 6
        jne fail

        inc byte [check]                ; 4
        mov cx, 2
        call wait_ticks
        cmp word [count1c], 8
        jne fail
        jmp pass

; ---------------------------------------------------------------------------
chain_08:
        call hook
        mov ax, 3508h
        int 21h
        mov [old08], bx
        mov [old08 + 2], es
        push ds
        pop es
        mov ax, 2508h
        mov dx, tick08
        int 21h
        sti
        mov byte [check], 1
        mov cx, 4
        call wait_ticks
        cmp word [count08], 4
        jne fail
        inc byte [check]                ; 2
        cmp word [count1c], 4
        jne fail
        jmp pass

; ---------------------------------------------------------------------------
not_nested:
        call hook
        mov ax, 251Ch
        mov dx, slow1c
        int 21h
        sti
        mov byte [check], 1
.wait:  cmp word [count1c], 3
        jb .wait
        cmp word [deepest], 1
        jne fail
        jmp pass

; ---------------------------------------------------------------------------
fixed_loop:
        call read_ticks
        mov di, ax
        mov ecx, 200000
.loop:  dec ecx
        jnz .loop
        call read_ticks
        sub ax, di
        jmp exit

pass:   mov byte [check], 0
fail:   cli
        mov al, [check]
exit:   push ax
        push ds
        lds dx, [old08]                 ; each vector as it was, if changed
        mov ax, ds
        or ax, dx
        jz .no08
        mov ax, 2508h
        int 21h
.no08:  pop ds
        push ds
        lds dx, [old1c]
        mov ax, ds
        or ax, dx
        jz .no1c
        mov ax, 251Ch
        int 21h
.no1c:  pop ds
        pop ax
        mov ah, 4Ch
        int 21h

; ---------------------------------------------------------------------------
; hook - INT 1Ch leads to tick1c.
; Destroys:  AX, BX, DX, ES
; ---------------------------------------------------------------------------
hook:
        mov ax, 351Ch
        int 21h
        mov [old1c], bx
        mov [old1c + 2], es
        push ds
        pop es
        mov ax, 251Ch
        mov dx, tick1c
        int 21h
        ret

; ---------------------------------------------------------------------------
; wait_ticks - busy-waits until the BIOS count has moved CX ticks on.
; Call with: CX = ticks
; Destroys:  AX, BX, CX
; ---------------------------------------------------------------------------
wait_ticks:
        call read_ticks
        mov bx, ax
.wait:  call read_ticks
        sub ax, bx
        cmp ax, cx
        jb .wait
        ret

; read_ticks - AX = the low word of the BIOS count. Destroys: nothing else.
read_ticks:
        push es
        push BIOS_DATA
        pop es
        mov ax, [es:TICKS]
        pop es
        ret

; The handlers: one more each; 08h passes the interrupt on to the BIOS.
tick1c: inc word [cs:count1c]
        iret
tick08: inc word [cs:count08]
        pushf
        call far [cs:old08]
        iret

; The slow one: the first time, interrupts on until a tick has passed; the
; depth recorded every time.
slow1c: push ax
        push bx
        push cx
        inc word [cs:count1c]
        inc word [cs:depth]
        mov ax, [cs:depth]
        cmp ax, [cs:deepest]
        jbe .deep_enough
        mov [cs:deepest], ax
.deep_enough:
        cmp word [cs:count1c], 1
        jne .quick
        sti
        mov cx, 1
        call wait_ticks
        cli
.quick: dec word [cs:depth]
        pop cx
        pop bx
        pop ax
        iret

check   db 0
depth   dw 0
deepest dw 0
count1c dw 0
count08 dw 0
old1c   dd 0
old08   dd 0
