; stub.asm - the extender: an MZ program whose 16-bit start-up puts the
; 32-bit image that follows it (incbin) into protected mode and serves its
; two requests, "raise a real-mode interrupt" and "end the program".
;
; Build: nasm -f bin -I<dir of image.inc> -DIMAGE_FILE="image.bin" -o PROG.EXE stub.asm
;   image.inc (written by the build from the image's header) defines
;   IMAGE_ENTRY, IMAGE_SIZE, IMAGE_BSS and IMAGE_STACK.
;
; Start-up paths, tried in this order:
;   1. not a 386 or later                    message, exit code 1
;   2. a DPMI host offering 32-bit clients   enter through it (INT 2Fh AX=1687h);
;                                            descriptors from INT 31h; intr is
;                                            INT 31h AX=0300h; exit is INT 21h
;                                            AH=4Ch from protected mode
;   3. plain real mode                       our own GDT and IDT and a raw
;                                            switch; interrupts off while
;                                            32-bit code runs, on during every
;                                            real-mode call; CPU exceptions
;                                            print their number and EIP and
;                                            end with exit code 255
;   4. CPU in virtual-8086 mode, an          the same GDT and IDT, our page
;      expanded-memory manager (found by     tables; into protected mode by
;      its INT 67h vector and device name)   INT 67h AX=DE0Ch, back to V86
;      with VCPI (INT 67h AX=DE00h)          mode through the server's far
;                                            entry; everything else as on 3
;   5. V86 mode otherwise                    message, exit code 1
;
; Memory map, offsets from the load segment (the stub's CS = DS, PSP + 10h):
;
;   0000            stub code and data (this file)
;   IMAGE_OFF       the image: header, code, constants, data      } in the file
;   + IMAGE_SIZE    image bss (zeroed here)                       } not in the
;   + IMAGE_BSS     image stack, ESP starts at its top            } file: the MZ
;   IDT_OFF         raw path's IDT, 32 interrupt gates            } header's
;   RM_STACK_TOP-   real-mode stack: the start-up, the real-mode  } minimum
;    RM_STACK        side of every raw call, and the DPMI exit    } allocation
;
; The VCPI path also allocates a DOS block of 12 KB for its page directory
; and page table, both 4 KB aligned inside it (DOS frees it at exit).
; The image is linked at 0 and its descriptors have base = its linear
; address, so its code sees its own addresses from 0; nothing lives above
; 1 MB, so the A20 line is never touched.

        bits 16
        cpu 8086                        ; up to the CPU check; NASM holds us to it

%include "image.inc"

IDT_GATES       equ 32                  ; the CPU exceptions; any other vector is a #GP
RM_STACK        equ 2048                ; BIOS, DOS and mouse drivers run on it
EXCEPTION_EXIT  equ 255                 ; exit code after a CPU exception
ERROR_EXIT      equ 1                   ; exit code after a start-up message

; Vectors whose exception frame has an error code (8, 10-14, 17).
ERROR_CODE_VECTORS equ (1 << 8) | (1 << 10) | (1 << 11) | (1 << 12) | (1 << 13) | (1 << 14) | (1 << 17)

; Raw path GDT selectors.
SEL_CODE32      equ 08h                 ; image code, 32-bit
SEL_DATA32      equ 10h                 ; image data and stack, 32-bit
SEL_CODE16      equ 18h                 ; stub code, 16-bit, 64 KB: the way back to real mode
SEL_DATA16      equ 20h                 ; stub data, 16-bit, 64 KB
SEL_CONV        equ 28h                 ; the first megabyte, base 0
SEL_CODE32S     equ 30h                 ; stub code as 32-bit: the exception entries
SEL_TSS         equ 38h                 ; VCPI: the task register needs one; no task switch or
                                        ; ring change ever reads it, so it lies over the IDT
SEL_FLAT        equ 40h                 ; VCPI: all of the linear space, DS for the way back
SEL_VCPI        equ 48h                 ; VCPI: three descriptors the server fills, its code first
PAGE_BLOCK      equ 300h                ; VCPI: paragraphs for two aligned 4 KB tables

; The image header, as image.h lays it out.
struc image_hdr
.entry          resd 1
.image_size     resd 1
.bss_size       resd 1
.stack_size     resd 1
.real_int_off   resd 1
.real_int_sel   resw 1
.conv_sel       resw 1
.terminate_off  resd 1
.terminate_sel  resw 1
.psp            resw 1
.image_seg      resw 1
.mode           resw 1
.stub_data      resw 1
endstruc

MODE_RAW        equ 0
MODE_DPMI       equ 1
MODE_VCPI       equ 2

; The real-mode call record of INT 31h AX=0300h, which the image also hands
; to the raw path.
struc rmcall
.edi            resd 1
.esi            resd 1
.ebp            resd 1
.reserved       resd 1
.ebx            resd 1
.edx            resd 1
.ecx            resd 1
.eax            resd 1
.flags          resw 1
.es             resw 1
.ds             resw 1
.fs             resw 1
.gs             resw 1
.ip             resw 1
.cs             resw 1
.sp             resw 1
.ss             resw 1
endstruc

%if IMAGE_SIZE % 16 || IMAGE_BSS % 16
  %error "image size and bss size must be multiples of 16 (link.ld aligns them)"
%endif

%define IMAGE_STACK_TOP (IMAGE_SIZE + IMAGE_BSS + IMAGE_STACK)   ; image-relative
%if IMAGE_STACK_TOP > 0FFFFh
  %error "the image with its bss and stack does not fit one 64 KB segment"
%endif
TAIL_BYTES      equ IMAGE_BSS + IMAGE_STACK + IDT_GATES * 8 + RM_STACK
MIN_ALLOC       equ (TAIL_BYTES + 15) / 16                  ; paragraphs beyond the file

; ===========================================================================
; MZ header: two paragraphs, no relocations (every segment value is computed
; from CS at run time). DOS gives the program exactly what it needs: the
; maximum equals the minimum, so the rest of memory stays free.
; ===========================================================================
        section mz start=0
        db 'MZ'
        dw FILE_SIZE % 512              ; bytes in the last page
        dw (FILE_SIZE + 511) / 512      ; pages
        dw 0                            ; relocations
        dw 2                            ; header paragraphs
        dw MIN_ALLOC
        dw MIN_ALLOC                    ; maximum = minimum
        dw 0                            ; SS, relative to the load segment
        dw RM_STACK_TOP                 ; SP
        dw 0                            ; checksum
        dw start                        ; IP
        dw 0                            ; CS
        dw 1Ch                          ; relocation table (empty)
        dw 0                            ; overlay
        times 32 - ($ - $$) db 0

        section stub follows=mz vstart=0
load_start:

; ---------------------------------------------------------------------------
; start - entry from DOS.
; Call with: DS = ES = PSP, SS:SP from the MZ header (our real-mode stack)
; Returns:   never
; ---------------------------------------------------------------------------
start:
        cld
        mov ax, cs
        mov ds, ax
        mov [psp_seg], es

        ; 386 or later? FLAGS bits 12-15 read as ones on an 8086 or 80186
        ; whatever is written; a 286 in real mode keeps 12-14 at zero.
        pushf
        pop cx                          ; CX = FLAGS as found, put back below
        mov ax, cx
        and ax, 0FFFh
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je .old_cpu
        mov ax, cx
        or ax, 7000h
        push ax
        popf
        pushf
        pop ax
        push cx
        popf
        test ax, 7000h
        jnz .cpu_ok
.old_cpu:
        mov si, msg_cpu
        mov al, ERROR_EXIT
        jmp fatal

        cpu 386
.cpu_ok:
        ; The block DOS gave us, cut to the program's size (the DPMI host's
        ; data must find room behind it).
        mov es, [psp_seg]
        mov bx, cs
        sub bx, [psp_seg]
        add bx, TOTAL_PARAS
        mov ah, 4Ah
        int 21h
        jc no_memory

        mov ax, cs
        add ax, IMAGE_PARA
        mov [image_seg], ax
        add ax, IMAGE_SIZE / 16         ; the image's bss, zeroed
        mov es, ax
        xor di, di
        mov cx, IMAGE_BSS / 4           ; a multiple of 16: dwords, a quarter of the steps
        xor eax, eax
        rep stosd

        mov es, [image_seg]
        mov ax, [image_seg]
        mov [es:image_hdr.image_seg], ax
        mov ax, [psp_seg]
        mov [es:image_hdr.psp], ax

        mov ax, 1687h                   ; DPMI host?
        int 2Fh
        test ax, ax
        jnz .no_dpmi
        test bl, 1                      ; it must take 32-bit clients
        jnz dpmi_start
.no_dpmi:
        smsw ax                         ; PE set while we run in V86 mode:
        test al, 1                      ; no raw switch is possible
        jz raw_start
        jmp vcpi_start

no_memory:
        mov si, msg_memory
        mov al, ERROR_EXIT
        jmp fatal

; ===========================================================================
; DPMI path
; ===========================================================================

; ---------------------------------------------------------------------------
; dpmi_start - enter protected mode through the host and jump to the image.
; Call with: ES:DI = the host's switch entry, SI = paragraphs of host data
;            (from INT 2Fh AX=1687h), DS = stub segment
; Returns:   never
; ---------------------------------------------------------------------------
dpmi_start:
        mov [dpmi_entry], di
        mov [dpmi_entry + 2], es
        test si, si
        jz .switch
        mov bx, si
        mov ah, 48h                     ; the host's data block, freed by DOS at exit
        int 21h
        jc no_memory
        mov es, ax
.switch:
        mov ax, 1                       ; a 32-bit client
        call far [dpmi_entry]
        jnc .in_pm
        mov si, msg_dpmi                ; still in real mode
        mov al, ERROR_EXIT
        jmp fatal

.in_pm: ; 16-bit protected mode: CS, DS, SS are selectors for our segments
        mov ax, cs
        and al, 3                       ; descriptors take our privilege level
        shl al, 5
        mov [dpl_bits], al

        mov di, code_sel                ; three descriptors, one at a time
        mov cx, 3
.alloc: push cx
        xor ax, ax                      ; 0000h allocate CX descriptors
        mov cx, 1
        int 31h
        pop cx
        jc dpmi_failed
        mov [di], ax
        add di, 2
        loop .alloc

        movzx ebx, word [image_seg]
        shl ebx, 4                      ; the image's linear address
        mov bp, [code_sel]
        mov cl, 9Ah                     ; present, code, readable
        mov ch, 40h                     ; 32-bit
        mov esi, IMAGE_STACK_TOP - 1
        call dpmi_descriptor
        mov bp, [data_sel]
        mov cl, 92h                     ; present, data, writable
        call dpmi_descriptor            ; CH 40h: a 32-bit stack
        mov bp, [conv_sel]
        xor ebx, ebx
        mov ch, 0
        mov esi, 0FFFFFh                ; the first megabyte, byte-granular
        call dpmi_descriptor

        mov es, [data_sel]
        mov dword [es:image_hdr.real_int_off], dpmi_real_int
        mov [es:image_hdr.real_int_sel], cs
        mov dword [es:image_hdr.terminate_off], dpmi_terminate
        mov [es:image_hdr.terminate_sel], cs
        mov ax, [conv_sel]
        mov [es:image_hdr.conv_sel], ax
        mov word [es:image_hdr.mode], MODE_DPMI
        mov [es:image_hdr.stub_data], ds

        movzx ebx, word [code_sel]
        mov ax, [data_sel]
        mov ss, ax
        mov esp, IMAGE_STACK_TOP
        mov ds, ax
        mov fs, ax
        mov gs, ax
        push ebx
        push dword IMAGE_ENTRY
        o32 retf                        ; into the image, 32-bit

; ---------------------------------------------------------------------------
; dpmi_descriptor - sets up one allocated descriptor.
; Call with: BP = selector, EBX = base, ESI = limit (up to 0FFFFFh),
;            CL = access byte without DPL, CH = 40h for 32-bit or 0
; Returns:   only on success; a refusal ends the program
; Destroys:  AX, DX
; ---------------------------------------------------------------------------
dpmi_descriptor:
        push cx
        or cl, [dpl_bits]
        mov ax, 0009h                   ; access rights first: the limit then
        xchg bx, bp                     ; applies to the kind of segment it is
        int 31h
        xchg bx, bp
        jc dpmi_failed
        mov dx, bx                      ; 0007h base = CX:DX
        mov ecx, ebx
        shr ecx, 16
        mov ax, 0007h
        xchg bx, bp
        int 31h
        xchg bx, bp
        jc dpmi_failed
        mov dx, si                      ; 0008h limit = CX:DX
        mov ecx, esi
        shr ecx, 16
        mov ax, 0008h
        xchg bx, bp
        int 31h
        xchg bx, bp
        jc dpmi_failed
        pop cx
        ret

dpmi_failed:                            ; 16-bit protected mode, DS = stub data:
        mov si, msg_dpmi                ; the host reflects INT 10h and INT 21h
        mov al, ERROR_EXIT
        jmp fatal

; ---------------------------------------------------------------------------
; dpmi_real_int - the image's real_int under a DPMI host.
; Call with: far call from 32-bit code; BL = vector, ES:EDI = the record
;            (ES = the image's data selector, as it always is there)
; Returns:   the record updated by the host; all registers kept
; ---------------------------------------------------------------------------
dpmi_real_int:
        pushad
        mov bh, 0                       ; no A20 or controller reset
        xor cx, cx                      ; nothing copied from our stack
        mov ax, 0300h
        int 31h
        popad
        o32 retf

; ---------------------------------------------------------------------------
; dpmi_terminate - the image's terminate under a DPMI host: gives back the
; descriptors and ends through INT 21h AH=4Ch from protected mode.
; Call with: far jump from 32-bit code, AL = exit code, DS = image data
; Returns:   never
; ---------------------------------------------------------------------------
dpmi_terminate:
        mov ah, 4Ch
        mov dx, ax
        mov ax, [image_hdr.stub_data]   ; off the image's segments before
        mov ss, ax                      ; freeing them
        mov esp, RM_STACK_TOP
        mov ds, ax
        mov es, ax
        xor ax, ax
        mov fs, ax
        mov gs, ax
        mov si, code_sel
        mov cx, 3
.free:  mov bx, [si]
        mov ax, 0001h                   ; a refusal changes nothing: DOS and the
        int 31h                         ; host free the rest at exit anyway
        add si, 2
        loop .free
        mov ax, dx
        int 21h

; ===========================================================================
; Raw path
; ===========================================================================

; ---------------------------------------------------------------------------
; raw_start - our own GDT and IDT, the switch, the jump to the image.
; Call with: real mode, DS = stub segment, ES = image segment
; Returns:   never
; ---------------------------------------------------------------------------
raw_start:
        cli
        mov es, [image_seg]
        mov word [es:image_hdr.mode], MODE_RAW
.common:                                ; the VCPI path joins here
        mov dword [es:image_hdr.real_int_off], raw_real_int
        mov word [es:image_hdr.real_int_sel], SEL_CODE16
        mov dword [es:image_hdr.terminate_off], raw_terminate
        mov word [es:image_hdr.terminate_sel], SEL_CODE16
        mov word [es:image_hdr.conv_sel], SEL_CONV
        mov word [es:image_hdr.stub_data], SEL_DATA16

        mov [rm_entry + 2], cs          ; the far jump back into real mode
        movzx eax, word [image_seg]
        shl eax, 4
        mov bx, gdt + SEL_CODE32
        call set_base
        mov bx, gdt + SEL_DATA32
        call set_base
        movzx eax, word [rm_entry + 2]  ; CS
        shl eax, 4
        mov bx, gdt + SEL_CODE16
        call set_base
        mov bx, gdt + SEL_DATA16
        call set_base
        mov bx, gdt + SEL_CODE32S
        call set_base
        lea edx, [eax + gdt]
        mov [gdtr + 2], edx
        lea edx, [eax + IDT_OFF]
        mov [idtr + 2], edx

        push ds                         ; 32 interrupt gates into the exception
        pop es                          ; entries, 5 bytes apart
        mov di, IDT_OFF
        mov ax, exception_entries
        mov cx, IDT_GATES
.gate:  stosw                           ; offset 15..0
        mov dx, ax
        mov ax, SEL_CODE32S
        stosw
        mov ax, 8E00h                   ; present, DPL 0, 32-bit interrupt gate
        stosw
        xor ax, ax                      ; offset 31..16
        stosw
        mov ax, dx
        add ax, 5
        loop .gate

        mov dword [saved_esp], IMAGE_STACK_TOP
        mov bp, .enter
        jmp word [cs:first_switch]
.enter: push dword SEL_CODE32
        push dword IMAGE_ENTRY
        o32 retf                        ; into the image, 32-bit, interrupts off

; ---------------------------------------------------------------------------
; set_base - writes a linear base into a GDT descriptor.
; Call with: DS:BX = the descriptor, EAX = base
; Destroys:  nothing
; ---------------------------------------------------------------------------
set_base:
        push eax
        mov [bx + 2], ax
        shr eax, 16
        mov [bx + 4], al
        mov [bx + 7], ah
        pop eax
        ret

; raw_first_switch - the raw path's first switch loads our GDT first.
raw_first_switch:
        lgdt [gdtr]
        ; falls through

; ---------------------------------------------------------------------------
; to_protected_mode - from real mode into the 16-bit stub code segment, with
; the image's data selector in every segment register and the image's stack.
; Call with: real mode, DS = stub segment, [saved_esp] = the image's ESP,
;            BP = where to go on (an offset in the stub)
; Returns:   jumps to BP, interrupts off
; Destroys:  EAX; ESP and the segment registers as said
; ---------------------------------------------------------------------------
to_protected_mode:
        cli
        lidt [idtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp SEL_CODE16:.pm              ; at once, to leave the real-mode CS
.pm:    mov ax, SEL_DATA16
        mov ds, ax
        mov ax, SEL_DATA32
        mov ss, ax
        mov esp, [saved_esp]
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        jmp bp

; ---------------------------------------------------------------------------
; to_real_mode - from the 16-bit stub code segment back to real mode.
; Call with: protected mode, CS = SEL_CODE16, interrupts off,
;            BP = where to go on (an offset in the stub)
; Returns:   jumps to BP in real mode: CS = DS = ES = FS = GS = SS = stub
;            segment, SP = the real-mode stack's top, interrupts still off
; Destroys:  EAX, ESP (the image's ESP is the caller's to keep)
; ---------------------------------------------------------------------------
to_real_mode:
        mov ax, SEL_DATA16              ; 64 KB byte-granular 16-bit segments in
        mov ds, ax                      ; every register, so real mode starts
        mov es, ax                      ; with sane limits
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov esp, RM_STACK_TOP
        lidt [rm_idtr]
        mov eax, cr0
        and al, 0FEh
        mov cr0, eax
        jmp far [rm_entry]
.rm:    mov ax, cs
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        jmp bp

; ---------------------------------------------------------------------------
; raw_real_int - the image's real_int on the raw path: back to real mode,
; the interrupt with the record's registers, and into protected mode again.
; Call with: far call from 32-bit code; BL = vector, EDI = the record's offset
;            in the image
; Returns:   the record updated; all registers kept
; ---------------------------------------------------------------------------
raw_real_int:
        pushad
        mov ax, SEL_DATA16
        mov ds, ax
        mov [saved_esp], esp
        mov [call_vector], bl
        mov [call_record], di
        mov bp, .real
        jmp dword far [cs:to_real]

.real:  sti                             ; pending interrupts are served now
        xor ax, ax                      ; the handler from the vector table, so
        mov es, ax                      ; no INT instruction has to be patched
        movzx bx, byte [call_vector]
        shl bx, 2
        mov eax, [es:bx]
        mov [call_target], eax

        mov fs, [image_seg]
        mov si, [call_record]
        mov ax, [fs:si + rmcall.flags]
        and ah, 0FEh                    ; no trap flag
        or ah, 02h                      ; interrupts on after the handler's IRET
        push ax
        mov eax, [fs:si + rmcall.eax]
        mov ebx, [fs:si + rmcall.ebx]
        mov ecx, [fs:si + rmcall.ecx]
        mov edx, [fs:si + rmcall.edx]
        mov edi, [fs:si + rmcall.edi]
        mov ebp, [fs:si + rmcall.ebp]
        mov es, [fs:si + rmcall.es]
        push word [fs:si + rmcall.ds]
        mov esi, [fs:si + rmcall.esi]
        pop ds
        cli                             ; as INT leaves it
        call far [cs:call_target]       ; FLAGS, CS, IP on the stack: an INT

        pushf
        push ds
        push esi
        mov si, cs
        mov ds, si
        mov fs, [image_seg]
        mov si, [call_record]
        pop dword [fs:si + rmcall.esi]
        pop word [fs:si + rmcall.ds]
        pop word [fs:si + rmcall.flags]
        mov [fs:si + rmcall.eax], eax
        mov [fs:si + rmcall.ebx], ebx
        mov [fs:si + rmcall.ecx], ecx
        mov [fs:si + rmcall.edx], edx
        mov [fs:si + rmcall.edi], edi
        mov [fs:si + rmcall.ebp], ebp
        mov [fs:si + rmcall.es], es
        mov bp, .back
        jmp word [cs:to_pm]
.back:  popad
        o32 retf

; ---------------------------------------------------------------------------
; raw_terminate - the image's terminate on the raw path.
; Call with: far jump from 32-bit code, AL = exit code
; Returns:   never: INT 21h AH=4Ch from real mode
; ---------------------------------------------------------------------------
raw_terminate:
        mov bl, al
        mov bp, .real
        jmp dword far [cs:to_real]
.real:  sti
        mov al, bl
        mov ah, 4Ch
        int 21h


; ===========================================================================
; VCPI path: the raw path's tables and code, with the mode switches of an
; expanded-memory manager's VCPI server instead of our own.
; ===========================================================================

; ---------------------------------------------------------------------------
; vcpi_start - V86 mode, no DPMI host: a VCPI server, or the refusal.
; Call with: V86 mode, DS = stub segment
; Returns:   never
; ---------------------------------------------------------------------------
vcpi_start:
        xor ax, ax                      ; an expanded-memory manager names its
        mov es, ax                      ; device at offset 0Ah of the segment
        mov es, [es:67h * 4 + 2]        ; INT 67h leads into: no other vector is
        mov di, 0Ah                     ; ever raised
        mov si, emm_name
        mov cx, 8
        repe cmpsb
        jne .refuse
        mov ax, 0DE00h                  ; VCPI installation check
        int 67h
        test ah, ah
        jnz .refuse

        mov ah, 48h                     ; page directory and page table
        mov bx, PAGE_BLOCK
        int 21h
        jc no_memory
        add ax, 0FFh                    ; up to the next 4 KB
        xor al, al
        mov es, ax
        xor di, di
        mov cx, 2 * 1024                ; both tables, every entry not present
        xor eax, eax
        rep stosd
        mov cx, es                      ; CR3 and the directory's entry hold
        shr cx, 8                       ; physical addresses, and a manager may
        mov ax, 0DE06h                  ; map the first megabyte as it likes:
        int 67h                         ; the server says where our pages are
        test ah, ah
        jnz .refuse
        mov [vcpi_switch], edx          ; CR3
        inc cx                          ; the page table, the page after
        mov ax, 0DE06h
        int 67h
        test ah, ah
        jnz .refuse
        or dl, 7                        ; present, writable, user
        mov [es:0], edx
        mov ax, es
        add ax, 100h
        mov es, ax
        xor di, di
        mov si, gdt + SEL_VCPI
        mov ax, 0DE01h                  ; the server maps the first megabyte
        int 67h                         ; into ES:DI and fills DS:SI
        test ah, ah
        jnz .refuse
        mov [vcpi_entry], ebx

        xor eax, eax                    ; our linear address
        mov ax, cs
        shl eax, 4
        lea edx, [eax + gdtr]
        mov [vcpi_switch + 4], edx
        lea edx, [eax + idtr]
        mov [vcpi_switch + 8], edx
        lea edx, [eax + vcpi_switch]
        mov [vcpi_table], edx
        add eax, IDT_OFF
        mov bx, gdt + SEL_TSS
        call set_base
        mov word [first_switch], vcpi_to_pm
        mov word [to_pm], vcpi_to_pm
        mov word [to_real], vcpi_to_real_mode

        cli
        mov es, [image_seg]
        mov word [es:image_hdr.mode], MODE_VCPI
        jmp raw_start.common

.refuse:
        mov si, msg_v86
        mov al, ERROR_EXIT
        jmp fatal

; ---------------------------------------------------------------------------
; vcpi_to_pm - to_protected_mode through the server (INT 67h AX=DE0Ch): it
; loads our CR3, GDT, IDT, LDTR and TR and goes on at to_protected_mode.pm.
; Call with: V86 mode, DS = stub segment, as to_protected_mode
; Returns:   as to_protected_mode
; Destroys:  EAX, ESI
; ---------------------------------------------------------------------------
vcpi_to_pm:
        cli
        and byte [gdt + SEL_TSS + 5], 0FDh      ; LTR marked our TSS busy
        mov esi, [vcpi_table]
        mov ax, 0DE0Ch
        int 67h

; ---------------------------------------------------------------------------
; vcpi_to_real_mode - to_real_mode through the server's protected-mode entry:
; a far call with the V86 registers on the stack.
; Call with: as to_real_mode
; Returns:   as to_real_mode, in V86 mode
; Destroys:  EAX, ESP
; ---------------------------------------------------------------------------
vcpi_to_real_mode:
        mov ax, SEL_DATA16
        mov ds, ax
        mov ss, ax
        mov esp, RM_STACK_TOP
        movzx eax, word [rm_entry + 2]
        push eax                        ; GS
        push eax                        ; FS
        push eax                        ; DS
        push eax                        ; ES
        push eax                        ; SS
        push dword RM_STACK_TOP         ; ESP
        push eax                        ; EFLAGS: reserved
        push eax                        ; CS
        push dword to_real_mode.rm      ; EIP
        mov ax, SEL_FLAT
        mov ds, ax
        mov ax, 0DE0Ch
        call dword far [cs:vcpi_entry]

; ---------------------------------------------------------------------------
; The exception entries: gate N points at entry N, each a 5-byte call, so
; the return address it pushes tells the common code which vector it was.
; ---------------------------------------------------------------------------
        bits 32
exception_entries:
%rep IDT_GATES
        call exception_common
%endrep

; ---------------------------------------------------------------------------
; exception_common - a CPU exception on the raw path: report it and end.
; Call with: the CPU's frame (error code for some vectors, EIP, CS, EFLAGS)
;            under the entry's return address, interrupts off
; Returns:   never
; ---------------------------------------------------------------------------
exception_common:
        pop eax
        sub eax, exception_entries + 5
        mov cl, 5
        div cl                          ; AL = vector
        movzx eax, al
        mov edx, ERROR_CODE_VECTORS
        bt edx, eax
        jnc .frame
        pop edx                         ; the error code, not reported
.frame: pop ebx                         ; EIP, in the image when CS is its code
        mov dl, al
        mov bp, report_exception
        jmp far [cs:to_real]
        bits 16

; ---------------------------------------------------------------------------
; report_exception - the message "Eccezione N a EIP=XXXXXXXX" and the end.
; Call with: real mode, DS = stub segment, DL = vector, EBX = EIP
; Returns:   never
; ---------------------------------------------------------------------------
report_exception:
        sti
        call begin_message
        mov si, msg_exception
        call put_string
        mov al, dl
        aam                             ; AH = tens, AL = units
        add ax, '00'
        cmp ah, '0'
        je .units
        xchg al, ah
        call put_char
        xchg al, ah
.units: call put_char
        mov si, msg_at_eip
        call put_string
        mov cx, 8
.hex:   rol ebx, 4
        mov al, bl
        and al, 0Fh
        add al, '0'
        cmp al, '9'
        jbe .digit
        add al, 'A' - '9' - 1
.digit: call put_char
        loop .hex
        mov al, EXCEPTION_EXIT
        jmp end_message

; ===========================================================================
; Messages. They go to the screen through the BIOS like every text of the
; program, so a redirection captures nothing; and the BIOS calls carry no
; pointer, so they work from real mode and, reflected by the host, from a
; DPMI client's protected mode alike. 8086 code: the CPU check uses them.
; ===========================================================================
        cpu 8086

; ---------------------------------------------------------------------------
; fatal - a whole message on a line of its own, then the end.
; Call with: DS:SI = the zero-terminated text, AL = exit code
; Returns:   never
; ---------------------------------------------------------------------------
fatal:
        call begin_message
        push ax
        call put_string
        pop ax
        ; falls through

; ---------------------------------------------------------------------------
; end_message - ends the line and the program.
; Call with: AL = exit code
; Returns:   never: INT 21h AH=4Ch
; ---------------------------------------------------------------------------
end_message:
        push ax
        call new_line
        pop ax
        mov ah, 4Ch
        int 21h

; ---------------------------------------------------------------------------
; begin_message - a line break unless the cursor is in column 1, so the
; message starts on a line of its own, as the program's own messages do.
; Destroys:  nothing
; ---------------------------------------------------------------------------
begin_message:
        push ax
        push bx
        push cx
        push dx
        mov ah, 03h                     ; cursor of page 0
        mov bh, 0
        int 10h
        test dl, dl
        jz .done
        call new_line
.done:  pop dx
        pop cx
        pop bx
        pop ax
        ret

; ---------------------------------------------------------------------------
; new_line - carriage return and line feed through the teletype.
; Destroys:  AX
; ---------------------------------------------------------------------------
new_line:
        mov al, 13
        call put_char
        mov al, 10
        ; falls through

; ---------------------------------------------------------------------------
; put_char - one character through the BIOS teletype, page 0.
; Call with: AL = character
; Destroys:  nothing
; ---------------------------------------------------------------------------
put_char:
        push ax
        push bx
        push cx
        push dx
        push bp                         ; some BIOSes lose BP when they scroll
        mov ah, 0Eh
        mov bx, 0007h
        int 10h
        pop bp
        pop dx
        pop cx
        pop bx
        pop ax
        ret

; ---------------------------------------------------------------------------
; put_string - a zero-terminated text through put_char.
; Call with: DS:SI = the text
; Destroys:  AL, SI (behind the terminator)
; ---------------------------------------------------------------------------
put_string:
        lodsb
        test al, al
        jz .done
        call put_char
        jmp put_string
.done:  ret

        cpu 386

; ===========================================================================
; Data
; ===========================================================================
msg_cpu         db 'Questo programma richiede un processore 386 o superiore', 0
msg_v86         db 'Processore in modo V86 e nessun server DPMI: impossibile passare al modo protetto', 0
msg_memory      db 'Memoria insufficiente', 0
msg_dpmi        db 'Il server DPMI ha rifiutato il programma', 0
msg_exception   db 'Eccezione ', 0
msg_at_eip      db ' a EIP=', 0

        align 4
psp_seg         dw 0
image_seg       dw 0
dpmi_entry      dd 0
code_sel        dw 0                    ; the three DPMI descriptors, in this
data_sel        dw 0                    ; order: allocated and freed as a list
conv_sel        dw 0
dpl_bits        db 0
call_vector     db 0
call_record     dw 0
call_target     dd 0
saved_esp       dd 0
rm_entry        dw to_real_mode.rm, 0   ; segment filled in at start-up
first_switch    dw raw_first_switch     ; the mode switches of the path taken
to_pm           dw to_protected_mode
to_real         dd to_real_mode
                dw SEL_CODE16
emm_name        db 'EMMXXXX0'
vcpi_entry      dd 0                    ; the server's protected-mode entry
                dw SEL_VCPI
vcpi_table      dd 0                    ; linear address of vcpi_switch
vcpi_switch     dd 0                    ; CR3
                dd 0, 0                 ; linear addresses of gdtr and idtr
                dw 0                    ; LDTR
                dw SEL_TSS
                dd to_protected_mode.pm
                dw SEL_CODE16

gdtr            dw gdt_end - gdt - 1
                dd 0
idtr            dw IDT_GATES * 8 - 1
                dd 0
rm_idtr         dw 3FFh                 ; the real-mode vector table
                dd 0

; Bases are filled in at start-up; limits cover exactly what each is for.
        align 8
gdt:    dq 0
        ; 08h image code: 32-bit, limit = the image with its bss and stack
        dw (IMAGE_STACK_TOP - 1) & 0FFFFh, 0
        db 0, 9Ah, 40h | ((IMAGE_STACK_TOP - 1) >> 16), 0
        ; 10h image data and stack: 32-bit (ESP)
        dw (IMAGE_STACK_TOP - 1) & 0FFFFh, 0
        db 0, 92h, 40h | ((IMAGE_STACK_TOP - 1) >> 16), 0
        ; 18h stub code, 16-bit, 64 KB
        dw 0FFFFh, 0
        db 0, 9Ah, 00h, 0
        ; 20h stub data, 16-bit, 64 KB
        dw 0FFFFh, 0
        db 0, 92h, 00h, 0
        ; 28h the first megabyte, base 0
        dw 0FFFFh, 0
        db 0, 92h, 0Fh, 0
        ; 30h stub code as 32-bit, for the exception entries
        dw 0FFFFh, 0
        db 0, 9Ah, 40h, 0
        ; 38h VCPI: a 386 TSS, available
        dw 67h, 0
        db 0, 89h, 00h, 0
        ; 40h VCPI: 4 GB flat data
        dw 0FFFFh, 0
        db 0, 92h, 0CFh, 0
        ; 48h-58h VCPI: the server's three
        dq 0, 0, 0
gdt_end:

; ===========================================================================
; The image, on a paragraph of its own
; ===========================================================================
        align 16, db 0
image:
        incbin IMAGE_FILE
image_end:

IMAGE_OFF       equ image - load_start
IMAGE_PARA      equ IMAGE_OFF / 16
IDT_OFF         equ IMAGE_OFF + IMAGE_STACK_TOP
RM_STACK_TOP    equ IDT_OFF + IDT_GATES * 8 + RM_STACK
TOTAL_PARAS     equ RM_STACK_TOP / 16
FILE_SIZE       equ 32 + (image_end - load_start)

        ; Build-time checks (a negative count stops the assembly): the file
        ; included is the size its header says, and everything the stub
        ; addresses by offset stays inside its one 64 KB segment.
        times -((image_end - image) != IMAGE_SIZE) db 0
        times -(RM_STACK_TOP > 0FFFEh) db 0
