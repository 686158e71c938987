/* mps2-an386 (Cortex-M4): code from 0, data and stacks in the SRAM at 0x20000000. */
MEMORY { ROM (rx) : ORIGIN = 0x00000000, LENGTH = 64K
         RAM (rw) : ORIGIN = 0x20000000, LENGTH = 64K }
SECTIONS {
  .vectors : { KEEP(*(.vectors)) } > ROM
  .text : { *(.text*) *(.rodata*) } > ROM
  .data : { *(.data*) } > RAM AT > ROM
  .bss (NOLOAD) : { *(.bss*) *(COMMON) } > RAM
  __stack_top = ORIGIN(RAM) + LENGTH(RAM);
}
