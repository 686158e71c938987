// An object with 70,000 sections: extended section numbering, a SYMTAB_SHNDX table and symbols with
// SHN_XINDEX, against readelf.
#include <string.h>

#include <memory>
#include <sstream>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "cpuservice/elf/elf_symnames.h"
#include "elf_fixture.h"

namespace {
const int section_count = 70000;

class BigObject : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!have_tool("as") || !have_tool("readelf"))
      return;
    dir_ = new TempDir;
    std::ostringstream src;
    for (int i = 0; i < section_count; ++i)
      src << "  .section .s" << i << ",\"a\"\n  .globl sym" << i << "\nsym" << i << ":\n  .byte 1\n";
    object_ = assemble(*dir_, peer_assemblers()[1], src.str(), "big.o");
    peer_sections_ = new std::vector<PeerSection>(peer_sections(object_));
    peer_symbols_ = new std::vector<PeerSymbol>(peer_symbols(object_));
  }
  static void TearDownTestSuite() {
    delete peer_sections_;
    delete peer_symbols_;
    delete dir_;
    peer_sections_ = nullptr;
    peer_symbols_ = nullptr;
    dir_ = nullptr;
    object_.clear();
  }
  void SetUp() override {
    SKIP_WITHOUT("as");
    SKIP_WITHOUT("readelf");
    ASSERT_FALSE(object_.empty());
  }
  static TempDir *dir_;
  static std::string object_;
  static std::vector<PeerSection> *peer_sections_;
  static std::vector<PeerSymbol> *peer_symbols_;
  ScopedSink sink_;
};
TempDir *BigObject::dir_ = nullptr;
std::string BigObject::object_;
std::vector<PeerSection> *BigObject::peer_sections_ = nullptr;
std::vector<PeerSymbol> *BigObject::peer_symbols_ = nullptr;

TEST_F(BigObject, CountsComeFromSectionZero) {
  Stream s(object_);
  elf64_ehdr raw;
  ASSERT_TRUE(elf64_readheader_raw(s.get(), &raw));
  EXPECT_EQ(0, raw.e_shnum);
  EXPECT_EQ(ELF_SHN_XINDEX, raw.e_shstrndx);
  fseek(s.get(), 0, SEEK_SET);
  genelf_header h;
  ASSERT_TRUE(genelf_readXheader(s.get(), 0, &h, 64));
  EXPECT_EQ(peer_sections_->size(), h.e_shnum);
  EXPECT_EQ("65535 (" + std::to_string(h.e_shstrndx) + ")",
            peer_header_field(object_, "Section header string table index"));
  EXPECT_EQ(0, sink_.value());
  // The plain reader cannot hold the count and says so.
  fseek(s.get(), 0, SEEK_SET);
  EXPECT_NE(nullptr, elf64_readheader(s.get(), &raw));
  EXPECT_EQ(-1, sink_.value());
}

TEST_F(BigObject, SectionNamesMatchReadelf) {
  Stream s(object_);
  elf64_shdr *headers;
  char *names;
  uint32_t n = elf_read_section_headers_and_names(s.get(), &headers, &names);
  ASSERT_EQ(peer_sections_->size(), n);
  int mismatches = 0;
  for (uint32_t i = 0; i < n; ++i)
    mismatches += (*peer_sections_)[i].name != names + headers[i].sh_name ||
                  (*peer_sections_)[i].offset != headers[i].sh_offset;
  EXPECT_EQ(0, mismatches);
  gen_free_fn(headers);
  gen_free_fn(names);
  elf64_shdr *last = elf_find_section_header(s.get(), (".s" + std::to_string(section_count - 1)).c_str());
  ASSERT_NE(nullptr, last);
  // Sections 1 to 3 are .text, .data and .bss; .s0 is section 4.
  EXPECT_EQ(peer_sections_->at(4 + section_count - 1).offset, last->sh_offset);
  gen_free_fn(last);
  EXPECT_EQ(0, sink_.value());
}

TEST_F(BigObject, SymbolSectionIndicesComeFromShndxTable) {
  Stream s(object_);
  genelf_header h;
  ASSERT_TRUE(genelf_readXheader(s.get(), 0, &h, 64));
  elf64_shdr *sections = genelf_readXsections(s.get(), nullptr, h.e_shnum, h.e_shoff, h.e_shentsize, 64);
  ASSERT_NE(nullptr, sections);
  uint32_t symtab = 0;
  while (sections[symtab].sh_type != ELF_SHT_SYMTAB)
    ++symtab;
  uint64_t n;
  genelf_xsym *symbols = genelf_readXsymtab("big.o", s.get(), 0, nullptr, &h, sections, symtab, 64, &n);
  ASSERT_EQ(peer_symbols_->size(), n);
  int mismatches = 0, extended = 0;
  for (uint64_t i = 0; i < n; ++i) {
    mismatches += (*peer_symbols_)[i].ndx != symbols[i].st_shndx;
    extended += symbols[i].st_shndx >= ELF_SHN_LORESERVE;
  }
  EXPECT_EQ(0, mismatches);
  EXPECT_GT(extended, 0);
  gen_free_fn(symbols);
  gen_free_fn(sections);

  fseek(s.get(), 0, SEEK_SET);
  uint64_t *offsets;
  char *names;
  uint64_t size;
  EXPECT_EQ(static_cast<uint64_t>(section_count),
            elf_read_symbol_names(s.get(), &offsets, &names, &size, 0, nullptr));
  EXPECT_STREQ("sym69999", names + offsets[section_count - 1]);
  gen_free_fn(offsets);
  gen_free_fn(names);
  EXPECT_EQ(0, sink_.value());

  // The plain symbol readers take no SYMTAB_SHNDX words: they refuse such a table.
  fseek(s.get(), 0, SEEK_SET);
  elf64_sym *plain;
  char *strings;
  EXPECT_EQ(0u, genelf_read_symtab_and_strings(s.get(), &plain, &strings));
  EXPECT_EQ(nullptr, plain);
  EXPECT_EQ(-1, sink_.value());
}
TEST_F(BigObject, ShortShndxTableIsAnError) {
  std::vector<uint8_t> bytes = read_file(object_);
  Stream s(bytes);
  genelf_header h;
  ASSERT_TRUE(genelf_readXheader(s.get(), 0, &h, 64));
  elf64_shdr *sections = genelf_readXsections(s.get(), nullptr, h.e_shnum, h.e_shoff, h.e_shentsize, 64);
  ASSERT_NE(nullptr, sections);
  uint32_t shndx = 0, symtab = 0;
  for (uint32_t i = 0; i < h.e_shnum; ++i) {
    shndx = sections[i].sh_type == ELF_SHT_SYMTAB_SHNDX ? i : shndx;
    symtab = sections[i].sh_type == ELF_SHT_SYMTAB ? i : symtab;
  }
  gen_free_fn(sections);
  // sh_size of the SYMTAB_SHNDX header (little-endian, 32 bytes into the entry): one word left.
  size_t field = h.e_shoff + uint64_t(shndx) * 64 + 32;
  memset(&bytes[field], 0, 8);
  bytes[field] = 4;
  Stream cut(bytes);
  ASSERT_TRUE(genelf_readXheader(cut.get(), 0, &h, 64));
  sections = genelf_readXsections(cut.get(), nullptr, h.e_shnum, h.e_shoff, h.e_shentsize, 64);
  uint64_t n = 99;
  EXPECT_EQ(nullptr, genelf_readXsymtab("big.o", cut.get(), 0, nullptr, &h, sections, symtab, 64, &n));
  EXPECT_EQ(0u, n);
  EXPECT_EQ(-1, sink_.value());
  gen_free_fn(sections);
  sink_.clear();
  fseek(cut.get(), 0, SEEK_SET);
  uint64_t *offsets;
  char *names;
  uint64_t size;
  EXPECT_EQ(0u, elf_read_symbol_names(cut.get(), &offsets, &names, &size, 0, nullptr));
  EXPECT_EQ(nullptr, offsets);
  EXPECT_EQ(-1, sink_.value());
}
}  // namespace
