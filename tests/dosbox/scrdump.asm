; SCRDUMP.COM - test helper: writes the 80 x 25 text screen to a file, so a
; batch file in DOSBox can hand back what a program left on the screen.
;
; Build: nasm -f bin -o SCRDUMP.COM scrdump.asm
;
; Usage:
;   SCRDUMP FILE      25 lines of the 80 characters of each row (B800:0000,
;                     page 0), each line ended by CR LF: 2050 bytes. The
;                     bytes are code page 437 as they stand in video memory;
;                     trailing blanks are kept, so row r column c is byte
;                     (r-1)*82 + (c-1).
;   SCRDUMP /R FILE   the raw 4000 bytes of video memory: character and
;                     attribute of each cell, row by row (to see colours and
;                     the mouse cursor's cell).
; The file is created or truncated. Exit code 0 when it was written, 1 when
; no file name was given or DOS refused to create or write it.
;
; Run it with ECHO OFF (and its own line prefixed with @), or the command
; line itself is on the screen it dumps.

        bits 16
        cpu 8086
        org 100h

%define DOS_INT      21h
%define TAIL_LENGTH  80h
%define TAIL_TEXT    81h
%define VIDEO_SEG    0B800h
%define COLUMNS      80
%define ROWS         25
%define LINE_BYTES   (COLUMNS + 2)

; The 8086 has only short conditional jumps; these reach anywhere.
%macro jc_fail 0
        jnc %%on
        jmp fail
%%on:
%endmacro
%macro jcxz_fail 0
        test cx, cx
        jnz %%on
        jmp fail
%%on:
%endmacro

; ---------------------------------------------------------------------------
; start - entry from DOS.
; Call with: DS = ES = PSP (a COM program: CS too)
; Returns:   never; INT 21h AH=4Ch with 0 (written) or 1 (failed)
; ---------------------------------------------------------------------------
start:
        cld
        mov si, TAIL_TEXT
        mov cl, [TAIL_LENGTH]
        xor ch, ch
        call skip_blanks
        jcxz_fail
        cmp byte [si], '/'                  ; "/R": raw cells
        jne .name
        cmp cx, 2
        jc_fail                             ; CF: fewer than 2 left
        mov al, [si + 1]
        and al, 0DFh
        cmp al, 'R'
        je .raw
        jmp fail
.raw:
        mov byte [raw], 1
        add si, 2
        sub cx, 2
        call skip_blanks
        jcxz_fail
.name:  mov dx, si                          ; ASCIIZ: cut at blank or CR
.find:  lodsb
        cmp al, ' '
        je .cut
        cmp al, 9
        je .cut
        cmp al, 13
        je .cut
        loop .find
        inc si                              ; past the last character
.cut:   mov byte [si - 1], 0

        mov ah, 3Ch                         ; create/truncate, normal file
        xor cx, cx
        int DOS_INT
        jc_fail
        mov [handle], ax

        cmp byte [raw], 0
        je text
        push ds
        mov ax, VIDEO_SEG                   ; straight from video memory
        mov ds, ax
        xor dx, dx
        mov cx, COLUMNS * ROWS * 2
        mov bx, [cs:handle]
        mov ah, 40h
        int DOS_INT
        pop ds
        jc_fail
        jmp done

; Text form: gather each row's characters into a line buffer, then write it.
text:   mov ax, VIDEO_SEG
        mov es, ax
        xor si, si                          ; ES:SI walks the cells
        mov bp, ROWS
.row:   mov di, line
        mov cx, COLUMNS
.cell:  mov al, [es:si]
        add si, 2                           ; skip the attribute
        mov [di], al
        inc di
        loop .cell
        mov word [di], 0A0Dh                ; CR LF
        mov dx, line
        mov cx, LINE_BYTES
        mov bx, [handle]
        mov ah, 40h
        int DOS_INT
        jc_fail
        cmp ax, LINE_BYTES                  ; disk full: a short write
        je .next
        jmp fail
.next:
        dec bp
        jnz .row

done:   mov bx, [handle]
        mov ah, 3Eh
        int DOS_INT
        mov ax, 4C00h
        int DOS_INT

fail:   mov ax, 4C01h
        int DOS_INT

; ---------------------------------------------------------------------------
; skip_blanks - step over blanks and tabs of the command tail.
; Call with: DS:SI = next character, CX = characters left
; Returns:   SI, CX past the blanks (CX = 0: nothing left)
; Destroys:  nothing else
; ---------------------------------------------------------------------------
skip_blanks:
        jcxz .done
        cmp byte [si], ' '
        je .skip
        cmp byte [si], 9
        jne .done
.skip:  inc si
        dec cx
        jmp skip_blanks
.done:  ret

handle: dw 0
raw:    db 0
line:   times LINE_BYTES db 0
