// REL and RELA relocations: r_info packing, raw readers and writers of both classes, widening,
// narrowing and class dispatch.
#include "cpuservice/elf/elf_family_internal.h"
#include "cpuservice/elf/elf_records.h"

using namespace elf_family;

namespace {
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

}  // namespace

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
    b.r_offset = elf_narrow(a.r_offset);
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
      records, count, elf_class, elf_rels_to_32,
      [&](const elf32_rel *raw) { return elf_writerel(stream, raw, count); },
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
elf64_rela *genelf_readXrelas(FILE *stream, elf64_rela *buffer, uint64_t count, int64_t offset,
                              int elf_class) {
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
    b.r_offset = elf_narrow(a.r_offset);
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
