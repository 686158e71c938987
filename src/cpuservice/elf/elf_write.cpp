// Writing file headers, section-header tables and section contents in either class.
#include <string.h>

#include <initializer_list>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"

namespace {
const size_t ehdr32_size = 52, ehdr64_size = 64;

template <typename Addr, typename H> int write_header(FILE *stream, const H &h, size_t size) {
  if (!stream)
    return 0;
  elf_set_byte_order_from_ident(h.e_ident);
  uint8_t bytes[ehdr64_size];
  elf_writer w{bytes};
  auto addr = [&w](uint64_t v) { sizeof(Addr) == 8 ? w.u64(v) : w.u32(static_cast<uint32_t>(v)); };
  w.bytes(h.e_ident, ELF_IDENT_SIZE);
  w.u16(h.e_type);
  w.u16(h.e_machine);
  w.u32(h.e_version);
  addr(h.e_entry);
  addr(h.e_phoff);
  addr(h.e_shoff);
  w.u32(h.e_flags);
  w.u16(h.e_ehsize);
  w.u16(h.e_phentsize);
  w.u16(h.e_phnum);
  w.u16(h.e_shentsize);
  w.u16(h.e_shnum);
  w.u16(h.e_shstrndx);
  return elf_write_bytes(stream, bytes, size);
}

void enc_shdr32(elf_writer &w, const elf32_shdr &s) {
  for (uint32_t v : {s.sh_name, s.sh_type, s.sh_flags, s.sh_addr, s.sh_offset, s.sh_size, s.sh_link,
                     s.sh_info, s.sh_addralign, s.sh_entsize})
    w.u32(v);
}
void enc_shdr64(elf_writer &w, const elf64_shdr &s) {
  w.u32(s.sh_name);
  w.u32(s.sh_type);
  w.u64(s.sh_flags);
  w.u64(s.sh_addr);
  w.u64(s.sh_offset);
  w.u64(s.sh_size);
  w.u32(s.sh_link);
  w.u32(s.sh_info);
  w.u64(s.sh_addralign);
  w.u64(s.sh_entsize);
}

// The record writers of one class, by section type.
struct ClassWriters {
  int (*symbols)(FILE *, const void *, uint64_t);
  int (*rels)(FILE *, const void *, uint64_t);
  int (*relas)(FILE *, const void *, uint64_t);
  int (*words)(FILE *, const void *, uint64_t);
};
template <typename T, int (*Fn)(FILE *, const T *, uint64_t)>
int untyped(FILE *s, const void *d, uint64_t n) {
  return Fn(s, static_cast<const T *>(d), n);
}
const ClassWriters writers32 = {untyped<elf32_sym, elf_writesymbols>, untyped<elf32_rel, elf_writerel>,
                                untyped<elf32_rela, elf_writerela>, untyped<uint32_t, elf_write_u32_array>};
const ClassWriters writers64 = {untyped<elf64_sym, elf64_writesymbols>, untyped<elf64_rel, elf64_writerel>,
                                untyped<elf64_rela, elf64_writerela>, untyped<uint32_t, elf_write_u32_array>};

bool write_zeros(FILE *stream, uint64_t n) {
  static const uint8_t zeros[256] = {};
  for (; n > 0; n -= n < sizeof zeros ? n : sizeof zeros)
    if (!elf_write_bytes(stream, zeros, n < sizeof zeros ? n : sizeof zeros))
      return false;
  return true;
}

int write_contents(FILE *stream, uint32_t type, uint64_t size, uint64_t entsize, const void *data,
                   const ClassWriters &by_class) {
  switch (type) {
    case ELF_SHT_NULL:
    case ELF_SHT_NOBITS:
      return 1;
    case ELF_SHT_PROGBITS:
    case ELF_SHT_STRTAB:
    case ELF_SHT_NOTE:
    case ELF_SHT_GROUP:
      return elf_write_bytes(stream, data, size);
    default:
      break;
  }
  int (*records)(FILE *, const void *, uint64_t) = type == ELF_SHT_SYMTAB         ? by_class.symbols
                                                   : type == ELF_SHT_REL          ? by_class.rels
                                                   : type == ELF_SHT_RELA         ? by_class.relas
                                                   : type == ELF_SHT_SYMTAB_SHNDX ? by_class.words
                                                                                  : nullptr;
  // The record count divides by the entry size, which these types must have.
  if (!records || entsize == 0 || !data)
    return 0;
  return records(stream, data, size / entsize);
}

template <typename H, typename Off>
int write_section(FILE *stream, H *h, const void *data, Off *offset, const ClassWriters &by_class) {
  if (!h || !offset)
    return 0;
  Off at = *offset;
  if (h->sh_addralign > 1) {
    Off pad = static_cast<Off>((h->sh_addralign - (at & (h->sh_addralign - 1))) & (h->sh_addralign - 1));
    if (!write_zeros(stream, pad) || __builtin_add_overflow(at, pad, &at))
      return 0;
  }
  h->sh_offset = at;
  if (h->sh_type != ELF_SHT_NOBITS && __builtin_add_overflow(at, h->sh_size, &at)) {
    elf_file_overflow();
    return 0;
  }
  *offset = at;
  if (h->sh_size == 0) {
    h->sh_offset = 0;
    return 1;
  }
  return write_contents(stream, h->sh_type, h->sh_size, h->sh_entsize, data, by_class);
}
}  // namespace

int elf_writeheader(FILE *stream, const elf32_ehdr *header) {
  return header ? write_header<uint32_t>(stream, *header, ehdr32_size) : 0;
}
int elf64_writeheader(FILE *stream, const elf64_ehdr *header) {
  return header ? write_header<uint64_t>(stream, *header, ehdr64_size) : 0;
}

int elf_write_any_header(FILE *stream, const elf64_ehdr *header, int elf_class) {
  if (elf_class == 64)
    return elf64_writeheader(stream, header);
  if (elf_class != 32) {
    elf_bad_elfbits();
    return 0;
  }
  if (!header)
    return 0;
  elf32_ehdr narrow;
  elf_header_to_32(header, &narrow);
  return elf_writeheader(stream, &narrow);
}

int genelf_writeXheader(FILE *stream, const genelf_header *header, elf64_shdr *section0, int elf_class) {
  if (elf_class != 32 && elf_class != 64) {
    elf_bad_elfbits();
    return 0;
  }
  if (!header)
    return 0;
  elf64_ehdr h;
  memcpy(h.e_ident, header->e_ident, ELF_IDENT_SIZE);
  h.e_type = header->e_type;
  h.e_machine = header->e_machine;
  h.e_version = header->e_version;
  h.e_entry = header->e_entry;
  h.e_phoff = header->e_phoff;
  h.e_shoff = header->e_shoff;
  h.e_flags = header->e_flags;
  h.e_ehsize = header->e_ehsize;
  h.e_phentsize = header->e_phentsize;
  h.e_phnum = header->e_phnum;
  h.e_shentsize = header->e_shentsize;
  h.e_shnum = static_cast<uint16_t>(header->e_shnum);
  h.e_shstrndx = static_cast<uint16_t>(header->e_shstrndx);
  if (header->e_shnum >= ELF_SHN_LORESERVE) {
    if (!section0) {
      elf_error("genelf_writeXheader: Unable to write ELF header");
      return 0;
    }
    section0->sh_size = header->e_shnum;
    h.e_shnum = 0;
    if (header->e_shstrndx >= ELF_SHN_LORESERVE) {
      section0->sh_link = header->e_shstrndx;
      h.e_shstrndx = ELF_SHN_XINDEX;
    }
  }
  return elf_write_any_header(stream, &h, elf_class);
}

int elf_writesections(FILE *stream, const elf32_shdr *records, uint64_t count) {
  return elf_write_records(stream, records, count, 40, enc_shdr32);
}
int elf64_writesections(FILE *stream, const elf64_shdr *records, uint64_t count) {
  return elf_write_records(stream, records, count, 64, enc_shdr64);
}
int genelf_writeXsections(FILE *stream, const elf64_shdr *records, uint64_t count, int elf_class) {
  if (elf_class == 64)
    return elf64_writesections(stream, records, count);
  if (elf_class != 32) {
    elf_bad_elfbits();
    return 0;
  }
  if (count == 0)
    return 1;
  elf32_shdr *raw = elf_sections_to_32(nullptr, records, count);
  int ok = raw ? elf_writesections(stream, raw, count) : 0;
  gen_free_fn(raw);
  return ok;
}

int elf_writesection(FILE *stream, elf32_shdr *header, const void *data, uint32_t *offset) {
  return write_section(stream, header, data, offset, writers32);
}
int elf64_writesection(FILE *stream, elf64_shdr *header, const void *data, uint64_t *offset) {
  return write_section(stream, header, data, offset, writers64);
}

int genelf_writeXsection(FILE *stream, elf64_shdr *header, const void *data, uint64_t *offset,
                         int elf_class) {
  if (!header || !offset)
    return 0;
  if (elf_class == 64)
    return elf64_writesection(stream, header, data, offset);
  if (elf_class != 32) {
    elf_bad_elfbits();
    return 0;
  }
  elf32_shdr narrow;
  elf_sections_to_32(&narrow, header, 1);
  elf32_sym *symbols = nullptr;
  if (header->sh_type == ELF_SHT_SYMTAB && header->sh_size != 0) {
    if (header->sh_entsize == 0 || !data)
      return 0;
    uint64_t count = header->sh_size / header->sh_entsize;
    symbols = elf_symbols_to_32(nullptr, static_cast<const elf64_sym *>(data), count);
    if (!symbols && count != 0)
      return 0;
    header->sh_entsize = narrow.sh_entsize = 16;
    header->sh_size = count * 16;
    narrow.sh_size = static_cast<uint32_t>(count * 16);
    data = symbols;
  }
  if (*offset >> 32)
    elf_file_overflow();
  uint32_t at = static_cast<uint32_t>(*offset);
  int ok = elf_writesection(stream, &narrow, data, &at);
  gen_free_fn(symbols);
  header->sh_offset = narrow.sh_offset;
  *offset = at;
  return ok;
}
