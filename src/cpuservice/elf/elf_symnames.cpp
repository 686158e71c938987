// Symbol names with classification bits, and symbol tables with their string tables.
#include "cpuservice/elf/elf_symnames.h"

#include <string.h>

#include <vector>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_object_internal.h"
#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "cpuservice/elf/elf_symtab_internal.h"

namespace {
bool starts(const char *text, const char *prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool starts_any(const char *text, const char *const *prefixes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (starts(text, prefixes[i]))
      return true;
  return false;
}

// Markers the toolchain emits around files and line tables; never listed.
bool is_marker(const char *name) {
  static const char *const kinds[] = {"bof", "eof", "bdt", "edt", "zb.f", "lin"};
  return starts(name, "..") && starts_any(name + 2, kinds, sizeof kinds / sizeof *kinds);
}

bool is_selected(const genelf_xsym &s) {
  unsigned binding = s.st_info >> 4;
  return (binding == ELF_STB_GLOBAL || binding == ELF_STB_WEAK) && s.st_shndx != 0;
}

uint8_t classify(const char *name, const char *section_name, unsigned flags) {
  uint8_t bits = 0;
  if ((flags & ELF_SYMCLASS_TID) && elf_is_tid_symbol(name))
    bits |= ELF_SYMCLASS_TID;
  if ((flags & ELF_SYMCLASS_LINKONCE) && section_name && elf_is_linkonce_section(section_name))
    bits |= ELF_SYMCLASS_LINKONCE;
  if ((flags & ELF_SYMCLASS_CALLER_CALLEE) && elf_is_caller_callee_symbol(name))
    bits |= ELF_SYMCLASS_CALLER_CALLEE;
  if ((flags & ELF_SYMCLASS_LXTDA) && elf_is_lxtda_symbol(name))
    bits |= ELF_SYMCLASS_LXTDA;
  return bits;
}

// The names chosen from one symbol table: their offsets in its string table, which it owns.
struct Selection {
  std::vector<uint64_t> names;
  std::vector<uint8_t> classes;
  char *strings = nullptr;
  uint64_t strings_size = 0;
  Selection() = default;
  Selection(const Selection &) = delete;
  Selection &operator=(const Selection &) = delete;
  ~Selection() { gen_free_fn(strings); }
};

// Reads the symbol table of section index and selects its defined global and weak symbols.
bool select_symbols(FILE *stream, const elf_object &o, uint32_t index, unsigned flags, Selection *out) {
  const elf64_shdr &table = o.sections[index];
  uint64_t default_size = elf_default_sym_size(o.elf_class);
  uint64_t entry = table.sh_entsize;
  if (default_size == 0 || entry < default_size)
    return false;
  char *strings = out->strings = elf_read_linked_strtab(stream, o, table.sh_link, &out->strings_size);
  uint64_t word_count = 0;
  uint32_t *words =
      strings ? elf_read_symtab_shndx(nullptr, stream, o.base, &o.header, o.sections, index, &word_count)
              : nullptr;
  uint64_t n = table.sh_size / entry;
  uint8_t *bytes = nullptr;
  int64_t position;
  bool ok = strings && (!words || word_count >= n);
  if (strings && !ok)
    elf_error("ELF SYMTAB_SHNDX section too short");
  ok = ok && n > 0 && elf_add_offset(o.base, table.sh_offset, &position) &&
       elf_read_table_bytes(stream, position, n, entry, &bytes);
  for (uint64_t i = 0; ok && i < n; ++i) {
    genelf_xsym s;
    elf_cursor c{bytes + i * entry};
    elf_decode_xsym(c, o.elf_class, s);
    ok = elf_resolve_xsym(s, words ? words[i] : 0);
    const char *name = ok && is_selected(s) ? elf_name_in(strings, out->strings_size, s.st_name) : nullptr;
    if (!name) {
      ok = ok && !is_selected(s);
      continue;
    }
    if (is_marker(name))
      continue;
    bool ordinary = s.st_shndx > 0 && static_cast<uint32_t>(s.st_shndx) < o.header.e_shnum;
    const char *section_name = ordinary ? o.names + o.sections[s.st_shndx].sh_name : nullptr;
    out->names.push_back(s.st_name);
    out->classes.push_back(classify(name, section_name, flags));
  }
  gen_free_fn(bytes);
  gen_free_fn(words);
  return ok;
}

// Packs the selected names into *names; false when a block cannot be allocated.
bool hand_out(const Selection &sel, uint64_t **offsets, char **names, uint64_t *names_size,
              uint8_t **classes) {
  size_t n = sel.classes.size();
  uint64_t total = 0;
  *offsets = static_cast<uint64_t *>(elf_malloc(n * sizeof(uint64_t)));
  if (!*offsets)
    return false;
  for (size_t i = 0; i < n; ++i) {
    (*offsets)[i] = total;
    total += strlen(sel.strings + sel.names[i]) + 1;
  }
  *names = static_cast<char *>(elf_malloc(total));
  if (classes)
    *classes = static_cast<uint8_t *>(elf_malloc(n));
  if (!*names || (classes && !*classes))
    return false;
  for (size_t i = 0; i < n; ++i) {
    const char *name = sel.strings + sel.names[i];
    memcpy(*names + (*offsets)[i], name, strlen(name) + 1);
  }
  if (classes)
    memcpy(*classes, sel.classes.data(), n);
  *names_size = total;
  return true;
}

template <typename T> void clear(T **block) {
  gen_free_fn(*block);
  *block = nullptr;
}
}  // namespace

bool elf_is_tid_symbol(const char *name) {
  static const char *const prefixes[] = {"__TID_", "__T_", "__LSG_", "__SDG_"};
  const size_t n = sizeof prefixes / sizeof *prefixes;
  if (!name)
    return false;
  if (starts_any(name, prefixes, n))
    return true;
  return (name[0] == '_' || name[0] == '.') && name[1] != '\0' && starts_any(name + 1, prefixes, n);
}

bool elf_is_linkonce_section(const char *section_name) {
  return section_name && starts(section_name, ".zeb.linkonce.");
}

bool elf_is_caller_callee_symbol(const char *name) {
  if (!name || !starts(name, "__"))
    return false;
  const char *from = name[2] == '_' ? name + 1 : name;
  return starts(from, "__caller.") || starts(from, "__callee.");
}

bool elf_is_lxtda_symbol(const char *name) { return name && starts(name, "..lxtda"); }

uint64_t elf_read_symbol_names(FILE *stream, uint64_t **offsets, char **names, uint64_t *names_size,
                               unsigned flags, uint8_t **classes) {
  if (!offsets || (names == nullptr) != (names_size == nullptr)) {
    gen_fatal(1, "invalid invocation of elf_read_symbol_names()");
    return 0;
  }
  *offsets = nullptr;
  if (names) {
    *names = nullptr;
    *names_size = 0;
  }
  if (classes)
    *classes = nullptr;
  elf_object o;
  if (!elf_load_object_here(stream, &o))
    return 0;
  int64_t symtab = elf_find_named_section(o, ".symtab", 0);
  if (symtab < 0)
    return 0;
  Selection sel;
  bool ok = select_symbols(stream, o, static_cast<uint32_t>(symtab), flags, &sel);
  uint64_t count = ok ? sel.classes.size() : 0;
  if (count && names && !hand_out(sel, offsets, names, names_size, classes)) {
    clear(offsets);
    clear(names);
    if (classes)
      clear(classes);
    *names_size = 0;
    count = 0;
  }
  return count;
}

uint64_t genelf_read_symtab_and_strings(FILE *stream, elf64_sym **symbols, char **strings) {
  if (!stream || !symbols || !strings)
    return 0;
  *symbols = nullptr;
  *strings = nullptr;
  elf_object o;
  if (!elf_load_object_here(stream, &o))
    return 0;
  int64_t index = elf_find_named_section(o, ".symtab", 0);
  if (index < 0)
    index = elf_find_named_section(o, ".dynsym", 0);
  uint64_t size = elf_default_sym_size(o.elf_class);
  if (index < 0 || size == 0)
    return 0;
  const elf64_shdr &table = o.sections[index];
  uint64_t entry = table.sh_entsize ? table.sh_entsize : size;
  if (entry < size)
    return 0;
  uint64_t count = table.sh_size / entry;
  int64_t position;
  if (count == 0 || !elf_add_offset(o.base, table.sh_offset, &position))
    return 0;
  *symbols = genelf_readXsymbols(stream, nullptr, count, position, entry, o.elf_class);
  uint64_t strings_size = 0;
  *strings = *symbols ? elf_read_linked_strtab(stream, o, table.sh_link, &strings_size) : nullptr;
  for (uint64_t i = 0; *strings && i < count; ++i)
    if (!elf_name_in(*strings, strings_size, (*symbols)[i].st_name))
      clear(strings);
  if (!*symbols || !*strings) {
    clear(symbols);
    clear(strings);
    return 0;
  }
  return count;
}

uint64_t elf_read_symbol_and_string_table(FILE *stream, elf32_sym **symbols, char **strings) {
  if (!stream || !symbols || !strings)
    return 0;
  *symbols = nullptr;
  elf64_sym *wide = nullptr;
  uint64_t count = genelf_read_symtab_and_strings(stream, &wide, strings);
  if (count == 0)
    return 0;
  *symbols = static_cast<elf32_sym *>(elf_malloc(count * sizeof(elf32_sym)));
  for (uint64_t i = 0; *symbols && i < count; ++i) {
    if ((wide[i].st_value >> 32) || (wide[i].st_size >> 32))
      elf_file_overflow();
    elf_symbols_to_32(&(*symbols)[i], &wide[i], 1);
  }
  gen_free_fn(wide);
  if (!*symbols) {
    clear(strings);
    return 0;
  }
  return count;
}
