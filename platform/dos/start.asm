; start.asm - the first bytes of the 32-bit image: the header the stub reads
; and fills in (layout in image.h), and the 32-bit entry.
;
; Build: nasm -f elf32 -o start.o start.asm; the link script puts .header at
; offset 0 and .text.start right behind it.
;
; The stub jumps to `_start` with CS = the image's 32-bit code selector,
; DS = ES = FS = GS = SS = its data selector (both with the image's linear
; address as base), ESP at the top of the image's stack and the bss zeroed.

        bits 32
        cpu 386

IMAGE_STACK_SIZE equ 8192               ; ZEFO needs about 3 KB; room for the library's deeper callers

        extern image_main               ; seam.cpp: start-up, main routine, exit
        extern __bss_start, __bss_size  ; link.ld

; ---------------------------------------------------------------------------
; The header. Not code: its own section, so the x87 check (which reads every
; executable section) never disassembles it.
; ---------------------------------------------------------------------------
        section .header progbits alloc write noexec align=16
        global image_header
image_header:
        dd _start                       ; entry
        dd __bss_start                  ; image size: the bss begins where the file part ends
        dd __bss_size
        dd IMAGE_STACK_SIZE
        dd 0                            ; real_int offset   (the stub fills these in)
        dw 0                            ; real_int selector
        dw 0                            ; conventional-memory selector
        dd 0                            ; terminate offset
        dw 0                            ; terminate selector
        dw 0                            ; PSP segment
        dw 0                            ; image segment
        dw 0                            ; start mode
        dw 0                            ; stub data selector

; ---------------------------------------------------------------------------
; _start - the 32-bit entry.
; Call with: the state above; interrupts as the start mode leaves them (off
;            on the raw path, the host's business under DPMI)
; Returns:   never; image_main ends through the header's terminate
; ---------------------------------------------------------------------------
        section .text.start progbits alloc exec nowrite align=4
        global _start
_start:
        cld                             ; the compiler's string moves count on it
        call image_main
.stuck: jmp .stuck                      ; image_main does not return
