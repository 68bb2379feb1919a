; dpmi.asm - DPMI.COM: a 32-bit DPMI client that checks the host.
;
;   DPMI      the checks below; the exit code is the number of the first that
;             fails, 0 when all pass (and "dpmi ok" on the screen)
;   DPMI X    switches, then ends at once with INT 21h AX=4C2Ah
;   DPMI G    switches, then loads a bad selector: #GP with no handler
;   DPMI C    the same with an exception handler that passes it on
;   DPMI R    reads a line with INT 21h AH=0Ah through 0300h (DOS raises INT
;             28h while it waits), ends with the line's length as exit code
;   DPMI Z    calls the switch with ES = 0: refused (CF, AX=8021h), still in
;             real mode; exit code 0 then, 1 otherwise
;   DPMI S    a 16-bit client: 16-bit frames for a protected-mode handler
;             and an exception handler, 0300h with ES:DI; exit code 0 or the
;             number of the check that failed (20 and up)
;
; Checks:
;   1  INT 2Fh AX=1687h: a host for 32-bit clients, 386, version 0.90, 40h paragraphs
;   2  the switch: CF clear
;   3  after it: ring 3, DS = SS, FS = GS = 0, ES the PSP (limit FFh), DS 64 KB,
;      PSP:2Ch an environment selector that reads "COMSPEC"
;   4  0400h version 0.90, 386, 32-bit host
;   5  0000h two descriptors, 0003h increment 8
;   6  0007h/0008h/0009h make a 32-bit code segment over our own; 000Ah a data
;      alias that writes where DS reads; refusals: DPL 0 (0009h), a limit over
;      1 MB that is not page granular (0008h)
;   7  a far jump into that 32-bit code, which raises INT 21h AH=02h, comes back
;   8  0006h gives the base back
;   9  000Bh/000Ch read and change a descriptor (LSL sees the new limit)
;  10  0002h: the same selector twice for B800h, writes reach the screen,
;      0001h refuses to free it
;  11  0100h DOS memory; 0300h INT 21h AH=09h prints from it (a buffer below
;      1 MB); 0101h frees it (ES, which held its selector, becomes 0), and a
;      second time refuses
;  12  0200h the real-mode INT 21h vector is the ROM stub; 0201h sets INT 61h
;      to a real-mode handler of ours; 0300h runs it with one word copied
;      from our stack: AX, BX, ES and CF come back in the record
;  13  INT 61h from protected mode is reflected to that handler: AX and CF back
;  14  0204h/0205h a protected-mode INT 21h handler that counts and chains:
;      AH=30h still answers, a refused AH=48h comes back with CF set
;  15  0500h: no free linear memory
;  16  0900h/0901h/0902h the interrupt state
;  17  0202h/0203h an exception handler for divide errors steps over the DIV
;
; Memory map: a COM file in one segment (RM_SEG); after the switch CS, DS
; and SS are selectors for it, and CODE32 (our 32-bit alias) reaches the
; 32-bit routine at the same offsets.

        org 100h
        cpu 386

%macro next 0
        inc byte [check]
%endmacro

%macro dpmi 1                           ; INT 31h AX=%1, fail on CF
        mov ax, %1
        int 31h
        jc fail
%endmacro

%macro refused 2                        ; INT 31h AX=%1 must fail with AX=%2
        mov ax, %1
        int 31h
        jnc fail
        cmp ax, %2
        jne fail
%endmacro

start:
        mov [rm_seg], cs
        mov byte [check], 1
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0DFh
        mov [mode], al

        mov ax, 1687h
        int 2Fh
        test ax, ax
        jnz fail
        test bl, 1
        jz fail
        cmp cl, 3
        jne fail
        cmp dx, 005Ah
        jne fail
        cmp si, 40h
        jne fail
        mov [entry], di
        mov [entry + 2], es

        cmp byte [mode], 'Z'
        jne .host_data
        xor ax, ax                      ; no host data block at all
        mov es, ax
        mov ax, 1
        call far [entry]
        jnc .taken
        cmp ax, 8021h
        jne .taken
        smsw ax                         ; still real mode
        and al, 1
        mov ah, 4Ch
        int 21h
.taken: mov ax, 4C01h
        int 21h

.host_data:
        next                            ; 2
        push cs
        pop es
        mov ah, 4Ah
        mov bx, 1000h
        int 21h
        jc fail
        mov ah, 48h
        mov bx, si
        int 21h
        jc fail
        mov es, ax
        sti
        mov ax, 1
        cmp byte [mode], 'S'
        jne .switch
        mov ax, 0                       ; a 16-bit client
.switch:
        call far [entry]
        jc fail

        ; --- protected mode, 16-bit code, 32-bit client
        cmp byte [mode], 'X'
        jne .not_x
        mov ax, 4C2Ah
        int 21h
.not_x: cmp byte [mode], 'G'
        je bad_selector
        cmp byte [mode], 'R'
        je read_line
        cmp byte [mode], 'S'
        je sixteen
        cmp byte [mode], 'C'
        je passed_on

        next                            ; 3
        mov ax, cs
        and ax, 3
        cmp ax, 3
        jne fail
        mov ax, ds
        mov bx, ss
        cmp ax, bx
        jne fail
        mov ax, fs
        mov bx, gs
        or ax, bx
        jnz fail
        mov ax, es
        lsl bx, ax
        jnz fail
        cmp bx, 0FFh
        jne fail
        mov ax, ds
        lsl bx, ax
        cmp bx, 0FFFFh
        jne fail
        mov ax, [es:2Ch]
        lsl bx, ax
        jnz fail
        mov es, ax
        cmp dword [es:0], 'COMS'
        jne fail

        next                            ; 4
        dpmi 0400h
        cmp ax, 005Ah
        jne fail
        cmp cl, 3
        jne fail
        test bl, 1
        jz fail

        next                            ; 5
        mov cx, 2
        dpmi 0000h
        mov [code32], ax
        dpmi 0003h
        cmp ax, 8
        jne fail
        add ax, [code32]
        mov [alias], ax

        next                            ; 6
        movzx edx, word [rm_seg]
        shl edx, 4
        mov ecx, edx
        shr ecx, 16
        mov bx, [code32]
        dpmi 0007h
        mov bx, [code32]
        mov cx, 0
        mov dx, 0FFFFh
        dpmi 0008h
        mov bx, [code32]
        mov cx, 409Ah                   ; DPL 0: not ours
        refused 0009h, 8021h
        mov bx, [code32]
        mov cx, 0010h                   ; 1 MB, the low 12 bits clear
        mov dx, 0000h
        refused 0008h, 8021h
        mov bx, [code32]
        mov cx, 40FAh                   ; code, readable, DPL 3, 32-bit
        dpmi 0009h
        mov bx, [alias]                 ; the second descriptor: freed, then an alias
        dpmi 0001h
        mov bx, [code32]
        dpmi 000Ah
        mov [alias], ax
        mov es, ax
        mov word [es:scratch], 7A7Ah
        cmp word [scratch], 7A7Ah
        jne fail

        next                            ; 7
        mov ax, [code32]
        mov [to32 + 4], ax
        mov [back16 + 4], cs
        jmp dword far [to32]
from32: cmp dword [mark32], 32323232h
        jne fail

        next                            ; 8
        mov bx, [code32]
        dpmi 0006h
        shl ecx, 16
        mov cx, dx
        movzx edx, word [rm_seg]
        shl edx, 4
        cmp ecx, edx
        jne fail

        next                            ; 9
        push ds
        pop es
        mov edi, descriptor
        mov bx, [code32]
        dpmi 000Bh
        cmp byte [descriptor + 5], 0FAh
        jne fail
        test byte [descriptor + 6], 40h
        jz fail
        mov word [descriptor], 7FFFh
        mov bx, [code32]
        dpmi 000Ch
        mov ax, [code32]
        lsl bx, ax
        cmp bx, 7FFFh
        jne fail

        next                            ; 10
        mov bx, 0B800h
        dpmi 0002h
        mov [video], ax
        mov bx, 0B800h
        dpmi 0002h
        cmp ax, [video]
        jne fail
        mov es, ax
        mov word [es:24 * 160], 0756h   ; 'V' at the start of row 25
        mov bx, [video]
        refused 0001h, 8022h

        next                            ; 11
        mov bx, 20h
        dpmi 0100h
        mov [dos_seg], ax
        mov [dos_sel], dx
        mov es, dx
        mov si, msg_0300
        xor di, di
        mov cx, msg_0300_len
        rep movsb
        call clear_record
        mov byte [record.eax + 1], 09h
        mov ax, [dos_seg]
        mov [record.ds], ax
        mov bl, 21h
        call simulate
        cmp byte [record.eax], '$'      ; DOS's AL after AH=09h
        jne fail
        mov dx, [dos_sel]
        dpmi 0101h
        mov ax, es                      ; it held the freed selector: now null
        test ax, ax
        jnz fail
        mov dx, [dos_sel]
        refused 0101h, 8022h

        next                            ; 12
        mov bl, 21h
        dpmi 0200h
        cmp cx, 0F000h
        jne fail
        cmp dx, 1084h
        jne fail
        mov bl, 61h
        mov cx, [rm_seg]
        mov dx, rm_int61
        dpmi 0201h
        call clear_record
        mov bl, 61h
        mov cx, 1
        mov dx, 0BEEFh
        call simulate
        cmp word [record.eax], 6161h
        jne fail
        cmp word [record.ebx], 0BEEFh
        jne fail
        cmp word [record.es], 1234h
        jne fail
        test byte [record.flags], 1
        jz fail

        next                            ; 13
        mov ax, 0
        mov bx, 0
        clc
        int 61h
        jnc fail
        cmp ax, 6161h
        jne fail

        next                            ; 14
        mov bl, 21h
        dpmi 0204h
        mov [old_pm21], edx
        mov [old_pm21 + 4], cx
        mov bl, 21h
        mov cx, cs
        mov edx, pm_int21
        dpmi 0205h
        mov word [count21], 0
        mov ah, 30h
        int 21h
        cmp al, 5
        jne fail_pm21
        mov ah, 48h
        mov bx, 0FFFFh
        clc
        int 21h
        jnc fail_pm21
        cmp ax, 8
        jne fail_pm21
        cmp word [count21], 2
        jne fail_pm21
        call restore_pm21

        next                            ; 15
        push ds
        pop es
        mov edi, meminfo
        dpmi 0500h
        cmp dword [meminfo], 0
        jne fail

        next                            ; 16
        sti
        mov ax, 0900h
        int 31h
        cmp al, 1
        jne fail
        mov ax, 0902h
        int 31h
        cmp al, 0
        jne fail
        mov ax, 0901h
        int 31h
        mov ax, 0902h
        int 31h
        cmp al, 1
        jne fail

        next                            ; 17
        mov bl, 0
        dpmi 0202h
        mov [old_exc], edx
        mov [old_exc + 4], cx
        mov bl, 0
        mov cx, cs
        mov edx, exc_divide
        dpmi 0203h
        xor bl, bl
        mov ax, 1234h
        div bl                          ; 2 bytes: F6 F3
        cmp byte [divided], 1
        jne fail
        mov bl, 0
        mov cx, [old_exc + 4]
        mov edx, [old_exc]
        dpmi 0203h

        mov si, msg_ok                  ; through the reflected AH=02h
.say:   lodsb
        test al, al
        jz .done
        mov dl, al
        mov ah, 02h
        int 21h
        jmp .say
.done:  mov ax, 4C00h
        int 21h

fail_pm21:
        call restore_pm21
fail:
        mov ah, 4Ch                     ; from real or protected mode alike
        mov al, [check]
        int 21h

; ---------------------------------------------------------------------------
; bad_selector - DPMI G: a general protection fault with no handler.
; passed_on - DPMI C: the same, our handler passing it to the host's.
; ---------------------------------------------------------------------------
passed_on:
        mov bl, 13
        mov ax, 0202h
        int 31h
        mov [old_exc], edx
        mov [old_exc + 4], cx
        mov bl, 13
        mov cx, cs
        mov edx, exc_pass
        mov ax, 0203h
        int 31h
bad_selector:
        mov ax, 1234h
        mov ds, ax
        mov ax, 4C01h
        int 21h

exc_pass:
        jmp dword far [cs:old_exc]

; ---------------------------------------------------------------------------
; read_line - DPMI R: INT 21h AH=0Ah through 0300h, into DOS memory.
; ---------------------------------------------------------------------------
read_line:
        mov bx, 2
        dpmi 0100h
        mov [dos_seg], ax
        mov es, dx
        mov byte [es:0], 20             ; room for 19 characters and the CR
        call clear_record
        mov byte [record.eax + 1], 0Ah
        mov ax, [dos_seg]
        mov [record.ds], ax
        mov bl, 21h
        xor cx, cx
        call simulate
        mov al, [es:1]
        mov ah, 4Ch
        int 21h

; ---------------------------------------------------------------------------
; sixteen - DPMI S: the checks of a 16-bit client.
; ---------------------------------------------------------------------------
sixteen:
        mov byte [check], 20
        mov dl, 's'                     ; reflected
        mov ah, 02h
        int 21h

        inc byte [check]                ; 21: a handler with a 16-bit frame
        mov bl, 21h
        dpmi 0204h
        mov [old16], dx
        mov [old16 + 2], cx
        mov bl, 21h
        mov cx, cs
        mov dx, pm16_int21
        dpmi 0205h
        mov word [count21], 0
        mov ah, 30h
        int 21h
        cmp al, 5
        jne fail
        cmp word [count21], 1
        jne fail
        mov bl, 21h
        mov cx, [old16 + 2]
        mov dx, [old16]
        dpmi 0205h

        inc byte [check]                ; 22: 0300h with ES:DI
        mov bx, 1
        dpmi 0100h
        mov [dos_seg], ax
        mov es, dx
        mov dword [es:0], '16-b'
        mov dword [es:4], 0A0D7469h     ; 'it', CR, LF
        mov byte [es:8], '$'
        push ds
        pop es
        call clear_record
        mov byte [record.eax + 1], 09h
        mov ax, [dos_seg]
        mov [record.ds], ax
        mov di, record
        mov bx, 21h
        xor cx, cx
        mov ax, 0300h
        int 31h
        jc fail

        inc byte [check]                ; 23: an exception handler, 16-bit frame
        mov bl, 0
        mov cx, cs
        mov dx, exc16_divide
        dpmi 0203h
        xor bl, bl
        mov ax, 1234h
        div bl
        cmp byte [divided], 1
        jne fail
        mov ax, 4C00h
        int 21h

pm16_int21:
        inc word [count21]
        jmp far [cs:old16]

; Divide error, 16-bit frame: return IP, CS, error code, IP, CS, FLAGS, SP, SS.
exc16_divide:
        push bp
        mov bp, sp
        add word [bp + 2 + 6], 2
        mov byte [divided], 1
        pop bp
        retf

; ---------------------------------------------------------------------------
; simulate - INT 31h AX=0300h with our record.
; Call with: BL = vector, CX = 0, or 1 with DX = a word for the real-mode stack
; Returns:   the record updated; fails the check on CF
; ---------------------------------------------------------------------------
simulate:
        push es
        push ds
        pop es
        mov edi, record
        mov bh, 0
        mov ax, 0300h
        jcxz .call
        push dx                         ; the word the host copies
        int 31h
        pop dx
        jmp .done
.call:  int 31h
.done:  pop es
        jc fail
        ret

clear_record:
        push es
        push ds
        pop es
        mov di, record
        mov cx, record_size
        xor al, al
        rep stosb
        pop es
        ret

restore_pm21:
        mov bl, 21h
        mov cx, [old_pm21 + 4]
        mov edx, [old_pm21]
        mov ax, 0205h
        int 31h
        ret

; INT 21h in protected mode: counts, then the host's handler (32-bit frame).
pm_int21:
        inc word [count21]
        jmp dword far [cs:old_pm21]

; Divide error: step over the DIV. 32-bit frame on the host's locked stack:
; return EIP, CS, error code, EIP, CS, EFLAGS, ESP, SS.
exc_divide:
        push ebp
        mov ebp, esp
        add dword [ss:ebp + 4 + 0Ch], 2
        mov byte [divided], 1
        pop ebp
        o32 retf

; Real-mode INT 61h: AX=6161h, BX = the word above the frame, ES=1234h, CF set.
rm_int61:
        push bp
        mov bp, sp
        mov ax, 6161h
        mov bx, [bp + 8]
        mov bp, 1234h
        mov es, bp
        mov bp, sp
        or word [bp + 6], 1             ; CF in the flags the IRET pops
        pop bp
        iret

; ---------------------------------------------------------------------------
; code32 - 32-bit code in our own segment: INT 21h AH=02h, a mark, back.
; ---------------------------------------------------------------------------
        bits 32
code32_entry:
        mov dl, '3'
        mov ah, 02h
        int 21h
        mov dword [mark32], 32323232h
        jmp far [back16]
        bits 16

        align 4
to32    dd code32_entry
        dw 0
back16  dd from32
        dw 0
old_pm21 dd 0
        dw 0
old_exc dd 0
        dw 0
old16   dd 0
entry   dd 0
mark32  dd 0
rm_seg  dw 0
code32  dw 0
alias   dw 0
video   dw 0
dos_seg dw 0
dos_sel dw 0
count21 dw 0
scratch dw 0
check   db 0
mode    db 0
divided db 0
descriptor times 8 db 0
meminfo times 30h db 0

        align 4
record:
.edi    dd 0
.esi    dd 0
.ebp    dd 0
.res    dd 0
.ebx    dd 0
.edx    dd 0
.ecx    dd 0
.eax    dd 0
.flags  dw 0
.es     dw 0
.ds     dw 0
.fs     dw 0
.gs     dw 0
.ip     dw 0
.cs     dw 0
.sp     dw 0
.ss     dw 0
record_size equ $ - record

msg_0300 db 'via 0300h', 13, 10, '$'
msg_0300_len equ $ - msg_0300
msg_ok  db 'dpmi ok', 13, 10, 0
