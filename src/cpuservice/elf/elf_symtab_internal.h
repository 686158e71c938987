// Private symbol helpers shared by the symbol-table readers.
#pragma once
#include <stdint.h>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_types.h"

// 16 for class 32, 24 for class 64, else 0.
uint64_t elf_default_sym_size(int elf_class);
// One raw symbol of the class, st_shndx as in the file.
void elf_decode_xsym(elf_cursor &c, int elf_class, genelf_xsym &symbol);
// Applies the SYMTAB_SHNDX word to SHN_XINDEX and the signed convention to reserved indices; false
// with "symbol requires SYMTAB_SHNDX mapping" for an SHN_XINDEX symbol whose word is below 0xff00.
bool elf_resolve_xsym(genelf_xsym &symbol, uint32_t shndx_word);
