// Program headers, symbols, relocations, dynamic entries and line-fix records: raw readers and
// writers of both classes, widening, narrowing and the class-dispatching readers and writers.
#include <string.h>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_records.h"

namespace {
uint32_t narrow(uint64_t v) {
  if (v >> 32)
    elf_file_overflow();
  return static_cast<uint32_t>(v);
}

// Converts count records into buffer or a new array with one function per record.
template <typename Out, typename In, typename Fn> Out *convert(Out *buffer, const In *in, uint64_t count, Fn fn) {
  if (!in)
    return nullptr;
  bool owned;
  Out *out = static_cast<Out *>(elf_array_for(buffer, count, sizeof(Out), &owned));
  for (uint64_t i = 0; out && i < count; ++i)
    fn(in[i], out[i]);
  return out;
}

// Class 64 reads the generic form directly; class 32 reads raw records and widens them.
template <typename G, typename R32, typename Read32, typename Read64, typename Widen>
G *read_either(G *buffer, int elf_class, bool report_class, Read32 read32, Read64 read64, Widen widen,
               uint64_t count) {
  if (elf_class == 64)
    return read64(buffer);
  if (elf_class != 32) {
    if (report_class)
      elf_bad_elfbits();
    return nullptr;
  }
  R32 *raw = read32();
  if (!raw)
    return nullptr;
  G *out = widen(buffer, raw, count);
  gen_free_fn(raw);
  return out;
}

// Class 32 narrows into a temporary array and writes it; class 64 writes as it is.
template <typename R32, typename G, typename Narrow, typename Write32, typename Write64>
int write_either(const G *records, uint64_t count, int elf_class, Narrow narrow_fn, Write32 write32,
                 Write64 write64) {
  if (elf_class == 64)
    return write64();
  if (elf_class != 32) {
    elf_bad_elfbits();
    return 0;
  }
  if (count == 0)
    return 1;
  R32 *raw = narrow_fn(static_cast<R32 *>(nullptr), records, count);
  if (!raw)
    return 0;
  int ok = write32(raw);
  gen_free_fn(raw);
  return ok;
}

// ---- Program headers ----
const size_t phdr32_size = 32, phdr64_size = 56;

bool dec_phdr32(elf_cursor &c, elf32_phdr &p) {
  p.p_type = c.u32();
  p.p_offset = c.u32();
  p.p_vaddr = c.u32();
  p.p_paddr = c.u32();
  p.p_filesz = c.u32();
  p.p_memsz = c.u32();
  p.p_flags = c.u32();
  p.p_align = c.u32();
  return true;
}
void enc_phdr32(elf_writer &w, const elf32_phdr &p) {
  w.u32(p.p_type);
  w.u32(p.p_offset);
  w.u32(p.p_vaddr);
  w.u32(p.p_paddr);
  w.u32(p.p_filesz);
  w.u32(p.p_memsz);
  w.u32(p.p_flags);
  w.u32(p.p_align);
}
bool dec_phdr64(elf_cursor &c, elf64_phdr &p) {
  p.p_type = c.u32();
  p.p_flags = c.u32();
  p.p_offset = c.u64();
  p.p_vaddr = c.u64();
  p.p_paddr = c.u64();
  p.p_filesz = c.u64();
  p.p_memsz = c.u64();
  p.p_align = c.u64();
  return true;
}
void enc_phdr64(elf_writer &w, const elf64_phdr &p) {
  w.u32(p.p_type);
  w.u32(p.p_flags);
  w.u64(p.p_offset);
  w.u64(p.p_vaddr);
  w.u64(p.p_paddr);
  w.u64(p.p_filesz);
  w.u64(p.p_memsz);
  w.u64(p.p_align);
}

// ---- Symbols ----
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

// ---- Relocations ----
void dec_rel32_fields(elf_cursor &c, elf32_rel &r) {
  r.r_offset = c.u32();
  r.r_info = c.u32();
}
uint64_t widen_info(uint32_t info) {
  uint32_t symbol, type;
  elf_r_info_split(info, &symbol, &type);
  return static_cast<uint64_t>(symbol) << 32 | type;
}
uint32_t narrow_info(uint64_t info) { return elf_r_info_make(info >> 32, info & 0xffffffffu); }

// ---- Dynamic entries and line fixes ----
bool dec_linefix32(elf_cursor &c, elf32_linefix &f) {
  f.lf_kind = c.u32();
  for (uint32_t &v : f.lf_value)
    v = c.u32();
  f.lf_extra = c.u32();
  return true;
}
bool dec_linefix64(elf_cursor &c, elf64_linefix &f) {
  f.lf_kind = c.u32();
  for (uint64_t &v : f.lf_value)
    v = c.u64();
  f.lf_extra = c.u32();
  return true;
}

char master_text[29];
}  // namespace

// ---- Program headers ----

elf32_phdr *elf_readprogheader(FILE *stream, elf32_phdr *buffer, uint64_t count, int64_t offset, uint64_t entry) {
  if (entry != 0 && entry < phdr32_size) {
    elf_error("elf_readprogheader(): phentsize");
    return nullptr;
  }
  return elf_read_records(stream, buffer, count, offset, entry, phdr32_size, dec_phdr32);
}

elf64_phdr *elf64_readprogheader(FILE *stream, elf64_phdr *buffer, uint64_t count, int64_t offset, uint64_t entry) {
  if (entry != 0 && entry < phdr64_size) {
    elf_error("elf64_readprogheader(): phentsize");
    return nullptr;
  }
  return elf_read_records(stream, buffer, count, offset, entry, phdr64_size, dec_phdr64);
}

elf64_phdr *genelf_readXprogheaders(FILE *stream, elf64_phdr *buffer, uint64_t count, int64_t offset,
                                    uint64_t entry, int elf_class) {
  return read_either<elf64_phdr, elf32_phdr>(
      buffer, elf_class, true, [&] { return elf_readprogheader(stream, nullptr, count, offset, entry); },
      [&](elf64_phdr *b) { return elf64_readprogheader(stream, b, count, offset, entry); }, elf_progheaders_to_64,
      count);
}

elf64_phdr *elf_progheaders_to_64(elf64_phdr *buffer, const elf32_phdr *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf32_phdr &a, elf64_phdr &b) {
    b = {a.p_type, a.p_flags, a.p_offset, a.p_vaddr, a.p_paddr, a.p_filesz, a.p_memsz, a.p_align};
  });
}

elf32_phdr *elf_progheaders_to_32(elf32_phdr *buffer, const elf64_phdr *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf64_phdr &a, elf32_phdr &b) {
    b.p_type = a.p_type;
    b.p_offset = narrow(a.p_offset);
    b.p_vaddr = narrow(a.p_vaddr);
    b.p_paddr = narrow(a.p_paddr);
    b.p_filesz = narrow(a.p_filesz);
    b.p_memsz = narrow(a.p_memsz);
    b.p_flags = a.p_flags;
    b.p_align = narrow(a.p_align);
  });
}

int elf_writeprogheader(FILE *stream, const elf32_phdr *records, uint64_t count) {
  return elf_write_records(stream, records, count, phdr32_size, enc_phdr32);
}
int elf64_writeprogheader(FILE *stream, const elf64_phdr *records, uint64_t count) {
  return elf_write_records(stream, records, count, phdr64_size, enc_phdr64);
}
int genelf_writeXprogheaders(FILE *stream, const elf64_phdr *records, uint64_t count, int elf_class) {
  return write_either<elf32_phdr>(
      records, count, elf_class, elf_progheaders_to_32,
      [&](const elf32_phdr *raw) { return elf_writeprogheader(stream, raw, count); },
      [&] { return elf64_writeprogheader(stream, records, count); });
}

// ---- Symbols ----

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

elf64_sym *genelf_readXsymbols(FILE *stream, elf64_sym *buffer, uint64_t count, int64_t offset, uint64_t entry,
                               int elf_class) {
  return read_either<elf64_sym, elf32_sym>(
      buffer, elf_class, false, [&] { return elf_readsymbol(stream, nullptr, count, offset, entry); },
      [&](elf64_sym *b) { return elf64_readsymbol(stream, b, count, offset, entry); }, elf_symbols_to_64, count);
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

// ---- Relocations ----

void elf_r_info_split(uint32_t info, uint32_t *symbol, uint32_t *type) {
  *symbol = info >> 8;
  *type = info & 0xff;
}

uint32_t elf_r_info_make(uint64_t symbol, uint64_t type) {
  if (symbol > 0xffffff || type > 0xff)
    elf_file_overflow();
  return static_cast<uint32_t>((type & 0xff) + (symbol & 0xffffff) * 256);
}

elf32_rel *elf_readrel(FILE *stream, elf32_rel *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 8, [](elf_cursor &c, elf32_rel &r) {
    dec_rel32_fields(c, r);
    return true;
  });
}
elf64_rel *elf64_readrel(FILE *stream, elf64_rel *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 16, [](elf_cursor &c, elf64_rel &r) {
    r.r_offset = c.u64();
    r.r_info = c.u64();
    return true;
  });
}
elf64_rel *genelf_readXrels(FILE *stream, elf64_rel *buffer, uint64_t count, int64_t offset, int elf_class) {
  return read_either<elf64_rel, elf32_rel>(
      buffer, elf_class, true, [&] { return elf_readrel(stream, nullptr, count, offset); },
      [&](elf64_rel *b) { return elf64_readrel(stream, b, count, offset); }, elf_rels_to_64, count);
}
elf64_rel *elf_rels_to_64(elf64_rel *buffer, const elf32_rel *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf32_rel &a, elf64_rel &b) {
    b.r_offset = a.r_offset;
    b.r_info = widen_info(a.r_info);
  });
}
elf32_rel *elf_rels_to_32(elf32_rel *buffer, const elf64_rel *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf64_rel &a, elf32_rel &b) {
    b.r_offset = narrow(a.r_offset);
    b.r_info = narrow_info(a.r_info);
  });
}
int elf_writerel(FILE *stream, const elf32_rel *records, uint64_t count) {
  return elf_write_records(stream, records, count, 8, [](elf_writer &w, const elf32_rel &r) {
    w.u32(r.r_offset);
    w.u32(r.r_info);
  });
}
int elf64_writerel(FILE *stream, const elf64_rel *records, uint64_t count) {
  return elf_write_records(stream, records, count, 16, [](elf_writer &w, const elf64_rel &r) {
    w.u64(r.r_offset);
    w.u64(r.r_info);
  });
}
int genelf_writeXrels(FILE *stream, const elf64_rel *records, uint64_t count, int elf_class) {
  return write_either<elf32_rel>(
      records, count, elf_class, elf_rels_to_32, [&](const elf32_rel *raw) { return elf_writerel(stream, raw, count); },
      [&] { return elf64_writerel(stream, records, count); });
}

elf32_rela *elf_readrela(FILE *stream, elf32_rela *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 12, [](elf_cursor &c, elf32_rela &r) {
    r.r_offset = c.u32();
    r.r_info = c.u32();
    r.r_addend = static_cast<int32_t>(c.u32());
    return true;
  });
}
elf64_rela *elf64_readrela(FILE *stream, elf64_rela *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 24, [](elf_cursor &c, elf64_rela &r) {
    r.r_offset = c.u64();
    r.r_info = c.u64();
    r.r_addend = static_cast<int64_t>(c.u64());
    return true;
  });
}
elf64_rela *genelf_readXrelas(FILE *stream, elf64_rela *buffer, uint64_t count, int64_t offset, int elf_class) {
  return read_either<elf64_rela, elf32_rela>(
      buffer, elf_class, true, [&] { return elf_readrela(stream, nullptr, count, offset); },
      [&](elf64_rela *b) { return elf64_readrela(stream, b, count, offset); }, elf_relas_to_64, count);
}
elf64_rela *elf_relas_to_64(elf64_rela *buffer, const elf32_rela *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf32_rela &a, elf64_rela &b) {
    b.r_offset = a.r_offset;
    b.r_info = widen_info(a.r_info);
    b.r_addend = a.r_addend;
  });
}
elf32_rela *elf_relas_to_32(elf32_rela *buffer, const elf64_rela *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf64_rela &a, elf32_rela &b) {
    b.r_offset = narrow(a.r_offset);
    b.r_info = narrow_info(a.r_info);
    b.r_addend = static_cast<int32_t>(a.r_addend);
    if (b.r_addend != a.r_addend)
      elf_file_overflow();
  });
}
int elf_writerela(FILE *stream, const elf32_rela *records, uint64_t count) {
  return elf_write_records(stream, records, count, 12, [](elf_writer &w, const elf32_rela &r) {
    w.u32(r.r_offset);
    w.u32(r.r_info);
    w.u32(static_cast<uint32_t>(r.r_addend));
  });
}
int elf64_writerela(FILE *stream, const elf64_rela *records, uint64_t count) {
  return elf_write_records(stream, records, count, 24, [](elf_writer &w, const elf64_rela &r) {
    w.u64(r.r_offset);
    w.u64(r.r_info);
    w.u64(static_cast<uint64_t>(r.r_addend));
  });
}
int genelf_writeXrelas(FILE *stream, const elf64_rela *records, uint64_t count, int elf_class) {
  return write_either<elf32_rela>(
      records, count, elf_class, elf_relas_to_32,
      [&](const elf32_rela *raw) { return elf_writerela(stream, raw, count); },
      [&] { return elf64_writerela(stream, records, count); });
}

// ---- Dynamic entries ----

elf32_dyn *elf_readdyn(FILE *stream, elf32_dyn *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 8, [](elf_cursor &c, elf32_dyn &d) {
    d.d_tag = static_cast<int32_t>(c.u32());
    d.d_val = c.u32();
    return true;
  });
}
elf64_dyn *elf64_readdyn(FILE *stream, elf64_dyn *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 16, [](elf_cursor &c, elf64_dyn &d) {
    d.d_tag = static_cast<int64_t>(c.u64());
    d.d_val = c.u64();
    return true;
  });
}
elf64_dyn *genelf_readXdyns(FILE *stream, elf64_dyn *buffer, uint64_t count, int64_t offset, int elf_class) {
  return read_either<elf64_dyn, elf32_dyn>(
      buffer, elf_class, false, [&] { return elf_readdyn(stream, nullptr, count, offset); },
      [&](elf64_dyn *b) { return elf64_readdyn(stream, b, count, offset); }, elf_dyns_to_64, count);
}
elf64_dyn *elf_dyns_to_64(elf64_dyn *buffer, const elf32_dyn *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf32_dyn &a, elf64_dyn &b) {
    b.d_tag = a.d_tag;
    b.d_val = a.d_val;
  });
}

// ---- Line fixes ----

elf32_linefix *elf_readlinefix(FILE *stream, elf32_linefix *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 20, dec_linefix32);
}
elf64_linefix *elf64_readlinefix(FILE *stream, elf64_linefix *buffer, uint64_t count, int64_t offset) {
  return elf_read_records(stream, buffer, count, offset, 0, 32, dec_linefix64);
}
elf64_linefix *genelf_readXlinefixes(FILE *stream, elf64_linefix *buffer, uint64_t count, int64_t offset,
                                     int elf_class) {
  return read_either<elf64_linefix, elf32_linefix>(
      buffer, elf_class, true, [&] { return elf_readlinefix(stream, nullptr, count, offset); },
      [&](elf64_linefix *b) { return elf64_readlinefix(stream, b, count, offset); }, elf_linefixes_to_64, count);
}
elf64_linefix *elf_linefixes_to_64(elf64_linefix *buffer, const elf32_linefix *in, uint64_t count) {
  return convert(buffer, in, count, [](const elf32_linefix &a, elf64_linefix &b) {
    b.lf_kind = a.lf_kind;
    for (int i = 0; i < 3; ++i)
      b.lf_value[i] = a.lf_value[i];
    b.lf_extra = a.lf_extra;
  });
}

const char *genelf_read_master_linefix(FILE *stream, int64_t offset, int elf_class) {
  master_text[0] = '\0';
  if (offset != -1) {
    if (!elf_seek(stream, offset))
      return master_text;
    uint32_t type = elf_read_u32(stream);
    if (type != 6 && type != 7) {
      elf_error("genelf_read_master_linefix: unexpected type");
      return master_text;
    }
  }
  size_t length = elf_class == 32 ? 16 : elf_class == 64 ? 28 : 0;
  if (length == 0)
    elf_bad_elfbits();
  if (length && !elf_read_bytes(stream, master_text, length))
    length = 0;
  master_text[length] = '\0';
  return master_text;
}
