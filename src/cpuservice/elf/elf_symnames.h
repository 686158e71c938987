// Whole-file symbol services: an object's symbol table with its string table, and the names of its
// defined global and weak symbols packed into one block, each with classification bits.
//
// The stream stands at the start of the object. Every output is a new block from the allocation
// hooks that the caller frees with gen_free_fn; on failure the count is 0 and every output is null.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "cpuservice/elf/elf_types.h"

// Classification bits of elf_read_symbol_names; each is set only when the flags word has it.
enum {
  ELF_SYMCLASS_TID = 1,            // elf_is_tid_symbol
  ELF_SYMCLASS_LINKONCE = 2,       // defined in a section for which elf_is_linkonce_section holds
  ELF_SYMCLASS_CALLER_CALLEE = 4,  // elf_is_caller_callee_symbol
  ELF_SYMCLASS_LXTDA = 8,          // elf_is_lxtda_symbol
};

bool elf_is_tid_symbol(const char *name);
bool elf_is_linkonce_section(const char *section_name);
bool elf_is_caller_callee_symbol(const char *name);
bool elf_is_lxtda_symbol(const char *name);

// The defined global and weak symbols of ".symtab" in table order, without the "..bof"-style
// markers. offsets is required; names and names_size go together (else the process stops with
// "invalid invocation of elf_read_symbol_names()"); classes is optional. With names, *offsets gets
// one offset per name into *names, a block of NUL-terminated names of *names_size bytes, and
// *classes one byte per name. The result is the number of selected symbols, also without names.
uint64_t elf_read_symbol_names(FILE *stream, uint64_t **offsets, char **names, uint64_t *names_size,
                               unsigned flags, uint8_t **classes);
// The symbols of ".symtab" (else ".dynsym") and the string table they name into.
uint64_t genelf_read_symtab_and_strings(FILE *stream, elf64_sym **symbols, char **strings);
// The same narrowed to 32-bit symbols (a value or size with a high word: "ELF file overflow").
uint64_t elf_read_symbol_and_string_table(FILE *stream, elf32_sym **symbols, char **strings);
