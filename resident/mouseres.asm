; MOUSERES.EXE - keeps the mouse cursor visible at the DOS prompt.
;
; Run once with a mouse driver present, it hooks the DOS idle interrupt 28h
; and stays resident; from then on every idle interrupt (DOS raises one while
; it waits for a key at the prompt) asks the driver to show the cursor and
; then passes the interrupt on to the handler that was there before, so the
; print spoolers, redirectors and pop-ups that live on 28h keep working.
; Without a driver it prints a message and ends. Exit code 0 either way.
; "Without a driver" includes an INT 33h vector of 0000:0000, which many
; BIOSes leave when no driver is loaded: raising it would jump into the
; vector table, so start-up reads the vector (not a driver call) before it
; raises the interrupt.
; Arguments are ignored; nothing is configured.
;
; Build: nasm -f bin -o MOUSERES.EXE mouseres.asm  (this file writes its own
; MZ header, so no linker is involved).
;
; File layout
;   0000  MZ header, 3 paragraphs: 1Ch bytes of fields, the two relocation
;         entries, zero padding to the paragraph
;   0030  load image (below), under 256 bytes
;
; Memory map after DOS loaded us (segments relative to the PSP; image
; offsets as this source assembles today, the listing has the exact ones)
;   PSP+00h:0000  program segment prefix, 100h bytes               -- stays
;   PSP+10h:0000  CODE  idle_handler (0000), old_idle_vector (000C) -- stays
;   PSP+10h:0010  CODE  start, the start-up code                    -- stays
;   PSP+15h:0000  DATA  message, its own paragraph (DATA_PARA)      -- stays
;   PSP+17h:0000  STACK 1 KB, not in the file (STACK_PARA, min-alloc) -- freed
;
; Staying resident keeps 20h paragraphs from the PSP: the prefix and the
; first 100h bytes of the load image. The handler and the saved vector sit at
; the very start of the image, and the whole image is shorter than 100h
; bytes anyway, so nothing the handler touches is given back to DOS.
;
; The idle handler runs on whatever stack DOS or a program had when 28h was
; raised and with interrupts off; it needs 8 bytes of that stack (AX and the
; INT 33h frame) plus what the driver itself takes, and keeps no state of its
; own except the vector it chains to.

        bits 16
        cpu 8086

; --- DOS and driver services -----------------------------------------------
%define DOS_INT          21h
%define DOS_PRINT        09h            ; AH: write "$"-ended string DS:DX
%define DOS_SET_VEC_28   2528h          ; AX: set INT 28h to DS:DX
%define DOS_GET_VEC_28   3528h          ; AX: INT 28h into ES:BX
%define DOS_KEEP_0       3100h          ; AX: stay resident, exit code 0
%define DOS_EXIT_0       4C00h          ; AX: end, exit code 0
%define MOUSE_INT        33h
%define MOUSE_VECTOR     MOUSE_INT * 4  ; its far pointer in the table at 0:0
%define MOUSE_RESET      0000h          ; INITMOUSE: AX 0 back = no driver
%define MOUSE_SHOW       0001h          ; SHOWMOUSE

%define KEEP_PARAGRAPHS  20h            ; PSP + the first 100h image bytes
%define STACK_BYTES      400h           ; the separate 1 KB stack segment
%define PSP_BYTES        100h
%define MZ_RELOCATIONS   2

; Far pointer as DOS hands out vectors (INT 21h AH=35h: ES:BX).
struc far_ptr
  .offset:  resw 1
  .segment: resw 1
endstruc

; ===========================================================================
; MZ header. Every field is computed from the image below; the relocation
; entries name the segment words inside the two start-up instructions that
; need the load segment.
; ===========================================================================
        section mzheader start=0

mz:     db 'MZ'
        dw file_bytes % 512                 ; bytes in the last 512-byte page
        dw (file_bytes + 511) / 512         ; pages in the file, last included
        dw MZ_RELOCATIONS
        dw header_bytes / 16                ; header size in paragraphs
        dw STACK_PARA - IMAGE_PARAS + STACK_BYTES / 16 ; min-alloc: the stack
        dw STACK_PARA - IMAGE_PARAS + STACK_BYTES / 16 ; max-alloc: no more
        dw STACK_PARA                       ; SS, relative to the load segment
        dw STACK_BYTES                      ; SP: top of the 1 KB stack
        dw 0                                ; checksum, unused by DOS
        dw start                            ; IP
        dw 0                                ; CS: CODE is the image's start
        dw relocations - mz                 ; offset of the relocation table
        dw 0                                ; overlay number: main program
relocations:
        dw reloc_data_seg, 0                ; data paragraph of the message
        dw reloc_code_seg, 0                ; code segment for set-vector
        align 16, db 0
header_bytes equ $ - mz

; ===========================================================================
; Load image. vstart=0: offsets are relative to the image's first byte, which
; is also where CS points (CS = load segment + 0).
; ===========================================================================
        section image follows=mzheader vstart=0

; ---------------------------------------------------------------------------
; idle_handler - INT 28h, resident.
; Call with: nothing (raised by DOS while it waits for a key)
; Returns:   nothing; the cursor is shown, the previous handler has run
; Destroys:  nothing: AX is put back before chaining, the flags the caller
;            sees come from its own INT frame, which the previous handler's
;            IRET restores
; ---------------------------------------------------------------------------
idle_handler:
        push ax                             ; the one register we use
        mov ax, MOUSE_SHOW
        int MOUSE_INT                       ; driver keeps BX, CX, DX for 1
        pop ax
        jmp far [cs:old_idle_vector]        ; CS is ours; DS is the caller's

old_idle_vector:                            ; written once by start-up
        istruc far_ptr
          at far_ptr.offset,  dw 0
          at far_ptr.segment, dw 0
        iend
resident_handler_end:

; ---------------------------------------------------------------------------
; start - entry from DOS.
; Call with: DS = ES = PSP, SS:SP = our 1 KB stack (from the MZ header)
; Returns:   never; ends through INT 21h AX=3100h (driver found, resident)
;            or AX=4C00h (no driver, after the message: a null INT 33h
;            vector, or a reset that gives AX = 0)
; Destroys:  everything; DOS owns the registers after the exit call
; ---------------------------------------------------------------------------
start:
reloc_data_seg equ $ + 1 - $$               ; the immediate word of this mov
        mov ax, DATA_PARA                   ; relocated: load segment + DATA
        mov ds, ax                          ; DS and ES at the message
        mov es, ax
        xor si, si                          ; SI: the reset's BX, CX, DX stay
        mov es, si                          ; ES at the vector table for now
        mov si, [es:MOUSE_VECTOR + far_ptr.offset]
        or si, [es:MOUSE_VECTOR + far_ptr.segment]
        mov es, ax
        jz .no_driver                       ; 0000:0000: no driver to raise
        mov ax, MOUSE_RESET
        int MOUSE_INT                       ; resets the driver every run
        test ax, ax                         ; any AX but 0 counts as present
        jz .no_driver

        mov ax, DOS_GET_VEC_28
        int DOS_INT                         ; ES:BX = the handler to chain to
reloc_code_seg equ $ + 1 - $$
        mov ax, 0                           ; relocated: load segment = CODE
        mov ds, ax                          ; DS:DX for set-vector, and lets
        mov [old_idle_vector + far_ptr.offset], bx   ; these two stores go
        mov [old_idle_vector + far_ptr.segment], es  ; without a CS: prefix
        mov dx, idle_handler                ; saved before the hook goes live
        mov ax, DOS_SET_VEC_28
        int DOS_INT
        mov dx, KEEP_PARAGRAPHS             ; environment block stays too
        mov ax, DOS_KEEP_0
        int DOS_INT

.no_driver:
        mov dx, message - data_start        ; DS is the message's paragraph
        mov ah, DOS_PRINT
        int DOS_INT
        mov ax, DOS_EXIT_0
        int DOS_INT

; ---------------------------------------------------------------------------
; DATA: its own paragraph, so the relocated segment word names exactly the
; paragraph that holds the message and the message sits at offset 0.
; ---------------------------------------------------------------------------
        align 16, db 0
data_start:
message:
        db 13, 10, "Gestore mouse assente.", 13, 10, "$"

        align 16, db 0                      ; the stack starts on a paragraph
image_end:

; --- Figures for the header, and the checks that keep them honest ----------
image_bytes  equ image_end - idle_handler
file_bytes   equ header_bytes + image_bytes
IMAGE_PARAS  equ image_bytes / 16           ; exact: image_end is aligned
DATA_PARA    equ (data_start - idle_handler) / 16
STACK_PARA   equ IMAGE_PARAS                ; right behind the image

; A failed check makes TIMES negative, which stops the build.
        times -(image_bytes >= 256) db 0    ; load image under 256 bytes
        times -(resident_handler_end - idle_handler > KEEP_PARAGRAPHS * 16 - PSP_BYTES) db 0
                                            ; handler in the kept 100h bytes
        times -(header_bytes != 30h) db 0   ; header is 3 paragraphs
