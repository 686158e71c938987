// The reader against readelf and nm on objects that the GNU assemblers make, for both classes and
// byte orders.
#include <string.h>

#include <algorithm>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "cpuservice/elf/elf_symnames.h"
#include "elf_fixture.h"

namespace {
uint64_t header_number(const std::string &object, const char *label) {
  return std::stoull(peer_header_field(object, label), nullptr, 0);
}

class PeerObjects : public ::testing::TestWithParam<Assembler> {
protected:
  void SetUp() override {
    SKIP_WITHOUT(GetParam().argv[0]);
    SKIP_WITHOUT("readelf");
    object_ = assemble(dir_, GetParam(), sample_source, "peer.o");
    ASSERT_FALSE(object_.empty()) << GetParam().name << " failed";
  }
  TempDir dir_;
  std::string object_;
  ScopedSink sink_;
};

TEST_P(PeerObjects, HeaderMatchesReadelf) {
  Stream s(object_);
  EXPECT_TRUE(elf_is_object_file(s.get(), nullptr));
  EXPECT_EQ(GetParam().elf_class, elf_get_class(s.get(), 0, nullptr));
  EXPECT_EQ(GetParam().big_endian, elf_is_big_endian(s.get(), nullptr));
  EXPECT_EQ(GetParam().elf_class, elf_get_class(nullptr, 0, object_.c_str()));
  genelf_header h;
  ASSERT_TRUE(genelf_readXheader(s.get(), 0, &h, GetParam().elf_class));
  EXPECT_EQ(GetParam().big_endian ? ELF_ORDER_BIG : ELF_ORDER_LITTLE, elf_get_byte_order());
  EXPECT_EQ(header_number(object_, "Number of section headers"), h.e_shnum);
  EXPECT_EQ(header_number(object_, "Section header string table index"), h.e_shstrndx);
  EXPECT_EQ(header_number(object_, "Start of section headers"), h.e_shoff);
  EXPECT_EQ(header_number(object_, "Flags"), h.e_flags);
  EXPECT_EQ(0, sink_.value());
}

TEST_P(PeerObjects, SectionTableMatchesReadelf) {
  std::vector<PeerSection> peer = peer_sections(object_);
  Stream s(object_);
  elf64_shdr *headers;
  char *names;
  uint32_t n = elf_read_section_headers_and_names(s.get(), &headers, &names);
  ASSERT_EQ(peer.size(), n);
  for (uint32_t i = 0; i < n; ++i) {
    SCOPED_TRACE(peer[i].name);
    EXPECT_EQ(peer[i].name, names + headers[i].sh_name);
    EXPECT_EQ(peer[i].addr, headers[i].sh_addr);
    EXPECT_EQ(peer[i].offset, headers[i].sh_offset);
    EXPECT_EQ(peer[i].size, headers[i].sh_size);
    EXPECT_EQ(peer[i].entsize, headers[i].sh_entsize);
    EXPECT_EQ(peer[i].link, headers[i].sh_link);
    EXPECT_EQ(peer[i].info, headers[i].sh_info);
    EXPECT_EQ(peer[i].align, headers[i].sh_addralign);
  }
  elf_section_rec *records;
  char *names32;
  fseek(s.get(), 0, SEEK_SET);
  ASSERT_EQ(n, elf_read_section_table(s.get(), &records, &names32));
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(peer[i].name, names32 + records[i].sh_name);
    EXPECT_EQ(peer[i].offset, records[i].sh_offset);
  }
  gen_free_fn(records);
  gen_free_fn(names32);
  gen_free_fn(headers);
  gen_free_fn(names);
  EXPECT_EQ(0, sink_.value());
}

TEST_P(PeerObjects, NamedSectionsAreFoundAndRead) {
  Stream s(object_);
  elf64_shdr *data = elf_find_section_header(s.get(), ".data");
  ASSERT_NE(nullptr, data);
  auto peer = peer_sections(object_);
  auto it = std::find_if(peer.begin(), peer.end(), [](const PeerSection &p) { return p.name == ".data"; });
  ASSERT_NE(peer.end(), it);
  EXPECT_EQ(it->offset, data->sh_offset);
  gen_free_fn(data);
  EXPECT_EQ(nullptr, elf_find_section_header(s.get(), ".nothing"));
  elf64_shdr *found = elf_find_section_header_in_file(object_.c_str(), ".text");
  ASSERT_NE(nullptr, found);
  gen_free_fn(found);
  EXPECT_EQ(nullptr, elf_find_section_header_in_file(dir_.path("missing.o").c_str(), ".text"));

  uint64_t size;
  void *bytes;
  fseek(s.get(), 0, SEEK_SET);
  ASSERT_EQ(0, elf_read_named_section(s.get(), ".text", 0, &size, &bytes));
  ASSERT_EQ(5u, size);
  EXPECT_EQ(0, memcmp(bytes, "\1\2\3\4\5", 5));
  gen_free_fn(bytes);
  fseek(s.get(), 0, SEEK_SET);
  EXPECT_EQ(-2, elf_read_named_section(s.get(), ".nothing", 0, &size, &bytes));
  EXPECT_EQ(nullptr, bytes);
  fseek(s.get(), 0, SEEK_SET);
  EXPECT_EQ(-2, elf_read_named_section(s.get(), "", 0, &size, &bytes)) << "section 0 is not looked at";
  EXPECT_EQ(0, sink_.value());
}

TEST_P(PeerObjects, SymbolTableMatchesReadelf) {
  std::vector<PeerSymbol> peer = peer_symbols(object_);
  Stream s(object_);
  elf64_sym *symbols;
  char *strings;
  uint64_t n = genelf_read_symtab_and_strings(s.get(), &symbols, &strings);
  ASSERT_EQ(peer.size(), n);
  genelf_header h;
  fseek(s.get(), 0, SEEK_SET);
  ASSERT_TRUE(genelf_readXheader(s.get(), 0, &h, GetParam().elf_class));
  elf64_shdr *sections =
      genelf_readXsections(s.get(), nullptr, h.e_shnum, h.e_shoff, h.e_shentsize, GetParam().elf_class);
  ASSERT_NE(nullptr, sections);
  uint32_t symtab = 0;
  while (symtab < h.e_shnum && sections[symtab].sh_type != ELF_SHT_SYMTAB)
    ++symtab;
  uint64_t xn;
  genelf_xsym *x =
      genelf_readXsymtab("peer.o", s.get(), 0, nullptr, &h, sections, symtab, GetParam().elf_class, &xn);
  ASSERT_EQ(n, xn);
  for (uint64_t i = 0; i < n; ++i) {
    SCOPED_TRACE(peer[i].name);
    EXPECT_EQ(peer[i].value, symbols[i].st_value);
    EXPECT_EQ(peer[i].size, symbols[i].st_size);
    EXPECT_EQ(peer[i].ndx, x[i].st_shndx);
    if (peer[i].type != "SECTION") {
      EXPECT_EQ(peer[i].name, strings + symbols[i].st_name);
    }
  }
  elf32_sym *narrow;
  char *strings32;
  fseek(s.get(), 0, SEEK_SET);
  EXPECT_EQ(n, elf_read_symbol_and_string_table(s.get(), &narrow, &strings32));
  gen_free_fn(narrow);
  gen_free_fn(strings32);
  gen_free_fn(x);
  gen_free_fn(sections);
  gen_free_fn(symbols);
  gen_free_fn(strings);
  EXPECT_EQ(0, sink_.value());
}

TEST_P(PeerObjects, SymbolNamesMatchNm) {
  SKIP_WITHOUT("nm");
  Stream s(object_);
  uint64_t *offsets;
  char *names;
  uint64_t size;
  uint8_t *classes;
  uint64_t n = elf_read_symbol_names(s.get(), &offsets, &names, &size, ELF_SYMCLASS_LINKONCE, &classes);
  std::vector<std::string> ours;
  for (uint64_t i = 0; i < n; ++i) {
    ours.push_back(names + offsets[i]);
    EXPECT_EQ(ours.back() == "in_linkonce" ? ELF_SYMCLASS_LINKONCE : 0, classes[i]) << ours.back();
  }
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(peer_global_names(object_), ours);
  EXPECT_EQ(size, offsets[n - 1] + strlen(names + offsets[n - 1]) + 1);
  gen_free_fn(offsets);
  gen_free_fn(names);
  gen_free_fn(classes);
  EXPECT_EQ(0, sink_.value());
}

INSTANTIATE_TEST_SUITE_P(Assemblers, PeerObjects, ::testing::ValuesIn(peer_assemblers()),
                         [](const ::testing::TestParamInfo<Assembler> &info) {
                           std::string name = info.param.name;
                           std::replace_if(
                               name.begin(), name.end(), [](char c) { return !isalnum(c); }, '_');
                           return name;
                         });
}  // namespace
