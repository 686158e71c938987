// Dynamic entries and line-fix records: raw readers, widening and class dispatch, and the master
// line-fix record.
#include "cpuservice/elf/elf_family_internal.h"
#include "cpuservice/elf/elf_records.h"

using namespace elf_family;

namespace {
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
      [&](elf64_linefix *b) { return elf64_readlinefix(stream, b, count, offset); }, elf_linefixes_to_64,
      count);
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
