/* The 32-bit image of a DOS program: one flat block linked at 0, header
 * first (image.h), code, constants and data, then the bss, which is not in
 * the file (the stub zeroes it).
 *
 * The link writes an ELF, and objcopy -O binary turns exactly that file into
 * the flat binary the stub includes with incbin: ld drops unused sections
 * (--gc-sections) only when it writes ELF, and the build's checks and the
 * budgets read the ELF, so they see the very bytes that ship. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0;
  .header : { KEEP(*(.header)) }
  .text : {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .data : {
    *(.data .data.*)
    /* The file part ends on a paragraph, so the bss and everything the stub
       puts behind the image start on one too. */
    . = ALIGN(16);
  }
  __bss_start = .;
  .bss (NOLOAD) : {
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
  }
  __bss_size = SIZEOF(.bss);

  /* Kept so that their size can be checked: the DOS start-up runs no global
     constructors, so a program that needs one must fail to link, not run
     with an object left unbuilt. */
  .init_array : { KEEP(*(.init_array .init_array.* .ctors .ctors.*)) }
  .fini_array : { KEEP(*(.fini_array .fini_array.* .dtors .dtors.*)) }
  ASSERT(SIZEOF(.init_array) == 0, "the image has global constructors; the DOS start-up runs none")
  ASSERT(SIZEOF(.fini_array) == 0, "the image has global destructors; the DOS start-up runs none")
  ASSERT(__bss_start + __bss_size < 0xF000, "image and bss must leave room for the stack in one 64 KB segment")

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.gnu.*) }
}
