; memory.asm - MEMORY.COM: DOS memory blocks as a program sees them.
;
; Checks, in order; the exit code is the number of the first that fails
; (0: all passed):
;   1  AH=4Ah shrinks our own block to 1000h paragraphs
;   2  AH=48h for FFFFh paragraphs fails with AX=8 and BX = the largest block
;   3  AH=48h for exactly that much succeeds, and the block takes writes
;   4  then even 1 paragraph fails, with BX=0
;   5  AH=4Ah cannot grow the block past the end (AX=8, BX = its size)
;   6  AH=4Ah halves it, and a new block then lies behind it
;   7  AH=49h frees both; freeing a segment that is no block fails with AX=9
;
; Memory map: a COM file in one segment; the blocks lie above it.

        org 100h
        cpu 386

%macro expect_carry 1                   ; CF set and AX = %1, or fail
        jnc fail
        cmp ax, %1
        jne fail
%endmacro

start:
        mov byte [check], 1
        mov ah, 4Ah                     ; ES = our prefix
        mov bx, 1000h
        int 21h
        jc fail

        inc byte [check]                ; 2
        mov ah, 48h
        mov bx, 0FFFFh
        int 21h
        expect_carry 8
        mov [largest], bx

        inc byte [check]                ; 3
        mov ah, 48h
        mov bx, [largest]
        int 21h
        jc fail
        mov [block], ax
        mov es, ax
        mov byte [es:0], 5Ah
        cmp byte [es:0], 5Ah
        jne fail

        inc byte [check]                ; 4
        mov ah, 48h
        mov bx, 1
        int 21h
        expect_carry 8
        test bx, bx
        jnz fail

        inc byte [check]                ; 5
        mov es, [block]
        mov ah, 4Ah
        mov bx, [largest]
        inc bx
        int 21h
        expect_carry 8
        cmp bx, [largest]
        jne fail

        inc byte [check]                ; 6
        mov ah, 4Ah
        mov bx, [largest]
        shr bx, 1
        int 21h
        jc fail
        mov ah, 48h
        mov bx, 1
        int 21h
        jc fail
        mov [second], ax
        cmp ax, [block]
        jbe fail

        inc byte [check]                ; 7
        mov es, [second]
        mov ah, 49h
        int 21h
        jc fail
        mov es, [block]
        mov ah, 49h
        int 21h
        jc fail
        mov ax, [block]
        inc ax
        mov es, ax
        mov ah, 49h
        int 21h
        expect_carry 9

        mov ax, 4C00h
        int 21h
fail:
        mov ah, 4Ch
        mov al, [check]
        int 21h

check   db 0
largest dw 0
block   dw 0
second  dw 0
