; idle.asm - IDLE.COM: counts the idle interrupts DOS raises.
;
;   IDLE      installs: an INT 28h handler that counts and chains to the
;             handler from before, then stays resident with exactly 12h
;             paragraphs (the prefix and the first 20h bytes of the program:
;             the handler and its counter)
;   IDLE P    ends with the resident copy's count as its exit code
;   IDLE R    reads a line with INT 21h AH=0Ah, writes it back, and ends
;             with the number of idle interrupts raised while it waited
;
; Memory map (a COM file, offsets in the one segment):
;   100h  jump to the start-up   103h  count (word)   105h  old vector
;   109h  the handler            ...   start-up code, transient
; The resident copy ends at 120h; the handler must stay below it.

        org 100h
        cpu 386

        jmp short start
        nop
count   dw 0
old28   dd 0

; ---------------------------------------------------------------------------
; idle28 - INT 28h: one more, then the previous handler.
; Destroys:  nothing
; ---------------------------------------------------------------------------
idle28:
        inc word [cs:count]
        pushf                           ; as an interrupt would enter it
        call far [cs:old28]
        iret
resident_end:

        times -((resident_end - $$) > 20h) db 0    ; an error if the handler outgrew what stays

start:
        mov si, 81h
.skip:  lodsb
        cmp al, ' '
        je .skip
        and al, 0DFh                    ; upper case
        cmp al, 'P'
        je probe
        cmp al, 'R'
        je read_line

        mov ax, 3528h
        int 21h
        mov [old28], bx
        mov [old28 + 2], es
        mov ax, 2528h
        mov dx, idle28
        int 21h
        mov ax, 3100h
        mov dx, 12h
        int 21h

; probe: AL = the resident copy's count (the vector leads to it).
probe:
        call resident_count
        mov ah, 4Ch
        int 21h

read_line:
        call resident_count
        mov [before], ax
        mov byte [line], 20
        mov dx, line
        mov ah, 0Ah
        int 21h
        mov dl, 10
        mov ah, 02h
        int 21h
        movzx bx, byte [line + 1]
        mov byte [line + 2 + bx], '$'
        mov dx, line + 2
        mov ah, 09h
        int 21h
        call resident_count
        sub ax, [before]
        mov ah, 4Ch
        int 21h

; ---------------------------------------------------------------------------
; resident_count - the count of the copy INT 28h leads to.
; Returns:   AX = its count
; Destroys:  BX, ES
; ---------------------------------------------------------------------------
resident_count:
        mov ax, 3528h
        int 21h
        mov ax, [es:count]
        push cs
        pop es
        ret

before  dw 0
line    times 24 db 0
