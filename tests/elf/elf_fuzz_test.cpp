// Every truncation and a few thousand seeded corruptions of small objects and of an archive, through
// every reader with an error sink: no crash and no exit, no allocation beyond the file's size, and
// either a result or -1 in the sink with no output.
#include <string.h>

#include <random>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "cpuservice/elf/elf_symnames.h"
#include "elf_fixture.h"

namespace {
// The hook is a plain function and can carry no state, hence a global. Set it to 0 before each
// input.
size_t largest_request = 0;
void *recording_calloc(size_t count, size_t size) {
  // Noted before the call is passed on, so a request that then fails is counted too.
  if (count * size > largest_request)
    largest_request = count * size;
  return gen_checked_calloc(count, size);
}

// What the readers gave for one input.
struct Outcome {
  bool failed_quietly = false;  // some reader failed without leaving -1 in the sink
  bool table = false;           // the section table was read
};

void check_output(bool ok, const void *output, Outcome *o, int sink) {
  EXPECT_EQ(ok, output != nullptr);
  // Only recorded here, not failed: the truncation test demands that it stays false, the
  // corruption tests do not look at it.
  if (!ok && sink == 0)
    o->failed_quietly = true;
}

// Runs every reader on the object at base of the bytes.
Outcome read_everything(const std::vector<uint8_t> &bytes, int64_t base) {
  Outcome o;
  ScopedSink sink;
  Stream s(bytes);
  FILE *f = s.get();
  // Goes before each group of readers. It undoes the position the last one left, and it clears the
  // sink so that an earlier -1 is not taken for the next reader's failure.
  auto at_base = [&] {
    sink.clear();
    fseeko(f, base, SEEK_SET);
  };
  at_base();
  elf_is_object_file(f, nullptr);
  elf_is_big_endian(f, nullptr);
  elf_is_archive_file(f, nullptr);
  // May be -1 for a damaged identification. It is passed on all the same, so the record readers
  // meet a bad class as well.
  int cls = elf_get_class(f, base, nullptr);

  at_base();
  elf_section_rec *records;
  char *names;
  uint32_t n = elf_read_section_table(f, &records, &names);
  check_output(n != 0, records, &o, sink.value());
  EXPECT_EQ(n != 0, names != nullptr);
  o.table = n != 0;
  gen_free_fn(records);
  gen_free_fn(names);

  at_base();
  elf64_shdr *headers;
  // These headers are kept for the record readers below and freed at the very end; the names are
  // not needed again.
  n = elf_read_section_headers_and_names(f, &headers, &names);
  check_output(n != 0, headers, &o, sink.value());
  gen_free_fn(names);

  at_base();
  gen_free_fn(elf_find_section_header_at(f, ".text", base));
  at_base();
  uint64_t size;
  void *data;
  int rc = elf_read_named_section(f, ".data", base, &size, &data);
  // A buffer comes back exactly when the call succeeds and the section has bytes. An empty section
  // is therefore a success with a null pointer, and -2 always goes with size 0.
  EXPECT_EQ(rc == 0 && size != 0, data != nullptr);
  EXPECT_TRUE(rc == 0 || data == nullptr);
  EXPECT_TRUE(rc != -2 || size == 0);
  gen_free_fn(data);

  at_base();
  uint64_t *offsets;
  char *block;
  uint64_t block_size;
  uint8_t *classes;
  uint64_t count = elf_read_symbol_names(f, &offsets, &block, &block_size, 0xf, &classes);
  // The three outputs come together or not at all; a count of 0 with one of them set would leave
  // the caller unsure what to free.
  EXPECT_EQ(count != 0, offsets != nullptr);
  EXPECT_EQ(count != 0, block != nullptr);
  EXPECT_EQ(count != 0, classes != nullptr);
  gen_free_fn(offsets);
  gen_free_fn(block);
  gen_free_fn(classes);

  at_base();
  elf32_sym *symbols;
  char *strings;
  count = elf_read_symbol_and_string_table(f, &symbols, &strings);
  EXPECT_EQ(count != 0, symbols != nullptr);
  EXPECT_EQ(count != 0, strings != nullptr);
  gen_free_fn(symbols);
  gen_free_fn(strings);

  // The record readers, driven by whatever the header says.
  at_base();
  elf64_ehdr plain;
  elf_readheader_as64(f, &plain, cls);
  at_base();
  genelf_header h;
  // Both are needed: h supplies the count and the name-table index, headers the entries that the
  // loop walks.
  if (genelf_readXheader(f, base, &h, cls) && headers) {
    for (uint32_t i = 0; i < h.e_shnum; ++i) {
      gen_free_fn(elf_read_section_name_at(f, h.e_shnum, h.e_shstrndx, headers, i, base));
      if (headers[i].sh_type == ELF_SHT_SYMTAB) {
        uint64_t symbol_count;
        gen_free_fn(genelf_readXsymtab("fuzz", f, base, nullptr, &h, headers, i, cls, &symbol_count));
        gen_free_fn(elf_read_symtab_shndx("fuzz", f, base, &h, headers, i, &symbol_count));
      }
      // A damaged header may hold entry size 0, which must not become a divisor. With size 24 and
      // entry size 8 the readers are asked for 3 records.
      uint64_t entries = headers[i].sh_entsize ? headers[i].sh_size / headers[i].sh_entsize : 0;
      // Keeping the low 32 bits makes the sum with base a positive position: an offset of all ones
      // becomes 4294967295. It may still lie far beyond the file, which the readers have to cope
      // with.
      int64_t at = base + static_cast<int64_t>(headers[i].sh_offset & 0xffffffff);
      if (headers[i].sh_type == ELF_SHT_REL)
        gen_free_fn(genelf_readXrels(f, nullptr, entries, at, cls));
      if (headers[i].sh_type == ELF_SHT_RELA)
        gen_free_fn(genelf_readXrelas(f, nullptr, entries, at, cls));
      if (headers[i].sh_type == ELF_SHT_PROGBITS) {
        // Limits the section to 65535 bytes, so at most 8191 or 3276 records are requested. The
        // contents are ordinary section bytes, not records of these kinds.
        uint64_t words = headers[i].sh_size & 0xffff;
        gen_free_fn(genelf_readXdyns(f, nullptr, words / 8, at, cls));
        gen_free_fn(genelf_readXlinefixes(f, nullptr, words / 20, at, cls));
        genelf_read_master_linefix(f, at, cls);
      }
    }
    gen_free_fn(genelf_readXprogheaders(
        f, nullptr, h.e_phnum, base + static_cast<int64_t>(h.e_phoff & 0xffffff), h.e_phentsize, cls));
  }
  // Outside the block, so the table is also freed when the header could not be read.
  gen_free_fn(headers);
  return o;
}

class Fuzz : public ::testing::TestWithParam<Assembler> {
protected:
  // A skip or a fatal failure here keeps the test body from running, so the tests can rely on
  // bytes_ holding a complete object.
  void SetUp() override {
    SKIP_WITHOUT(GetParam().argv[0]);
    object_ = assemble(dir_, GetParam(), sample_source, "fuzz.o");
    ASSERT_FALSE(object_.empty());
    bytes_ = read_file(object_);
  }
  // Runs the readers with the allocation hook recording the largest request.
  Outcome run(const std::vector<uint8_t> &bytes, int64_t base = 0) {
    largest_request = 0;
    Outcome o;
    {
      // The inner scope puts the previous hook back before the limit is checked.
      ScopedCalloc hook(recording_calloc);
      o = read_everything(bytes, base);
    }
    // The limit follows the input: 1000 bytes allow a largest single request of 6096. A reader
    // that believed a damaged size field would go past it.
    EXPECT_LE(largest_request, 2 * bytes.size() + 4096);
    return o;
  }
  TempDir dir_;
  std::string object_;
  std::vector<uint8_t> bytes_;
};

TEST_P(Fuzz, EveryTruncationFailsWithTheSink) {
  // The whole object has to be readable first; otherwise the failures expected below would prove
  // nothing about the cuts.
  ASSERT_TRUE(run(bytes_).table);
  for (size_t length = 0; length < bytes_.size(); ++length) {
    SCOPED_TRACE(length);
    // A real copy of the prefix, so the stream ends exactly at the cut.
    std::vector<uint8_t> cut(bytes_.begin(), bytes_.begin() + static_cast<long>(length));
    Outcome o = run(cut);
    // The section table and its names are the last thing gas writes: a cut always reaches it.
    EXPECT_FALSE(o.table);
    EXPECT_FALSE(o.failed_quietly);
    // Stops at the first bad length, which the trace names, instead of repeating the failure for
    // the rest.
    if (HasFailure())
      break;
  }
}

TEST_P(Fuzz, SeededCorruptionsOfHeadersTablesAndNames) {
  // A fixed seed gives the same sequence on every run, so the round number in a failure is enough
  // to reproduce it.
  std::mt19937 rng(20261229);
  Stream s(bytes_);
  genelf_header h;
  ScopedSink sink;
  ASSERT_TRUE(genelf_readXheader(s.get(), 0, &h, GetParam().elf_class));
  elf64_shdr *headers;
  char *names;
  fseek(s.get(), 0, SEEK_SET);
  ASSERT_GT(elf_read_section_headers_and_names(s.get(), &headers, &names), 0u);
  // Regions: the file header, the section table, the name table, and every symbol table.
  std::vector<std::pair<size_t, size_t>> regions = {{0, h.e_ehsize}, {h.e_shoff, h.e_shnum * h.e_shentsize}};
  // Adds the parts that describe the file, so damage seldom lands in plain contents. The size of a
  // region is a divisor in the draw below: one added here must not be empty.
  for (uint32_t i = 0; i < h.e_shnum; ++i)
    if (i == h.e_shstrndx || headers[i].sh_type == ELF_SHT_SYMTAB || headers[i].sh_type == ELF_SHT_STRTAB)
      regions.push_back({headers[i].sh_offset, headers[i].sh_size});
  gen_free_fn(headers);
  gen_free_fn(names);
  // Values at the edges: all bits clear or set, and both sides of the sign bit. About half of the
  // damaged bytes take one of them.
  const uint8_t extremes[] = {0x00, 0xff, 0x7f, 0x80, 0x01};
  for (int round = 0; round < 800; ++round) {
    // Starts again from the intact object, so damage does not pile up over the rounds.
    std::vector<uint8_t> bad = bytes_;
    // The region is drawn before the position, so the short file header is hit about as often as a
    // long table. Each round then changes one to four bytes.
    const auto &region = regions[rng() % regions.size()];
    for (int k = 1 + rng() % 4; k > 0; --k) {
      size_t at = region.first + rng() % region.second;
      bad[at] = rng() % 2 ? extremes[rng() % sizeof extremes] : static_cast<uint8_t>(rng());
    }
    SCOPED_TRACE(round);
    // The outcome is ignored because a changed byte may leave a readable object; the checks made
    // inside run still apply.
    run(bad);
    if (HasFailure())
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Objects, Fuzz, ::testing::ValuesIn(peer_assemblers()),
                         [](const ::testing::TestParamInfo<Assembler> &info) {
                           // GoogleTest takes only letters, digits and underscores here, and the
                           // names must differ: "x86 32" becomes "x86_32" and "x86-64" becomes
                           // "x86_64".
                           std::string name = info.param.name;
                           for (char &c : name)
                             c = isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// The data offset of the first member after the archive's symbol table.
int64_t first_object_member(const std::vector<uint8_t> &archive) {
  // Skips the 8 bytes of "!<arch>\n".
  size_t at = 8;
  while (at + 60 <= archive.size()) {
    std::string name(archive.begin() + static_cast<long>(at), archive.begin() + static_cast<long>(at) + 16);
    // The size is decimal text in columns 48 to 57; std::stoll stops at the blanks after it.
    int64_t size = std::stoll(std::string(archive.begin() + static_cast<long>(at) + 48,
                                          archive.begin() + static_cast<long>(at) + 58));
    // In the GNU form the symbol table and the long-name table start with a slash, while a short
    // name such as member.o ends with one.
    if (name[0] != '/')
      return static_cast<int64_t>(at + 60);
    // Odd sizes are padded to even: a member of 5 bytes moves on by 60 + 6 = 66.
    at += 60 + static_cast<size_t>(size + (size & 1));
  }
  return -1;
}

TEST(FuzzArchive, TruncationsAndCorruptions) {
  SKIP_WITHOUT("as");
  SKIP_WITHOUT("ar");
  TempDir dir;
  std::string object = assemble(dir, peer_assemblers()[0], sample_source, "member.o");
  ASSERT_FALSE(object.empty());
  int status;
  run_tool({"ar", "rc", dir.path("lib.a"), object}, &status);
  ASSERT_EQ(0, status);
  std::vector<uint8_t> archive = read_file(dir.path("lib.a"));
  int64_t base = first_object_member(archive);
  ASSERT_GT(base, 0);
  {
    ScopedSink sink;
    Stream s(archive);
    EXPECT_TRUE(elf_is_archive_file(s.get(), nullptr));
    // Finding the five bytes of .text in the intact archive shows that base is right before
    // damaged copies are read from it.
    elf64_shdr *text = elf_find_section_header_at(s.get(), ".text", base);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(5u, text->sh_size);
    gen_free_fn(text);
  }
  for (size_t length = 0; length < archive.size(); ++length) {
    std::vector<uint8_t> cut(archive.begin(), archive.begin() + static_cast<long>(length));
    largest_request = 0;
    {
      ScopedCalloc hook(recording_calloc);
      // A cut that does not reach past base is read from offset 0, where the archive's own header
      // stands in place of an object.
      read_everything(cut, length > static_cast<size_t>(base) ? base : 0);
    }
    EXPECT_LE(largest_request, 2 * length + 4096);
  }
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    std::vector<uint8_t> bad = archive;
    // Only bytes before the object change: the magic, the symbol table and the member headers.
    // Half of the new values are digits, so a size field can stay a valid number and yet be wrong.
    for (int k = 1 + rng() % 3; k > 0; --k)
      bad[rng() % static_cast<size_t>(base)] = static_cast<uint8_t>(rng() % 2 ? '0' + rng() % 10 : rng());
    ScopedSink sink;
    Stream s(bad);
    // Either answer is accepted; the round only has to return.
    elf_is_archive_file(s.get(), nullptr);
  }
}
}  // namespace
