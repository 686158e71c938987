// Section-header tables: raw readers of both classes, widening and narrowing, the table with its
// names, and section lookup by name.
#include <string.h>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_object_internal.h"
#include "cpuservice/elf/elf_reader.h"
#include "general/gen_fileops.h"
#include "general/gen_viewpath.h"

namespace {
const size_t shdr32_size = 40;
const size_t shdr64_size = 64;

bool decode32(elf_cursor &c, elf32_shdr &s) {
  s.sh_name = c.u32();
  s.sh_type = c.u32();
  s.sh_flags = c.u32();
  s.sh_addr = c.u32();
  s.sh_offset = c.u32();
  s.sh_size = c.u32();
  s.sh_link = c.u32();
  s.sh_info = c.u32();
  s.sh_addralign = c.u32();
  s.sh_entsize = c.u32();
  return true;
}

bool decode64(elf_cursor &c, elf64_shdr &s) {
  s.sh_name = c.u32();
  s.sh_type = c.u32();
  s.sh_flags = c.u64();
  s.sh_addr = c.u64();
  s.sh_offset = c.u64();
  s.sh_size = c.u64();
  s.sh_link = c.u32();
  s.sh_info = c.u32();
  s.sh_addralign = c.u64();
  s.sh_entsize = c.u64();
  return true;
}

template <typename In, typename Out> void copy_section(const In &in, Out &out) {
  out.sh_name = in.sh_name;
  out.sh_type = in.sh_type;
  out.sh_flags = in.sh_flags;
  out.sh_addr = in.sh_addr;
  out.sh_offset = in.sh_offset;
  out.sh_size = in.sh_size;
  out.sh_link = in.sh_link;
  out.sh_info = in.sh_info;
  out.sh_addralign = in.sh_addralign;
  out.sh_entsize = in.sh_entsize;
}

void narrow_section(const elf64_shdr &in, elf32_shdr &out) {
  out.sh_name = in.sh_name;
  out.sh_type = in.sh_type;
  out.sh_flags = elf_narrow(in.sh_flags);
  out.sh_addr = elf_narrow(in.sh_addr);
  out.sh_offset = elf_narrow(in.sh_offset);
  out.sh_size = elf_narrow(in.sh_size);
  out.sh_link = in.sh_link;
  out.sh_info = in.sh_info;
  out.sh_addralign = elf_narrow(in.sh_addralign);
  out.sh_entsize = elf_narrow(in.sh_entsize);
}

}  // namespace

elf32_shdr *elf_readsections(FILE *stream, elf32_shdr *buffer, uint64_t count, int64_t offset,
                             uint64_t entry) {
  return elf_read_records(stream, buffer, count, offset, entry, shdr32_size, decode32);
}

elf64_shdr *elf64_readsections(FILE *stream, elf64_shdr *buffer, uint64_t count, int64_t offset,
                               uint64_t entry) {
  return elf_read_records(stream, buffer, count, offset, entry, shdr64_size, decode64);
}

elf64_shdr *genelf_readXsections(FILE *stream, elf64_shdr *buffer, uint64_t count, int64_t offset,
                                 uint64_t entry, int elf_class) {
  if (elf_class == 64)
    return elf64_readsections(stream, buffer, count, offset, entry);
  if (elf_class != 32) {
    elf_bad_elfbits();
    return nullptr;
  }
  elf32_shdr *raw = elf_readsections(stream, nullptr, count, offset, entry);
  if (!raw)
    return nullptr;
  elf64_shdr *out = elf_sections_to_64(buffer, raw, count);
  gen_free_fn(raw);
  return out;
}

elf64_shdr *elf_sections_to_64(elf64_shdr *buffer, const elf32_shdr *in, uint64_t count) {
  bool owned;
  elf64_shdr *out = static_cast<elf64_shdr *>(elf_array_for(buffer, count, sizeof *out, &owned));
  for (uint64_t i = 0; out && i < count; ++i)
    copy_section(in[i], out[i]);
  return out;
}

elf32_shdr *elf_sections_to_32(elf32_shdr *buffer, const elf64_shdr *in, uint64_t count) {
  bool owned;
  elf32_shdr *out = static_cast<elf32_shdr *>(elf_array_for(buffer, count, sizeof *out, &owned));
  for (uint64_t i = 0; out && i < count; ++i)
    narrow_section(in[i], out[i]);
  return out;
}

// ---- The object loader shared by the whole-file readers ----

elf_object::~elf_object() {
  gen_free_fn(sections);
  gen_free_fn(names);
}

void elf_object::release(elf64_shdr **headers, char **table) {
  *headers = sections;
  *table = names;
  sections = nullptr;
  names = nullptr;
}

const char *elf_name_in(const char *table, uint64_t size, uint64_t offset) {
  if (table && offset < size)
    return table + offset;
  elf_error("ELF name offset out of range");
  return nullptr;
}

char *elf_read_linked_strtab(FILE *stream, const elf_object &o, uint32_t index, uint64_t *size) {
  if (index >= o.header.e_shnum) {
    elf_error("Invalid section");
    return nullptr;
  }
  *size = o.sections[index].sh_size;
  return elf_read_strtab_at(stream, o.base, o.sections[index].sh_offset, *size);
}

bool elf_load_object(FILE *stream, int64_t base, bool with_names, elf_object *o) {
  o->base = base;
  if (!elf_seek(stream, base))
    return false;
  o->elf_class = elf_get_class(stream, base, nullptr);
  genelf_header &h = o->header;
  int64_t table;
  if (!genelf_readXheader(stream, base, &h, o->elf_class) || h.e_shoff == 0 || h.e_shnum == 0 ||
      !elf_add_offset(base, h.e_shoff, &table))
    return false;
  o->sections = genelf_readXsections(stream, nullptr, h.e_shnum, table, h.e_shentsize, o->elf_class);
  if (!o->sections || !with_names)
    return o->sections != nullptr;
  if (h.e_shstrndx < h.e_shnum && o->sections[h.e_shstrndx].sh_size == 0) {
    elf_error("ELF section string table is empty");
    return false;
  }
  o->names = elf_read_linked_strtab(stream, *o, h.e_shstrndx, &o->names_size);
  if (!o->names)
    return false;
  for (uint32_t i = 0; i < h.e_shnum; ++i)
    if (!elf_name_in(o->names, o->names_size, o->sections[i].sh_name))
      return false;
  return true;
}

bool elf_load_object_here(FILE *stream, elf_object *o) {
  int64_t base = ftello(stream);
  return base >= 0 && elf_load_object(stream, base, true, o);
}

int64_t elf_find_named_section(const elf_object &o, const char *name, uint32_t first) {
  for (uint32_t i = first; i < o.header.e_shnum; ++i)
    if (strcmp(o.names + o.sections[i].sh_name, name) == 0)
      return i;
  return -1;
}

// ---- Tables with names ----

uint32_t elf_read_section_headers_and_names(FILE *stream, elf64_shdr **headers, char **names) {
  *headers = nullptr;
  *names = nullptr;
  elf_object o;
  if (!elf_load_object_here(stream, &o))
    return 0;
  o.release(headers, names);
  return o.header.e_shnum;
}

uint32_t elf_read_section_table(FILE *stream, elf_section_rec **records, char **names) {
  *records = nullptr;
  elf64_shdr *headers;
  uint32_t count = elf_read_section_headers_and_names(stream, &headers, names);
  if (count == 0)
    return 0;
  *records = elf_sections_to_32(nullptr, headers, count);
  gen_free_fn(headers);
  if (!*records) {
    gen_free_fn(*names);
    *names = nullptr;
    return 0;
  }
  return count;
}

char *elf_read_section_name_at(FILE *stream, uint32_t count, uint32_t strndx, const elf64_shdr *headers,
                               uint32_t index, int64_t base) {
  if (!headers || strndx >= count || index >= count) {
    elf_error("Invalid section");
    return nullptr;
  }
  const elf64_shdr &table = headers[strndx];
  uint64_t offset = headers[index].sh_name;
  int64_t start;
  if (offset >= table.sh_size || !elf_add_offset(base, table.sh_offset, &start) ||
      !elf_add_offset(start, offset, &start))
    return nullptr;
  off_t here = ftello(stream);
  if (!elf_seek(stream, start))
    return nullptr;
  // The name ends at its NUL, which must lie inside the table and the file.
  uint64_t limit = table.sh_size - offset;
  size_t capacity = 512, length = 0;
  char *text = static_cast<char *>(elf_malloc(capacity));
  int c = 1;
  while (text && c != 0) {
    c = length < limit ? getc(stream) : -1;
    if (c < 0) {
      gen_free_fn(text);
      text = nullptr;
    } else if (length + 1 == capacity) {
      char *grown = static_cast<char *>(gen_realloc_fn(text, static_cast<ptrdiff_t>(capacity * 2)));
      if (!grown)
        gen_free_fn(text);
      text = grown;
      capacity *= 2;
    }
    if (text)
      text[length++] = static_cast<char>(c);
  }
  if (here >= 0)
    fseeko(stream, here, SEEK_SET);
  if (!text)
    return nullptr;
  char *copy = static_cast<char *>(elf_malloc(length));
  if (copy)
    memcpy(copy, text, length);
  gen_free_fn(text);
  return copy;
}

char *elf_read_section_name(FILE *stream, uint32_t count, uint32_t strndx, const elf64_shdr *headers,
                            uint32_t index) {
  return elf_read_section_name_at(stream, count, strndx, headers, index, 0);
}

elf64_shdr *elf_find_section_header_at(FILE *stream, const char *name, int64_t base) {
  elf_object o;
  if (!name || !elf_load_object(stream, base, true, &o))
    return nullptr;
  int64_t i = elf_find_named_section(o, name, 0);
  if (i < 0)
    return nullptr;
  elf64_shdr *copy = static_cast<elf64_shdr *>(elf_malloc(sizeof *copy));
  if (copy)
    *copy = o.sections[i];
  return copy;
}

elf64_shdr *elf_find_section_header(FILE *stream, const char *name) {
  return elf_find_section_header_at(stream, name, 0);
}

elf64_shdr *elf_find_section_header_in_file(const char *path, const char *name) {
  FILE *stream = gen_vp_fopen(path, "rb");
  if (!stream)
    return nullptr;
  elf64_shdr *found = elf_find_section_header(stream, name);
  gen_safe_fclose(path, "object file", stream);
  return found;
}

int elf_read_named_section(FILE *stream, const char *name, int64_t base, uint64_t *size, void **data) {
  *data = nullptr;
  *size = 0;
  elf_object o;
  if (!name || !elf_load_object(stream, base, true, &o))
    return -1;
  int64_t i = elf_find_named_section(o, name, 1);
  if (i < 0)
    return -2;
  const elf64_shdr &s = o.sections[i];
  // The size is the caller's from here on, also when the section cannot be read.
  *size = s.sh_size;
  if (s.sh_size > UINT32_MAX)
    return -3;
  if (s.sh_size == 0)
    return 0;
  // The read checks the end of the file before it allocates: a hostile size costs no memory.
  int64_t position;
  if (!elf_add_offset(base, s.sh_offset, &position) || !elf_seek(stream, position) ||
      !(*data = elf_read_bytes(stream, nullptr, s.sh_size)))
    return -1;
  return 0;
}

int32_t elf_shndx_from_file(uint32_t value) {
  if (value > 0xffff) {
    elf_error("Invalid section");
    return 0;
  }
  return value >= ELF_SHN_LORESERVE ? static_cast<int32_t>(value) - 0x10000 : static_cast<int32_t>(value);
}

uint32_t elf_shndx_to_file(int32_t value) {
  return value >= -65536 && value <= -1 ? static_cast<uint32_t>(value + 0x10000)
                                        : static_cast<uint32_t>(value);
}
