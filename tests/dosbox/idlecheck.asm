; IDLECHK.COM - test helper: looks at the DOS idle interrupt 28h from inside
; the machine and writes one line saying what it saw. The same binary runs in
; pcemu and in DOSBox, so both machines answer the same questions.
;
; Build: nasm -f bin -o IDLECHK.COM idlecheck.asm
;
; Usage (first letter of the command tail, any case):
;   IDLECHK H   hook: stays resident with a sentinel on INT 28h that counts
;               the interrupts reaching it and chains on. Run it before the
;               program under test, which then finds the sentinel as the
;               "previous handler" it must pass the interrupt on to.
;   IDLECHK U   unplug: as H, and also points INT 33h at an IRET of the
;               resident part, so a mouse reset comes back with AX = 0 as
;               on a machine without a driver (DOSBox always has one).
;   IDLECHK N   null: as H, and also sets INT 33h to 0000:0000, as many
;               BIOSes leave it without a driver: a program that raises it
;               without looking at the vector jumps into the vector table.
;   IDLECHK     check: puts a counting hook in front of the INT 33h driver,
;               raises INT 28h twice with every register and the flags set
;               to known patterns (the second round the complement of the
;               first), removes the hook and prints two lines
;
;   idlecheck: vec28=V newer=N free=P
;   idlecheck: shows=A,B mouse=C,D chain=E,F regs=R flags=F
;
;     V      where INT 28h points: "sentinel" (the H/U handler), "block:SSSS"
;            (offset 0 of a program image, PSP + 10h, whose memory block is
;            owned by itself and is SSSS paragraphs long, counted from the
;            PSP) or "other"
;     N      for a sentinel or a block: how many programs stayed resident
;            after that one (blocks owned by themselves between it and us,
;            walking the memory control blocks); "-" for "other", "?" when
;            the chain of blocks does not lead to us
;     P      largest free memory block in paragraphs (hex) once this
;            program has shrunk itself: two checks with equal P saw the same
;            memory in use
;     A,B    show requests (INT 33h AX=1) during round 1 and round 2
;     C,D    all other INT 33h requests during the rounds
;     E,F    interrupts that reached the sentinel in each round; "-" when no
;            sentinel is installed
;     R      "ok", or "bad:" and the registers that came back changed (AX BX
;            CX DX SI DI BP DS ES SP SS)
;     F      "ok", or "bad:XXXX", the flag bits (of OF DF IF TF SF ZF AF PF
;            CF) that came back changed
;
; Each line stays under 80 characters, so on a screen it is one row.
; The lines go to standard output through INT 21h AH=09h: on pcemu it is on
; the screen; in DOSBox the batch file redirects them into a file.
;
; The sentinel's address and count are published in the BIOS
; intra-application communication area (0040:00F0, 16 bytes set aside for
; programs to talk to each other), so the check finds them however many
; handlers sit in front of the sentinel.

        bits 16
        cpu 8086
        org 100h

%define DOS_INT       21h
%define ICA_SEGMENT   40h
struc ica                                   ; at 0040:00F0
  .handler_off: resw 1                      ; sentinel handler's address
  .handler_seg: resw 1
  .count_off:   resw 1                      ; its counter, same segment
  .magic:       resw 1                      ; ICA_MAGIC: a sentinel is there
endstruc
%define ICA_BASE      0F0h
%define ICA_MAGIC     'IC'
%define FLAG_MASK     0FD5h                 ; OF DF IF TF SF ZF AF PF CF
%define TAIL_LENGTH   80h                   ; PSP: command tail length byte
%define TAIL_TEXT     81h

; One round of the register test: what goes in and is expected back.
struc round
  .ax: resw 1
  .bx: resw 1
  .cx: resw 1
  .dx: resw 1
  .si: resw 1
  .di: resw 1
  .bp: resw 1
  .ds: resw 1
  .es: resw 1
  .flags: resw 1
endstruc
%define ROUND_WORDS 9                       ; general + segment registers

        jmp start

; ===========================================================================
; Resident part (kept by H, U and N): the sentinel and the unplugged driver.
; ===========================================================================

; ---------------------------------------------------------------------------
; sentinel - INT 28h, resident.
; Call with: nothing
; Returns:   nothing; the count goes up by one, then the old handler runs
; Destroys:  nothing (INC changes flags, so they are saved around it)
; ---------------------------------------------------------------------------
sentinel:
        pushf
        inc word [cs:sentinel_count]
        popf
        jmp far [cs:sentinel_next]
sentinel_next:  dd 0
sentinel_count: dw 0

; no_driver - INT 33h while unplugged: AX stays as it came, so a reset (AX 0)
; reports no driver.
no_driver:
        iret
resident_end:

; ===========================================================================
; Transient part.
; ===========================================================================

; ---------------------------------------------------------------------------
; start - entry from DOS.
; Call with: CS = DS = ES = SS = PSP
; Returns:   never; ends with INT 21h AH=31h (H, U, N) or AH=4Ch, exit code 0
; ---------------------------------------------------------------------------
start:
        mov sp, stack_top                   ; inside us: we shrink below FFFEh
        cld
        mov si, TAIL_TEXT
        mov cl, [TAIL_LENGTH]
        xor ch, ch
.skip:  jcxz .check
        lodsb
        dec cx
        cmp al, ' '
        je .skip
        cmp al, 9
        je .skip
        and al, 0DFh                        ; upper case
        cmp al, 'H'
        je install
        cmp al, 'U'
        je install
        cmp al, 'N'
        je install
.check: jmp check

; ---------------------------------------------------------------------------
; install - the H, U and N modes.
; Call with: AL = 'H', 'U' or 'N'
; Returns:   never: stays resident with the sentinel (and the IRET)
; ---------------------------------------------------------------------------
install:
        push ax
        mov ax, 3528h
        int DOS_INT
        mov [sentinel_next], bx
        mov [sentinel_next + 2], es
        mov dx, sentinel
        mov ax, 2528h
        int DOS_INT
        mov ax, ICA_SEGMENT
        mov es, ax
        mov word [es:ICA_BASE + ica.handler_off], sentinel
        mov [es:ICA_BASE + ica.handler_seg], cs
        mov word [es:ICA_BASE + ica.count_off], sentinel_count
        mov word [es:ICA_BASE + ica.magic], ICA_MAGIC
        pop ax
        cmp al, 'U'
        je .unplug
        cmp al, 'N'
        jne .keep
        push ds
        xor dx, dx
        mov ds, dx                          ; DS:DX = 0000:0000
        mov ax, 2533h
        int DOS_INT
        pop ds
        jmp .unplugged
.unplug:
        mov dx, no_driver
        mov ax, 2533h
        int DOS_INT
.unplugged:
        mov dx, msg_unplugged
        jmp .say
.keep:  mov dx, msg_hooked
.say:   mov ah, 09h
        int DOS_INT
        mov dx, (resident_end - $$ + 100h + 15) / 16  ; PSP + resident part
        mov ax, 3100h
        int DOS_INT

; ---------------------------------------------------------------------------
; check - the default mode.
; Call with: DS = ES = CS
; Returns:   never: prints the report line, exit code 0
; ---------------------------------------------------------------------------
check:
        mov bx, (program_end - $$ + 100h + 15) / 16
        mov ah, 4Ah                         ; ES = PSP: keep only ourselves
        int DOS_INT
        mov bx, 0FFFFh
        mov ah, 48h                         ; fails, BX = largest free block
        int DOS_INT
        mov [free_paras], bx

        mov dx, msg_head
        call print
        call report_vector
        mov dx, msg_free
        call print
        mov ax, [free_paras]
        call print_hex
        mov dx, msg_crlf
        call print
        mov dx, msg_head
        call print

        mov ax, 3533h                       ; the counting hook goes in front
        int DOS_INT
        mov [mouse_next], bx
        mov [mouse_next + 2], es
        mov dx, mouse_hook
        mov ax, 2533h
        int DOS_INT

        mov si, round1
        mov di, result1
        call idle_round
        mov si, round2
        mov di, result2
        call idle_round

        push ds
        lds dx, [mouse_next]                ; unhook before anything else
        mov ax, 2533h
        int DOS_INT
        pop ds

        mov dx, msg_shows                   ; shows=A,B
        mov ax, [result1 + res.shows]
        mov bx, [result2 + res.shows]
        call print_pair
        mov dx, msg_mouse
        mov ax, [result1 + res.others]
        mov bx, [result2 + res.others]
        call print_pair
        mov dx, msg_chain
        call print
        cmp byte [have_sentinel], 0
        jne .chain_counts
        mov dx, msg_dash
        call print
        jmp .regs
.chain_counts:
        mov ax, [result1 + res.chain]
        call print_dec
        mov dl, ','
        call print_char
        mov ax, [result2 + res.chain]
        call print_dec
.regs:  call report_registers
        mov dx, msg_crlf
        call print
        mov ax, 4C00h
        int DOS_INT

; Outcome of one round.
struc res
  .shows:  resw 1
  .others: resw 1
  .chain:  resw 1
  .regs:   resw ROUND_WORDS                 ; AX..ES as they came back
  .flags:  resw 1
  .sp:     resw 1
  .ss:     resw 1
endstruc

; ---------------------------------------------------------------------------
; idle_round - raise INT 28h once with the registers and flags of a round.
; Call with: SI = round (what goes in), DI = res (filled), DS = CS
; Returns:   [DI] filled: counts during the interrupt, registers after it
; Destroys:  AX, BX, CX, DX, SI, DI, BP, ES; DS comes back as CS
; ---------------------------------------------------------------------------
idle_round:
        mov word [shows], 0
        mov word [others], 0
        call sentinel_count_now
        mov [chain_before], ax
        mov [cs:round_ptr], di
        mov [cs:sp_before], sp
        push word [si + round.flags]
        mov ax, [si + round.ax]
        mov bx, [si + round.bx]
        mov cx, [si + round.cx]
        mov dx, [si + round.dx]
        mov di, [si + round.di]
        mov bp, [si + round.bp]
        mov es, [si + round.es]
        mov ds, [cs:si + round.ds]
        mov si, [cs:si + round.si]          ; last: it was the pointer
        popf
        int 28h
        pushf                               ; capture before anything moves
        push di
        mov di, [cs:round_ptr]
        mov [cs:di + res.regs + 0], ax
        mov [cs:di + res.regs + 2], bx
        mov [cs:di + res.regs + 4], cx
        mov [cs:di + res.regs + 6], dx
        mov [cs:di + res.regs + 8], si
        pop word [cs:di + res.regs + 10]    ; DI
        mov [cs:di + res.regs + 12], bp
        mov [cs:di + res.regs + 14], ds
        mov [cs:di + res.regs + 16], es
        pop word [cs:di + res.flags]
        mov [cs:di + res.sp], sp
        mov [cs:di + res.ss], ss
        cld
        sti
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ax, [shows]
        mov [di + res.shows], ax
        mov ax, [others]
        mov [di + res.others], ax
        call sentinel_count_now
        sub ax, [chain_before]
        mov [di + res.chain], ax
        ret

; ---------------------------------------------------------------------------
; mouse_hook - INT 33h, in front of the driver while the rounds run.
; Call with: the caller's request
; Returns:   whatever the driver returns
; Destroys:  nothing of its own (flags saved around the compare)
; ---------------------------------------------------------------------------
mouse_hook:
        pushf
        cmp ax, 1
        jne .other
        inc word [cs:shows]
        popf
        jmp far [cs:mouse_next]
.other: inc word [cs:others]
        popf
        jmp far [cs:mouse_next]

; ---------------------------------------------------------------------------
; sentinel_count_now - the sentinel's count, if one is installed.
; Call with: nothing
; Returns:   AX = count (0 without a sentinel); [have_sentinel] set
; Destroys:  BX, ES
; ---------------------------------------------------------------------------
sentinel_count_now:
        mov ax, ICA_SEGMENT
        mov es, ax
        xor ax, ax
        mov byte [cs:have_sentinel], 0
        cmp word [es:ICA_BASE + ica.magic], ICA_MAGIC
        jne .done
        mov byte [cs:have_sentinel], 1
        mov bx, [es:ICA_BASE + ica.count_off]
        mov es, [es:ICA_BASE + ica.handler_seg]
        mov ax, [es:bx]
.done:  ret

; ---------------------------------------------------------------------------
; report_vector - print " vec28=... newer=..." for where INT 28h points.
; Call with: DS = CS
; Returns:   nothing
; Destroys:  AX, BX, CX, DX, DI, ES
; ---------------------------------------------------------------------------
report_vector:
        mov ax, 3528h
        int DOS_INT                         ; ES:BX
        mov dx, msg_vec
        call print
        push es
        mov ax, ICA_SEGMENT
        mov es, ax
        mov cx, [es:ICA_BASE + ica.handler_seg]
        mov dx, [es:ICA_BASE + ica.handler_off]
        mov ax, [es:ICA_BASE + ica.magic]
        pop es
        cmp ax, ICA_MAGIC
        jne .block
        mov ax, es
        cmp ax, cx
        jne .block
        cmp bx, dx
        jne .block
        mov [vector_psp], cx                ; a COM program: CS is its PSP
        mov dx, msg_sentinel
        call print
        jmp .newer
.block: test bx, bx                         ; an EXE's image starts at PSP+10h
        jnz .other
        mov ax, es
        sub ax, 10h
        mov [vector_psp], ax
        dec ax                              ; its memory control block
        mov es, ax
        call own_block
        jne .other
        mov dx, msg_block
        call print
        mov ax, [es:3]
        call print_hex
        jmp .newer
.other: mov word [vector_psp], 0
        mov dx, msg_other
        call print

; Walk the memory control blocks from the vector's program up to our own,
; counting the blocks on the way that own themselves: programs that stayed
; resident after it. Blocks of other owners (environments) do not count.
.newer: mov dx, msg_newer
        call print
        mov ax, [vector_psp]
        test ax, ax
        jz .dash
        dec ax                              ; start at its MCB
        xor cx, cx
        mov di, 1000                        ; a broken chain must not loop
.walk:  mov es, ax
        cmp byte [es:0], 'M'                ; the last block ('Z') is not us
        jne .lost
        add ax, [es:3]
        jc .lost
        inc ax                              ; next MCB follows the block
        jz .lost
        mov bx, cs
        dec bx                              ; our own MCB: walk done
        cmp ax, bx
        je .done
        ja .lost                            ; stepped past us
        mov es, ax
        push ax                             ; own_block takes AX
        call own_block
        pop ax                              ; POP keeps the flags
        jne .skip
        inc cx
.skip:  dec di
        jnz .walk
.lost:  mov dx, msg_qmark
        jmp print
.dash:  mov dx, msg_dash
        jmp print
.done:  mov ax, cx
        jmp print_dec

; ---------------------------------------------------------------------------
; own_block - is ES:0 a memory control block of a program (owned by itself)?
; Call with: ES = candidate MCB segment
; Returns:   ZF set when the signature is 'M' or 'Z' and the owner is ES+1
; Destroys:  AX
; ---------------------------------------------------------------------------
own_block:
        mov al, [es:0]
        cmp al, 'M'
        je .sig
        cmp al, 'Z'
        jne .done
.sig:   mov ax, es
        inc ax
        cmp [es:1], ax
.done:  ret

; ---------------------------------------------------------------------------
; report_registers - print " regs=... flags=..." over both rounds.
; Call with: DS = ES = CS, result1/result2 filled
; Returns:   nothing
; Destroys:  AX, BX, CX, DX, SI, DI, BP
; ---------------------------------------------------------------------------
report_registers:
        mov dx, msg_regs
        call print
        xor bp, bp                          ; any register bad so far?
        mov si, round1
        mov di, result1
        call .compare
        mov si, round2
        mov di, result2
        call .compare
        test bp, bp
        jnz .flags
        mov dx, msg_ok
        call print
.flags: mov dx, msg_flags
        call print
        mov ax, [round1 + round.flags]
        xor ax, [result1 + res.flags]
        mov bx, [round2 + round.flags]
        xor bx, [result2 + res.flags]
        or ax, bx
        and ax, FLAG_MASK
        jnz .bad_flags
        mov dx, msg_ok
        jmp print
.bad_flags:
        push ax
        mov dx, msg_bad
        call print
        pop ax
        jmp print_hex

; Compare one round; print each changed register once (a name already
; printed in round 1 is printed again in round 2: harmless, it says more).
.compare:
        xor cx, cx                          ; register index
.next:  mov bx, cx
        shl bx, 1
        mov ax, [si + bx]
        cmp ax, [di + res.regs + bx]
        je .same
        call .name
.same:  inc cx
        cmp cx, ROUND_WORDS
        jb .next
        mov ax, [sp_before]
        cmp ax, [di + res.sp]
        je .ss
        mov cx, 9
        call .name
.ss:    mov ax, ss
        cmp ax, [di + res.ss]
        je .done
        mov cx, 10
        call .name
.done:  ret

; Print register name CX (0..10), "bad:" before the first, "," between.
.name:  push cx
        mov dx, msg_bad
        test bp, bp
        jz .first
        mov dx, msg_comma
.first: call print
        inc bp
        pop cx
        mov bx, cx
        shl bx, 1
        add bx, reg_names
        mov dx, bx
        mov ah, 40h                         ; two characters to stdout
        push cx
        mov bx, 1
        mov cx, 2
        int DOS_INT
        pop cx
        ret

; ---------------------------------------------------------------------------
; Output. All through DOS so the line can be redirected.
; print:       DX = "$"-ended string.            Destroys AX.
; print_char:  DL = character.                   Destroys AX.
; print_dec:   AX = unsigned number, decimal.    Destroys AX, BX, CX, DX.
; print_hex:   AX = four hex digits.             Destroys AX, BX, CX, DX.
; print_pair:  DX = label, AX and BX: "label" A "," B.  Destroys AX-DX.
; ---------------------------------------------------------------------------
print:  mov ah, 09h
        int DOS_INT
        ret

print_char:
        mov ah, 02h
        int DOS_INT
        ret

print_pair:
        push bx
        push ax
        call print
        pop ax
        call print_dec
        mov dl, ','
        call print_char
        pop ax
        ; fall through to print_dec

print_dec:
        xor cx, cx
        mov bx, 10
.div:   xor dx, dx
        div bx
        push dx
        inc cx
        test ax, ax
        jnz .div
.out:   pop dx
        add dl, '0'
        call print_char
        loop .out
        ret

print_hex:
        mov cx, 4
.digit: push cx
        mov cl, 4
        rol ax, cl
        push ax
        and al, 0Fh
        add al, '0'
        cmp al, '9'
        jbe .put
        add al, 'A' - '9' - 1
.put:   mov dl, al
        call print_char
        pop ax
        pop cx
        loop .digit
        ret

; ===========================================================================
; Data.
; ===========================================================================
msg_hooked:    db "idlecheck: hooked", 13, 10, "$"
msg_unplugged: db "idlecheck: hooked, mouse unplugged", 13, 10, "$"
msg_head:      db "idlecheck:$"
msg_vec:       db " vec28=$"
msg_sentinel:  db "sentinel$"
msg_block:     db "block:$"
msg_other:     db "other$"
msg_shows:     db " shows=$"
msg_mouse:     db " mouse=$"
msg_chain:     db " chain=$"
msg_dash:      db "-$"
msg_qmark:     db "?$"
msg_newer:     db " newer=$"
msg_regs:      db " regs=$"
msg_flags:     db " flags=$"
msg_free:      db " free=$"
msg_ok:        db "ok$"
msg_bad:       db "bad:$"
msg_comma:     db ",$"
msg_crlf:      db 13, 10, "$"
reg_names:     db "AXBXCXDXSIDIBPDSESSPSS"

; Round 1: odd patterns, carry-type flags set, IF clear (the CPU clears it
; in the handler anyway; the caller's value must come back). Round 2: the
; complement, so a handler that forces any bit either way is caught.
round1: istruc round
          at round.ax,    dw 1234h
          at round.bx,    dw 2345h
          at round.cx,    dw 3456h
          at round.dx,    dw 4567h
          at round.si,    dw 5678h
          at round.di,    dw 6789h
          at round.bp,    dw 789Ah
          at round.ds,    dw 89ABh
          at round.es,    dw 9ABCh
          at round.flags, dw 0CD5h          ; OF DF SF ZF AF PF CF, IF off
        iend
round2: istruc round
          at round.ax,    dw ~1234h & 0FFFFh
          at round.bx,    dw ~2345h & 0FFFFh
          at round.cx,    dw ~3456h & 0FFFFh
          at round.dx,    dw ~4567h & 0FFFFh
          at round.si,    dw ~5678h & 0FFFFh
          at round.di,    dw ~6789h & 0FFFFh
          at round.bp,    dw ~789Ah & 0FFFFh
          at round.ds,    dw ~89ABh & 0FFFFh
          at round.es,    dw ~9ABCh & 0FFFFh
          at round.flags, dw 0202h          ; only IF (bit 1 is always set)
        iend

mouse_next:    dd 0
shows:         dw 0
others:        dw 0
chain_before:  dw 0
round_ptr:     dw 0
sp_before:     dw 0
free_paras:    dw 0
vector_psp:    dw 0
have_sentinel: db 0
        align 2, db 0
result1: times res_size db 0
result2: times res_size db 0

        align 2, db 0
stack:  times 256 db 0
stack_top:
program_end:
