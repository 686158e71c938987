// Symbol-name extraction: selection, classification bits and the packed names block.
#include <string.h>

#include <algorithm>
#include <map>

#include "cpuservice/elf/elf_symnames.h"
#include "elf_fixture.h"

namespace {
const char *const source = R"(
  .text
  .globl ..bof, ..lin, ..eof, ..zb.fx, ..bofx, ..text, _callee.h, __callee.g, .__TID_x, __TID_x, a__TID_, ..lxtda1
  .weak ___caller.f
..bof: ..lin: ..eof: ..zb.fx: ..bofx: ..text:
___caller.f: __callee.g: _callee.h:
.__TID_x: __TID_x: a__TID_: ..lxtda1:
local_sym:
  .long undef_sym
  .section .zeb.linkonce.foo,"a"
  .globl in_linkonce
in_linkonce:
  .byte 0
  .globl abs_in
  .set abs_in, 4
)";

struct Names {
  std::map<std::string, uint8_t> classes;
  std::vector<std::string> order;
};

Names read_names(const std::string &object, unsigned flags) {
  Stream s(object);
  uint64_t *offsets;
  char *block;
  uint64_t size;
  uint8_t *classes;
  uint64_t n = elf_read_symbol_names(s.get(), &offsets, &block, &size, flags, &classes);
  Names out;
  for (uint64_t i = 0; i < n; ++i) {
    out.order.push_back(block + offsets[i]);
    out.classes[block + offsets[i]] = classes[i];
  }
  gen_free_fn(offsets);
  gen_free_fn(block);
  gen_free_fn(classes);
  return out;
}

class SymbolNames : public ::testing::Test {
protected:
  void SetUp() override {
    SKIP_WITHOUT("as");
    object_ = assemble(dir_, peer_assemblers()[1], source, "names.o");
    ASSERT_FALSE(object_.empty());
  }
  TempDir dir_;
  std::string object_;
  ScopedSink sink_;
};

TEST_F(SymbolNames, SelectionAndClassification) {
  // ..bofx is left out too: the markers are prefixes.
  Names names = read_names(object_, 0xf);
  const uint8_t tid = ELF_SYMCLASS_TID, linkonce = ELF_SYMCLASS_LINKONCE, cc = ELF_SYMCLASS_CALLER_CALLEE,
                lxtda = ELF_SYMCLASS_LXTDA;
  const std::map<std::string, uint8_t> expected = {
      {"..text", 0},  {"_callee.h", 0},    {"__callee.g", cc},  {".__TID_x", tid},         {"__TID_x", tid},
      {"a__TID_", 0}, {"..lxtda1", lxtda}, {"___caller.f", cc}, {"in_linkonce", linkonce}, {"abs_in", 0},
  };
  EXPECT_EQ(expected, names.classes);
  EXPECT_EQ(0, sink_.value());
}

TEST_F(SymbolNames, FlagsZeroGiveNoBitsAndNamesAreOptional) {
  Names names = read_names(object_, 0);
  ASSERT_FALSE(names.classes.empty());
  for (const auto &entry : names.classes)
    EXPECT_EQ(0, entry.second) << entry.first;
  Stream s(object_);
  uint64_t *offsets;
  EXPECT_EQ(names.classes.size(), elf_read_symbol_names(s.get(), &offsets, nullptr, nullptr, 0xf, nullptr));
  EXPECT_EQ(nullptr, offsets);
}

TEST_F(SymbolNames, NamesArePackedInTableOrder) {
  std::string object = assemble(dir_, peer_assemblers()[1], ".globl a, bc\na: bc: .byte 0\n", "two.o");
  ASSERT_FALSE(object.empty());
  Stream s(object);
  uint64_t *offsets;
  char *block;
  uint64_t size;
  ASSERT_EQ(2u, elf_read_symbol_names(s.get(), &offsets, &block, &size, 0, nullptr));
  EXPECT_EQ(0u, offsets[0]);
  EXPECT_EQ(2u, offsets[1]);
  EXPECT_EQ(5u, size);
  EXPECT_EQ(0, memcmp(block, "a\0bc\0", 5));
  gen_free_fn(offsets);
  gen_free_fn(block);
}

TEST_F(SymbolNames, WithoutSymtabTheTableReadersFallBackToDynsym) {
  std::vector<uint8_t> bytes = read_file(object_);
  const std::string from(".symtab\0", 8), to(".dynsym\0", 8);
  auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  ASSERT_NE(bytes.end(), at);
  std::copy(to.begin(), to.end(), at);
  Stream s(bytes);
  uint64_t *offsets;
  char *block;
  uint64_t size;
  EXPECT_EQ(0u, elf_read_symbol_names(s.get(), &offsets, &block, &size, 0, nullptr));
  EXPECT_EQ(nullptr, block);
  fseek(s.get(), 0, SEEK_SET);
  elf32_sym *symbols;
  char *strings;
  uint64_t n = elf_read_symbol_and_string_table(s.get(), &symbols, &strings);
  ASSERT_GT(n, 0u);
  bool found = false;
  for (uint64_t i = 0; i < n; ++i)
    found |= strcmp(strings + symbols[i].st_name, "abs_in") == 0 && symbols[i].st_value == 4 &&
             symbols[i].st_shndx == ELF_SHN_ABS;
  EXPECT_TRUE(found);
  gen_free_fn(symbols);
  gen_free_fn(strings);
  EXPECT_EQ(0, sink_.value());
}

TEST(SymbolClasses, Predicates) {
  struct Case {
    const char *name;
    bool tid, caller_callee, lxtda;
  } cases[] = {
      {"__TID_x", true, false, false},    {".__TID_x", true, false, false},
      {"___T_y", true, false, false},     {"__LSG_", true, false, false},
      {"x__SDG_", false, false, false},   {"_", false, false, false},
      {"__caller.f", false, true, false}, {"___callee.g", false, true, false},
      {"_callee.h", false, false, false}, {"__callerx", false, false, false},
      {"..lxtda", false, false, true},    {".lxtda", false, false, false},
      {"", false, false, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.tid, elf_is_tid_symbol(c.name)) << c.name;
    EXPECT_EQ(c.caller_callee, elf_is_caller_callee_symbol(c.name)) << c.name;
    EXPECT_EQ(c.lxtda, elf_is_lxtda_symbol(c.name)) << c.name;
  }
  EXPECT_TRUE(elf_is_linkonce_section(".zeb.linkonce.foo"));
  EXPECT_FALSE(elf_is_linkonce_section(".zeb.linkonce"));
}
}  // namespace
