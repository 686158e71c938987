// In-memory records of the ELF library.
//
// The 32-bit and 64-bit records follow the field order of the ELF standard's file records; the 64-bit
// ones double as the class-independent ("generic") forms, whose address, offset and size fields are
// 64 bits wide. Records are read and written field by field in the library's byte order, never as
// memory images, so their in-memory padding does not matter. Section indices held in memory use the
// signed convention of elf_shndx_from_file: reserved file values 0xff00..0xffff become -256..-1.
#pragma once
#include <stdint.h>

enum {
  ELF_EI_CLASS = 4,
  ELF_EI_DATA = 5,
  ELF_IDENT_SIZE = 16,
  ELF_DATA_MSB = 2,
  ELF_SHN_LORESERVE = 0xff00,
  ELF_SHN_ABS = 0xfff1,
  ELF_SHN_XINDEX = 0xffff,
  ELF_SHT_NULL = 0,
  ELF_SHT_PROGBITS = 1,
  ELF_SHT_SYMTAB = 2,
  ELF_SHT_STRTAB = 3,
  ELF_SHT_RELA = 4,
  ELF_SHT_NOTE = 7,
  ELF_SHT_NOBITS = 8,
  ELF_SHT_REL = 9,
  ELF_SHT_GROUP = 17,
  ELF_SHT_SYMTAB_SHNDX = 18,
  ELF_STB_GLOBAL = 1,
  ELF_STB_WEAK = 2,
};

// File header of a 32-bit object.
struct elf32_ehdr {
  uint8_t e_ident[ELF_IDENT_SIZE];
  uint16_t e_type, e_machine;
  uint32_t e_version;
  uint32_t e_entry, e_phoff, e_shoff;
  uint32_t e_flags;
  uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx;
};

// File header of a 64-bit object; also the 64-bit-shaped header a 32-bit one is widened into. The
// counts are the raw 16-bit fields, extended numbering not applied.
struct elf64_ehdr {
  uint8_t e_ident[ELF_IDENT_SIZE];
  uint16_t e_type, e_machine;
  uint32_t e_version;
  uint64_t e_entry, e_phoff, e_shoff;
  uint32_t e_flags;
  uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize, e_shnum, e_shstrndx;
};

// The header of either class; e_shnum and e_shstrndx hold the true values (extended numbering
// resolved through section 0).
struct genelf_header {
  uint8_t e_ident[ELF_IDENT_SIZE];
  uint16_t e_type, e_machine;
  uint32_t e_version;
  uint64_t e_entry, e_phoff, e_shoff;
  uint32_t e_flags;
  uint16_t e_ehsize, e_phentsize, e_phnum, e_shentsize;
  uint32_t e_shnum, e_shstrndx;
};

// Section header of a 32-bit object; also the section-table record of elf_read_section_table.
struct elf32_shdr {
  uint32_t sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, sh_info, sh_addralign,
      sh_entsize;
};
typedef elf32_shdr elf_section_rec;

// Section header of a 64-bit object; the generic section header.
struct elf64_shdr {
  uint32_t sh_name, sh_type;
  uint64_t sh_flags, sh_addr, sh_offset, sh_size;
  uint32_t sh_link, sh_info;
  uint64_t sh_addralign, sh_entsize;
};

struct elf32_phdr {
  uint32_t p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_flags, p_align;
};
// Generic program header.
struct elf64_phdr {
  uint32_t p_type, p_flags;
  uint64_t p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_align;
};

struct elf32_sym {
  uint32_t st_name, st_value, st_size;
  uint8_t st_info, st_other;
  uint16_t st_shndx;
};
// Generic symbol; st_shndx is the raw 16-bit file value.
struct elf64_sym {
  uint32_t st_name;
  uint8_t st_info, st_other;
  uint16_t st_shndx;
  uint64_t st_value, st_size;
};
// Symbol whose section index is resolved: reserved values negative, true indices of 0xff00 and
// above taken from the table's SYMTAB_SHNDX words.
struct genelf_xsym {
  uint32_t st_name;
  uint8_t st_info, st_other;
  int32_t st_shndx;
  uint64_t st_value, st_size;
};

struct elf32_rel {
  uint32_t r_offset, r_info;
};
// Generic REL; r_info holds the symbol in its high 32 bits, the type in its low 32.
struct elf64_rel {
  uint64_t r_offset, r_info;
};
struct elf32_rela {
  uint32_t r_offset, r_info;
  int32_t r_addend;
};
struct elf64_rela {
  uint64_t r_offset, r_info;
  int64_t r_addend;
};

struct elf32_dyn {
  int32_t d_tag;
  uint32_t d_val;
};
struct elf64_dyn {
  int64_t d_tag;
  uint64_t d_val;
};

// Line-fix record: a word, three values and a word; the readers only move the fields.
struct elf32_linefix {
  uint32_t lf_kind;
  uint32_t lf_value[3];
  uint32_t lf_extra;
};
struct elf64_linefix {
  uint32_t lf_kind;
  uint64_t lf_value[3];
  uint32_t lf_extra;
};
