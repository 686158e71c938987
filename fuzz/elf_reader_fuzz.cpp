// The object-file reader on a file of fuzz bytes, with an error sink installed: every reader
// entry runs, none stops the process, and no single block it allocates is larger than the file
// (every table it reads is bounded by the bytes that are there).
#include <stdio.h>
#include <string.h>

#include <string>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "cpuservice/elf/elf_symnames.h"
#include "fuzz_support.h"
#include "general/gen_core.h"

namespace {

size_t g_limit = 0;  // largest block the reader may ask for
gen_calloc_fn_t g_calloc;
gen_realloc_fn_t g_realloc;

// Room for the fixed-size records a reader fills whatever the file holds.
constexpr size_t kSlack = 4096;

void *bounded_calloc(size_t count, size_t size) {
  FUZZ_CHECK(size == 0 || count <= (g_limit + kSlack) / size, "a block of %zu x %zu from a file of %zu",
             count, size, g_limit);
  return g_calloc(count, size);
}

void *bounded_realloc(void *block, ptrdiff_t size) {
  FUZZ_CHECK(size <= static_cast<ptrdiff_t>(g_limit + kSlack), "a block of %td from a file of %zu", size,
             g_limit);
  return g_realloc(block, size);
}

// Swaps the allocation hooks for the bounded ones while it lives.
struct BoundedHeap {
  explicit BoundedHeap(size_t limit) {
    g_limit = limit;
    g_calloc = gen_calloc_fn;
    g_realloc = gen_realloc_fn;
    gen_calloc_fn = bounded_calloc;
    gen_realloc_fn = bounded_realloc;
  }
  ~BoundedHeap() {
    gen_calloc_fn = g_calloc;
    gen_realloc_fn = g_realloc;
  }
};

void headers(FILE *f, const char *path) {
  rewind(f);
  elf_is_object_file(f, path);
  int cls = elf_get_class(f, 0, path);
  elf_is_big_endian(f, path);
  elf_is_archive_file(f, path);
  rewind(f);
  elf32_ehdr h32;
  elf_readheader(f, &h32);
  rewind(f);
  elf64_ehdr h64;
  elf64_readheader(f, &h64);
  rewind(f);
  elf_readheader_as64(f, &h64, cls);
  genelf_header x;
  if (genelf_readXheader(f, 0, &x, cls)) {
    gen_free_fn(
        genelf_readXsections(f, nullptr, x.e_shnum, static_cast<int64_t>(x.e_shoff), x.e_shentsize, cls));
    gen_free_fn(
        genelf_readXprogheaders(f, nullptr, x.e_phnum, static_cast<int64_t>(x.e_phoff), x.e_phentsize, cls));
  }
  gen_free_fn(elf_readsections(f, nullptr, h32.e_shnum, h32.e_shoff, h32.e_shentsize));
  gen_free_fn(
      elf64_readsections(f, nullptr, h64.e_shnum, static_cast<int64_t>(h64.e_shoff), h64.e_shentsize));
}

void sections(FILE *f) {
  rewind(f);
  elf64_shdr *shdrs = nullptr;
  char *names = nullptr;
  uint32_t count = elf_read_section_headers_and_names(f, &shdrs, &names);
  for (uint32_t i = 0; i < count && i < 64; ++i) {
    gen_free_fn(elf_read_section_name(f, count, 1, shdrs, i));
    if (shdrs[i].sh_type == 2 || shdrs[i].sh_type == 11) {
      uint64_t n = 0;
      genelf_header x;
      rewind(f);
      int cls = elf_get_class(f, 0, nullptr);
      if (genelf_readXheader(f, 0, &x, cls))
        gen_free_fn(genelf_readXsymtab(nullptr, f, 0, nullptr, &x, shdrs, i, cls, &n));
    }
  }
  gen_free_fn(shdrs);
  gen_free_fn(names);
  rewind(f);
  elf_section_rec *records = nullptr;
  count = elf_read_section_table(f, &records, &names);
  gen_free_fn(records);
  gen_free_fn(names);
  for (const char *name : {".text", ".symtab", ".strtab", ".debug_info", ""}) {
    gen_free_fn(elf_find_section_header_at(f, name, 0));
    uint64_t size = 0;
    void *bytes = nullptr;
    elf_read_named_section(f, name, 0, &size, &bytes);
    gen_free_fn(bytes);
  }
}

void symbols(FILE *f) {
  rewind(f);
  uint64_t *offsets = nullptr, names_size = 0;
  char *names = nullptr;
  uint8_t *classes = nullptr;
  elf_read_symbol_names(f, &offsets, &names, &names_size, 15, &classes);
  gen_free_fn(offsets);
  gen_free_fn(names);
  gen_free_fn(classes);
  rewind(f);
  elf64_sym *syms = nullptr;
  char *strings = nullptr;
  genelf_read_symtab_and_strings(f, &syms, &strings);
  gen_free_fn(syms);
  gen_free_fn(strings);
  rewind(f);
  elf32_sym *syms32 = nullptr;
  elf_read_symbol_and_string_table(f, &syms32, &strings);
  gen_free_fn(syms32);
  gen_free_fn(strings);
}

// The record readers at fuzz-chosen offsets and counts.
void records(FILE *f, uint64_t count, int64_t offset, int cls) {
  gen_free_fn(genelf_readXsymbols(f, nullptr, count, offset, 0, cls));
  gen_free_fn(genelf_readXrels(f, nullptr, count, offset, cls));
  gen_free_fn(genelf_readXrelas(f, nullptr, count, offset, cls));
  gen_free_fn(genelf_readXdyns(f, nullptr, count, offset, cls));
  gen_free_fn(genelf_readXlinefixes(f, nullptr, count, offset, cls));
  genelf_read_master_linefix(f, offset, cls);
  genelf_xsym sym;
  if (fseek(f, offset, SEEK_SET) == 0)
    genelf_readXsymbol(f, &sym, 0, cls, 0xff00);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string path = fuzz_write_file("object.o", data, size);
  FILE *f = fopen(path.c_str(), "rb");
  if (!f)
    return 0;
  {
    ElfStateGuard guard;  // each input starts with the byte order unset
    BoundedHeap heap(size);
    headers(f, path.c_str());
    sections(f);
    symbols(f);
    uint64_t count = size >= 2 ? data[size - 1] | data[size - 2] << 8 : 1;
    // Anywhere in the file and a little past its end.
    uint32_t at = size >= 5 ? data[size - 3] | data[size - 4] << 8 | data[size - 5] << 16 : 0;
    int64_t offset = static_cast<int64_t>(at % (size + 64));
    for (int cls : {32, 64})
      records(f, count, offset, cls);
    gen_free_fn(elf_find_section_header_in_file(path.c_str(), ".text"));
  }
  fclose(f);
  return 0;
}
