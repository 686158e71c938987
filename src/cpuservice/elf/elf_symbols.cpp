// Symbols: raw readers and writers of both classes, widening, narrowing and class dispatch.
#include "cpuservice/elf/elf_family_internal.h"
#include "cpuservice/elf/elf_records.h"

using namespace elf_family;

namespace {
const size_t sym32_size = 16, sym64_size = 24;

void dec_sym32_fields(elf_cursor &c, elf32_sym &s) {
  s.st_name = c.u32();
  s.st_value = c.u32();
  s.st_size = c.u32();
  s.st_info = c.u8();
  s.st_other = c.u8();
  s.st_shndx = c.u16();
}
void dec_sym64_fields(elf_cursor &c, elf64_sym &s) {
  s.st_name = c.u32();
  s.st_info = c.u8();
  s.st_other = c.u8();
  s.st_shndx = c.u16();
  s.st_value = c.u64();
  s.st_size = c.u64();
}
bool dec_sym32(elf_cursor &c, elf32_sym &s) {
  dec_sym32_fields(c, s);
  if (s.st_shndx != ELF_SHN_XINDEX)
    return true;
  elf_error("elf_readsymbol: symbol requires SYMTAB_SHNDX section");
  return false;
}
bool dec_sym64(elf_cursor &c, elf64_sym &s) {
  dec_sym64_fields(c, s);
  if (s.st_shndx != ELF_SHN_XINDEX)
    return true;
  elf_error("elf64_readsymbol: symbol requires SYMTAB_SHNDX section");
  return false;
}
void enc_sym32(elf_writer &w, const elf32_sym &s) {
  w.u32(s.st_name);
  w.u32(s.st_value);
  w.u32(s.st_size);
  w.u8(s.st_info);
  w.u8(s.st_other);
  w.u16(s.st_shndx);
}
void enc_sym64(elf_writer &w, const elf64_sym &s) {
  w.u32(s.st_name);
  w.u8(s.st_info);
  w.u8(s.st_other);
  w.u16(s.st_shndx);
  w.u64(s.st_value);
  w.u64(s.st_size);
}
void widen_sym(const elf32_sym &in, elf64_sym &out) {
  out.st_name = in.st_name;
  out.st_info = in.st_info;
  out.st_other = in.st_other;
  out.st_shndx = in.st_shndx;
  out.st_value = in.st_value;
  out.st_size = in.st_size;
}
void narrow_sym(const elf64_sym &in, elf32_sym &out) {
  out.st_name = in.st_name;
  out.st_value = static_cast<uint32_t>(in.st_value);
  out.st_size = static_cast<uint32_t>(in.st_size);
  out.st_info = in.st_info;
  out.st_other = in.st_other;
  out.st_shndx = in.st_shndx;
}

// Reads one record of record bytes and skips the rest of its entry.
template <typename T, typename Decode>
bool read_one(FILE *stream, T *record, uint64_t entry, size_t size, Decode decode) {
  if (entry == 0)
    entry = size;
  uint8_t bytes[64];
  if (!record || entry < size || !elf_order_ready() || !elf_read_bytes(stream, bytes, size) ||
      (entry > size && !elf_seek_cur(stream, static_cast<int64_t>(entry - size))))
    return false;
  elf_cursor c{bytes};
  decode(c, *record);
  return true;
}

}  // namespace

elf32_sym *elf_readsymbol(FILE *stream, elf32_sym *buffer, uint64_t count, int64_t offset, uint64_t entry) {
  return elf_read_records(stream, buffer, count, offset, entry, sym32_size, dec_sym32);
}
elf64_sym *elf64_readsymbol(FILE *stream, elf64_sym *buffer, uint64_t count, int64_t offset, uint64_t entry) {
  return elf_read_records(stream, buffer, count, offset, entry, sym64_size, dec_sym64);
}
bool elf_readsymbol_raw(FILE *stream, elf32_sym *record, uint64_t entry) {
  return read_one(stream, record, entry, sym32_size, dec_sym32_fields);
}
bool elf64_readsymbol_raw(FILE *stream, elf64_sym *record, uint64_t entry) {
  return read_one(stream, record, entry, sym64_size, dec_sym64_fields);
}

elf64_sym *genelf_readXsymbols(FILE *stream, elf64_sym *buffer, uint64_t count, int64_t offset,
                               uint64_t entry, int elf_class) {
  return read_either<elf64_sym, elf32_sym>(
      buffer, elf_class, false, [&] { return elf_readsymbol(stream, nullptr, count, offset, entry); },
      [&](elf64_sym *b) { return elf64_readsymbol(stream, b, count, offset, entry); }, elf_symbols_to_64,
      count);
}

elf64_sym *elf_symbols_to_64(elf64_sym *buffer, const elf32_sym *in, uint64_t count) {
  return convert(buffer, in, count, widen_sym);
}
elf32_sym *elf_symbols_to_32(elf32_sym *buffer, const elf64_sym *in, uint64_t count) {
  return convert(buffer, in, count, narrow_sym);
}

int elf_writesymbols(FILE *stream, const elf32_sym *records, uint64_t count) {
  return elf_write_records(stream, records, count, sym32_size, enc_sym32);
}
int elf_writesymbols_n(FILE *stream, const elf64_sym *records, uint64_t count) {
  return elf_write_records(stream, records, count, sym32_size, [](elf_writer &w, const elf64_sym &s) {
    elf32_sym raw;
    narrow_sym(s, raw);
    enc_sym32(w, raw);
  });
}
int elf64_writesymbols(FILE *stream, const elf64_sym *records, uint64_t count) {
  return elf_write_records(stream, records, count, sym64_size, enc_sym64);
}
int genelf_writeXsymbols(FILE *stream, const elf64_sym *records, uint64_t count, int elf_class) {
  if (elf_class == 32)
    return elf_writesymbols_n(stream, records, count);
  if (elf_class == 64)
    return elf64_writesymbols(stream, records, count);
  elf_bad_elfbits();
  return 0;
}
