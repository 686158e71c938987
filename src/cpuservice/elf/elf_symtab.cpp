// Symbols with extended section indices: one symbol, a whole symbol table with its SYMTAB_SHNDX
// words, and the way back to file form.
#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "cpuservice/elf/elf_symtab_internal.h"

namespace {
const uint64_t sym32_size = 16, sym64_size = 24;

// Restores a stream position when it leaves scope.
class PositionKeeper {
public:
  explicit PositionKeeper(FILE *stream) : stream_(stream), here_(ftello(stream)) {}
  ~PositionKeeper() {
    if (here_ >= 0)
      fseeko(stream_, here_, SEEK_SET);
  }
  PositionKeeper(const PositionKeeper &) = delete;
  PositionKeeper &operator=(const PositionKeeper &) = delete;

private:
  FILE *stream_;
  off_t here_;
};
}  // namespace

uint64_t elf_default_sym_size(int elf_class) {
  return elf_class == 32 ? sym32_size : elf_class == 64 ? sym64_size : 0;
}

void elf_decode_xsym(elf_cursor &c, int elf_class, genelf_xsym &s) {
  s.st_name = c.u32();
  if (elf_class == 32) {
    s.st_value = c.u32();
    s.st_size = c.u32();
    s.st_info = c.u8();
    s.st_other = c.u8();
    s.st_shndx = c.u16();
  } else {
    s.st_info = c.u8();
    s.st_other = c.u8();
    s.st_shndx = c.u16();
    s.st_value = c.u64();
    s.st_size = c.u64();
  }
}

bool elf_resolve_xsym(genelf_xsym &s, uint32_t shndx_word) {
  if (s.st_shndx == ELF_SHN_XINDEX) {
    if (shndx_word < ELF_SHN_LORESERVE) {
      elf_error("symbol requires SYMTAB_SHNDX mapping");
      return false;
    }
    s.st_shndx = static_cast<int32_t>(shndx_word);
  } else if (s.st_shndx >= ELF_SHN_LORESERVE) {
    s.st_shndx = elf_shndx_from_file(static_cast<uint32_t>(s.st_shndx));
  }
  return true;
}

genelf_xsym *genelf_readXsymbol(FILE *stream, genelf_xsym *record, uint64_t entry, int elf_class,
                                uint32_t shndx_word) {
  uint64_t size = elf_default_sym_size(elf_class);
  if (size == 0) {
    elf_bad_elfbits();
    return nullptr;
  }
  if (entry == 0)
    entry = size;
  uint8_t bytes[24];
  if (entry < size || !elf_order_ready() || !elf_read_bytes(stream, bytes, size) ||
      (entry > size && !elf_seek_cur(stream, static_cast<int64_t>(entry - size))))
    return nullptr;
  genelf_xsym s;
  elf_cursor c{bytes};
  elf_decode_xsym(c, elf_class, s);
  if (!elf_resolve_xsym(s, shndx_word))
    return nullptr;
  genelf_xsym *out = record ? record : static_cast<genelf_xsym *>(elf_malloc(sizeof s));
  if (out)
    *out = s;
  return out;
}

uint32_t *elf_read_symtab_shndx(const char *path, FILE *stream, int64_t base, const genelf_header *header,
                                const elf64_shdr *sections, uint32_t symtab, uint64_t *count) {
  (void)path;
  *count = 0;
  if (!header || !sections)
    return nullptr;
  for (uint32_t i = 0; i < header->e_shnum; ++i) {
    const elf64_shdr &s = sections[i];
    if (s.sh_type != ELF_SHT_SYMTAB_SHNDX || s.sh_link != symtab)
      continue;
    PositionKeeper keep(stream);
    int64_t position;
    uint64_t words = s.sh_size / 4;
    if (words == 0 || !elf_add_offset(base, s.sh_offset, &position) || !elf_seek(stream, position))
      return nullptr;
    uint32_t *out = elf_read_u32_array(stream, nullptr, words);
    if (out)
      *count = words;
    return out;
  }
  return nullptr;
}

genelf_xsym *genelf_readXsymtab(const char *path, FILE *stream, int64_t base, genelf_xsym *buffer,
                                const genelf_header *header, const elf64_shdr *sections, uint32_t symtab,
                                int elf_class, uint64_t *count) {
  *count = 0;
  if (!header || !sections || symtab >= header->e_shnum)
    return nullptr;
  uint64_t size = elf_default_sym_size(elf_class);
  if (size == 0) {
    elf_bad_elfbits();
    return nullptr;
  }
  const elf64_shdr &table = sections[symtab];
  uint64_t entry = table.sh_entsize ? table.sh_entsize : size;
  if (entry < size)
    return nullptr;
  uint64_t n = table.sh_size / entry;
  int64_t position;
  uint8_t *bytes = nullptr;
  if (n == 0 || !elf_add_offset(base, table.sh_offset, &position) ||
      !elf_read_table_bytes(stream, position, n, entry, &bytes))
    return nullptr;
  bool owned;
  genelf_xsym *out = static_cast<genelf_xsym *>(elf_array_for(buffer, n, sizeof *out, &owned));
  uint32_t *words = nullptr;
  uint64_t word_count = 0;
  bool words_read = false;
  for (uint64_t i = 0; out && i < n; ++i) {
    elf_cursor c{bytes + i * entry};
    elf_decode_xsym(c, elf_class, out[i]);
    if (out[i].st_shndx == ELF_SHN_XINDEX && !words_read) {
      words = elf_read_symtab_shndx(path, stream, base, header, sections, symtab, &word_count);
      words_read = true;
      if (!words || word_count < n) {
        elf_error(words ? "ELF SYMTAB_SHNDX section too short" : "symbol requires SYMTAB_SHNDX mapping");
        break;
      }
    }
    if (!elf_resolve_xsym(out[i], words ? words[i] : 0))
      break;
    if (i + 1 == n)
      *count = n;
  }
  gen_free_fn(bytes);
  gen_free_fn(words);
  if (*count == 0 && out && owned)
    gen_free_fn(out);
  return *count ? out : nullptr;
}

elf64_sym *genelf_symbols_to_elf64(elf64_sym *buffer, const genelf_xsym *in, uint64_t count,
                                   uint32_t *shndx_words) {
  bool owned;
  elf64_sym *out = in ? static_cast<elf64_sym *>(elf_array_for(buffer, count, sizeof *out, &owned)) : nullptr;
  for (uint64_t i = 0; out && i < count; ++i) {
    const genelf_xsym &s = in[i];
    uint32_t file = elf_shndx_to_file(s.st_shndx);
    uint32_t word = 0;
    out[i] = {s.st_name, s.st_info, s.st_other, static_cast<uint16_t>(file), s.st_value, s.st_size};
    if (s.st_shndx >= ELF_SHN_LORESERVE) {
      if (!shndx_words) {
        elf_error("symbol requires SYMTAB_SHNDX section");
        if (owned)
          gen_free_fn(out);
        return nullptr;
      }
      out[i].st_shndx = ELF_SHN_XINDEX;
      word = static_cast<uint32_t>(s.st_shndx);
    }
    if (shndx_words)
      shndx_words[i] = word;
  }
  return out;
}
