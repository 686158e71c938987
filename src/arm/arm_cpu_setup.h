// The ARM service's reading of the processor and the executable: the architecture class of a
// processor number and the ELF header word that tells EABI and BE8 images apart.
//
// The architecture class (0-14) orders the ARM architectures by what the service relies on: 7 and
// 9 are the M profile, 4 and above return to Thumb code through bit 0, 7 and above have IT state.
// Streams are the caller's; nothing here allocates.
#pragma once
#include <stdint.h>
#include <stdio.h>

// The architecture class of a processor number; 0 for numbers the table does not list.
uint32_t arm_arch_class(int32_t processor);
// The four bytes from bytes[0] on as a word, most significant first when bigEndian.
uint32_t arm_word_from_bytes(const uint8_t bytes[4], bool bigEndian);
// The 32-bit word at offset of an ELF file, in the byte order its EI_DATA byte names (2 big-endian,
// else little-endian). False when the bytes cannot be read.
bool arm_read_exec_word(FILE *file, long offset, uint32_t *word);
// The e_flags word of the 32-bit ELF file at path. False, *flags untouched, for a path that is null,
// not a regular file, unreadable, or not a 32-bit ELF file.
bool arm_read_exec_flags(const char *path, uint32_t *flags);

// e_flags bits: an EABI version of 4 or 5; code stored little-endian in a big-endian image.
constexpr uint32_t ARM_EF_EABI_4_OR_5 = 1u << 26;
constexpr uint32_t ARM_EF_BE8 = 1u << 23;
// Floating-point arguments and results travel in VFP registers.
constexpr uint32_t ARM_EF_ABI_FLOAT_HARD = 0x400;
