// File headers of both classes, widening and narrowing, and extended section numbering.
#include <string.h>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_reader.h"

namespace {
const size_t ehdr32_size = 52;
const size_t ehdr64_size = 64;

// Reads and checks e_ident, then sets the byte order from it; the rest of the header (rest bytes)
// follows in *bytes.
bool read_ident_and_rest(FILE *stream, uint8_t *ident, uint8_t *rest, size_t rest_size) {
  if (!elf_read_bytes(stream, ident, ELF_IDENT_SIZE))
    return false;
  if (ident[0] != 0x7F || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F') {
    elf_error("bad elf magic number");
    return false;
  }
  elf_set_byte_order_from_ident(ident);
  return elf_read_bytes(stream, rest, rest_size) != nullptr;
}

template <typename H, typename Addr> void decode_header(elf_cursor c, H &h) {
  auto addr = [&c]() { return sizeof(Addr) == 8 ? static_cast<Addr>(c.u64()) : static_cast<Addr>(c.u32()); };
  h.e_type = c.u16();
  h.e_machine = c.u16();
  h.e_version = c.u32();
  h.e_entry = addr();
  h.e_phoff = addr();
  h.e_shoff = addr();
  h.e_flags = c.u32();
  h.e_ehsize = c.u16();
  h.e_phentsize = c.u16();
  h.e_phnum = c.u16();
  h.e_shentsize = c.u16();
  h.e_shnum = c.u16();
  h.e_shstrndx = c.u16();
}

template <typename H> H *give(H *record, const H &value) {
  H *out = record ? record : static_cast<H *>(elf_malloc(sizeof(H)));
  if (out)
    *out = value;
  return out;
}

// Every field by name; a wider destination zero-extends, a narrower one keeps the low bits.
template <typename In, typename Out> void copy_header(const In &in, Out &out) {
  memcpy(out.e_ident, in.e_ident, ELF_IDENT_SIZE);
  out.e_type = in.e_type;
  out.e_machine = in.e_machine;
  out.e_version = in.e_version;
  out.e_entry = in.e_entry;
  out.e_phoff = in.e_phoff;
  out.e_shoff = in.e_shoff;
  out.e_flags = in.e_flags;
  out.e_ehsize = in.e_ehsize;
  out.e_phentsize = in.e_phentsize;
  out.e_phnum = in.e_phnum;
  out.e_shentsize = in.e_shentsize;
  out.e_shnum = in.e_shnum;
  out.e_shstrndx = in.e_shstrndx;
}

bool read_generic(FILE *stream, int elf_class, genelf_header &h) {
  if (elf_class == 32) {
    elf32_ehdr raw;
    if (!elf_readheader_raw(stream, &raw))
      return false;
    copy_header(raw, h);
    return true;
  }
  if (elf_class == 64) {
    elf64_ehdr raw;
    if (!elf64_readheader_raw(stream, &raw))
      return false;
    copy_header(raw, h);
    return true;
  }
  elf_bad_elfbits();
  return false;
}

// e_shnum 0 with a section table: the true count sits in section 0's sh_size, and an e_shstrndx of
// SHN_XINDEX in its sh_link.
bool resolve_extended_numbering(FILE *stream, int64_t base, int elf_class, genelf_header &h) {
  if (h.e_shnum != 0 || h.e_shoff == 0)
    return true;
  int64_t position;
  elf64_shdr section0;
  if (!elf_add_offset(base, h.e_shoff, &position) ||
      !genelf_readXsections(stream, &section0, 1, position, h.e_shentsize, elf_class)) {
    elf_error("genelf_readXheader: Unable to read section header");
    return false;
  }
  if (section0.sh_size >> 32)
    elf_file_overflow();
  h.e_shnum = static_cast<uint32_t>(section0.sh_size);
  if (h.e_shstrndx == ELF_SHN_XINDEX)
    h.e_shstrndx = section0.sh_link;
  return true;
}
}  // namespace

bool elf_readheader_raw(FILE *stream, elf32_ehdr *record) {
  uint8_t rest[ehdr32_size - ELF_IDENT_SIZE];
  if (!read_ident_and_rest(stream, record->e_ident, rest, sizeof rest))
    return false;
  decode_header<elf32_ehdr, uint32_t>(elf_cursor{rest}, *record);
  return true;
}

bool elf64_readheader_raw(FILE *stream, elf64_ehdr *record) {
  uint8_t rest[ehdr64_size - ELF_IDENT_SIZE];
  if (!read_ident_and_rest(stream, record->e_ident, rest, sizeof rest))
    return false;
  decode_header<elf64_ehdr, uint64_t>(elf_cursor{rest}, *record);
  return true;
}

elf32_ehdr *elf_readheader(FILE *stream, elf32_ehdr *record) {
  elf32_ehdr h;
  if (!elf_readheader_raw(stream, &h))
    return nullptr;
  if (h.e_shnum == 0 && h.e_shoff != 0)
    elf_error("elf_readheader: Too many ELF sections");
  return give(record, h);
}

elf64_ehdr *elf64_readheader(FILE *stream, elf64_ehdr *record) {
  elf64_ehdr h;
  if (!elf64_readheader_raw(stream, &h))
    return nullptr;
  if (h.e_shnum == 0 && h.e_shoff != 0)
    elf_error("elf64_readheader: Too many ELF sections");
  return give(record, h);
}

elf64_ehdr *elf_readheader_as64(FILE *stream, elf64_ehdr *record, int elf_class) {
  if (elf_class == 64)
    return elf64_readheader(stream, record);
  if (elf_class != 32)
    return nullptr;
  elf32_ehdr h;
  if (!elf_readheader(stream, &h))
    return nullptr;
  elf64_ehdr wide;
  elf_header_to_64(&h, &wide);
  return give(record, wide);
}

genelf_header *genelf_readXheader(FILE *stream, int64_t base, genelf_header *record, int elf_class) {
  genelf_header h;
  memset(&h, 0, sizeof h);
  if (!read_generic(stream, elf_class, h) || !resolve_extended_numbering(stream, base, elf_class, h))
    return nullptr;
  return give(record, h);
}

void elf_header_to_64(const elf32_ehdr *in, elf64_ehdr *out) { copy_header(*in, *out); }

void elf_header_to_32(const elf64_ehdr *in, elf32_ehdr *out) {
  copy_header(*in, *out);
  out->e_entry = elf_narrow(in->e_entry);
  out->e_phoff = elf_narrow(in->e_phoff);
  out->e_shoff = elf_narrow(in->e_shoff);
}
