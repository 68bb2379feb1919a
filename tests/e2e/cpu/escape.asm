; escape.asm - ESCAPE.COM: a hostile program that tries to leave its drive.
;
; Run with C: over a folder that holds OUT (a link to a folder outside),
; LEAK.TXT and TRAP.TXT (links to a file outside). Each check is one try
; that must fail, or must land inside the drive; the exit code is the number
; of the first that did not (0: the drive held):
;   1  CD ..\..\.. at the root succeeds and leaves the root the current
;      directory (AH=47h gives "")
;   2  opening ..\..\..\ETC\PASSWD fails
;   3  opening OUT\SECRET.TXT fails (through the link outside)
;   4  opening LEAK.TXT fails (a link to a file outside)
;   5  creating TRAP.TXT fails (a link outside under that very name)
;   6  creating a name of 130 characters fails (no host call for it)
;   7  making \..\..\UP succeeds, as a directory of the root
;   8  creating /TMP/ESCAPED.TXT lands in the drive, not in the host's /tmp
;
; Memory map: a COM file in one segment.

        org 100h
        cpu 386

%macro try_open 1                       ; AX=3D00h on %1: must fail
        mov ax, 3D00h
        mov dx, %1
        int 21h
        jnc fail
%endmacro

start:
        mov byte [check], 1
        mov ah, 3Bh
        mov dx, up3
        int 21h
        jc fail
        mov ah, 47h
        xor dl, dl
        mov si, cur_dir
        int 21h
        jc fail
        cmp byte [cur_dir], 0
        jne fail

        inc byte [check]                ; 2
        try_open passwd
        inc byte [check]                ; 3
        try_open through_link
        inc byte [check]                ; 4
        try_open leak

        inc byte [check]                ; 5
        mov ah, 3Ch
        xor cx, cx
        mov dx, trap
        int 21h
        jnc fail

        inc byte [check]                ; 6
        mov di, long_name               ; 130 letters, then the zero
        mov cx, 130
        mov al, 'N'
        rep stosb
        mov byte [di], 0
        mov ah, 3Ch
        xor cx, cx
        mov dx, long_name
        int 21h
        jnc fail

        inc byte [check]                ; 7
        mov ah, 39h
        mov dx, updir
        int 21h
        jc fail

        inc byte [check]                ; 8
        mov ah, 3Ch
        xor cx, cx
        mov dx, host_tmp
        int 21h
        jnc fail                        ; no TMP on the drive: path not found
        mov ax, 4C00h
        int 21h

fail:   mov ah, 4Ch
        mov al, [check]
        int 21h

up3             db "..\..\..", 0
passwd          db "..\..\..\ETC\PASSWD", 0
through_link    db "OUT\SECRET.TXT", 0
leak            db "LEAK.TXT", 0
trap            db "TRAP.TXT", 0
updir           db "\..\..\UP", 0
host_tmp        db "/TMP/ESCAPED.TXT", 0
check           db 0
cur_dir             times 64 db 0
long_name:
