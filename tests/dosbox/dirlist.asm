; dirlist.asm - DIRLIST.COM: one directory search, every name it finds.
;
; DIRLIST PATTERN    find first (INT 21h AH=4Eh, mask 37h: read-only, hidden,
;                    system, directory, archive) with PATTERN, then find next
;                    until DOS says there is no more; each name found goes to
;                    standard output (INT 21h AH=40h, handle 1) followed by
;                    CR LF, so "> FILE" captures the listing in DOSBox.
; Exit code: 0 when something was found, 1 when the first search failed.
;
; Memory map: a COM file in one segment; the DTA stays at PSP:80h, so the
; pattern is copied out of the command tail before the first search.

        org 100h
        cpu 8086

TAIL_LENGTH     equ 80h
TAIL            equ 81h
DTA_NAME        equ 80h + 1Eh           ; ASCIIZ name in the default DTA

start:
        mov si, TAIL
        mov cl, [TAIL_LENGTH]
        xor ch, ch
        mov di, pattern
.skip:  jcxz .copied                    ; blanks in front of the pattern
        cmp byte [si], ' '
        jne .copy
        inc si
        dec cx
        jmp .skip
.copy:  rep movsb
.copied:
        mov byte [di], 0

        mov ah, 4Eh
        mov cx, 37h
        mov dx, pattern
        int 21h
        jc not_found
.found: call print_name
        mov ah, 4Fh
        int 21h
        jnc .found
        mov ax, 4C00h
        int 21h

not_found:
        mov ax, 4C01h
        int 21h

; print_name - the DTA's name and CR LF to standard output.
; Call with: a search's entry in the DTA
; Destroys:  AX, BX, CX, DX, SI
print_name:
        mov si, DTA_NAME
        xor cx, cx
.len:   cmp byte [si], 0
        je .write
        inc si
        inc cx
        jmp .len
.write: mov ah, 40h
        mov bx, 1
        mov dx, DTA_NAME
        int 21h
        mov ah, 40h
        mov cx, 2
        mov dx, crlf
        int 21h
        ret

crlf    db 13, 10
pattern:                                ; the copied pattern (up to 127 bytes)
