// Error sink, allocation, byte order and field access; the fatal messages without a sink.
#include <errno.h>
#include <string.h>

#include <functional>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "cpuservice/elf/elf_symnames.h"
#include "elf_fixture.h"

namespace {
void *refuse(size_t, size_t) { return nullptr; }

TEST(ElfErrors, SinkTakesTheErrorAndIsZeroedWhenInstalled) {
  ScopedSink sink;
  EXPECT_EQ(0, sink.value());
  elf_file_overflow();
  EXPECT_EQ(-1, sink.value());
  int other = 5;
  int *mine = elf_get_error_sink();
  elf_set_error_sink(&other);
  EXPECT_EQ(0, other);
  elf_bad_elfbits();
  EXPECT_EQ(-1, other);
  elf_set_error_sink(mine);
}

TEST(ElfMemory, ZeroSizeAndFailedAllocation) {
  ScopedSink sink;
  EXPECT_EQ(nullptr, elf_malloc(0));
  EXPECT_EQ(0, sink.value());
  uint8_t *block = static_cast<uint8_t *>(elf_calloc(5000000000ULL % 4096 + 3));
  ASSERT_NE(nullptr, block);
  EXPECT_EQ(0, block[0]);
  gen_free_fn(block);
  {
    ScopedCalloc hook(refuse);
    EXPECT_EQ(nullptr, elf_malloc(16));
  }
  EXPECT_EQ(-1, sink.value());
}

TEST(ElfFields, ByteOrderAndBytesPastTheEnd) {
  ScopedByteOrder keep;
  ScopedSink sink;
  const std::vector<uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    int order;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    uint32_t short_u32;  // from the two-byte stream {1, 2}
  } cases[] = {
      {ELF_ORDER_LITTLE, 0x0201, 0x04030201, 0x0807060504030201ULL, 0xFFFF0201},
      {ELF_ORDER_BIG, 0x0102, 0x01020304, 0x0102030405060708ULL, 0x0102FFFF},
  };
  for (const Case &c : cases) {
    elf_set_byte_order(c.order);
    Stream s(eight);
    EXPECT_EQ(c.u16, elf_read_u16(s.get()));
    fseek(s.get(), 0, SEEK_SET);
    EXPECT_EQ(c.u32, elf_read_u32(s.get()));
    fseek(s.get(), 0, SEEK_SET);
    EXPECT_EQ(c.u64, elf_read_u64(s.get()));
    EXPECT_EQ(-1, elf_getc(s.get()));
    Stream two(std::vector<uint8_t>{1, 2});
    EXPECT_EQ(c.short_u32, elf_read_u32(two.get()));
  }
  EXPECT_EQ(0, sink.value());
}

TEST(ElfFields, UnsetByteOrder) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_UNSET);
  Stream s(std::vector<uint8_t>{1, 2, 3, 4});
  EXPECT_EQ(0u, elf_read_u32(s.get()));
  EXPECT_EQ(-1, sink.value());
  TempDir dir;
  FILE *out = fopen(dir.path("w").c_str(), "wb");
  sink.clear();
  EXPECT_EQ(0, elf_write_u16(out, 0x0102));
  EXPECT_EQ(-1, sink.value());
  EXPECT_EQ(1, elf_write_u64(out, 0x0102030405060708ULL));
  fclose(out);
  EXPECT_EQ((std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}), read_file(dir.path("w")));
}

TEST(ElfFields, HeaderSetsTheByteOrderFromEiData) {
  ScopedByteOrder keep;
  ScopedSink sink;
  struct Case {
    uint8_t data;
    int order;
  } cases[] = {{2, ELF_ORDER_BIG}, {1, ELF_ORDER_LITTLE}, {0, ELF_ORDER_LITTLE}, {3, ELF_ORDER_LITTLE}};
  for (const Case &c : cases) {
    std::vector<uint8_t> h = hand_header(32, c.data == 2, 0, 0, 0, 40);
    h[ELF_EI_DATA] = c.data;
    Stream s(h);
    elf32_ehdr raw;
    ASSERT_TRUE(elf_readheader_raw(s.get(), &raw));
    EXPECT_EQ(c.order, elf_get_byte_order()) << int(c.data);
    EXPECT_EQ(40, raw.e_machine);
    EXPECT_EQ(40, raw.e_shentsize);
  }
  std::vector<uint8_t> bad = hand_header(32, false, 0, 0, 0, 40);
  bad[1] = 'e';
  Stream s(bad);
  elf32_ehdr raw;
  EXPECT_FALSE(elf_readheader_raw(s.get(), &raw));
  EXPECT_EQ(-1, sink.value());
}

TEST(ElfFields, ReadsPastTheEndFailBeforeAllocating) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_LITTLE);
  Stream s(std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0});
  uint32_t *words = elf_read_u32_array(s.get(), nullptr, 2);
  ASSERT_NE(nullptr, words);
  EXPECT_EQ(2u, words[1]);
  gen_free_fn(words);
  EXPECT_EQ(0, sink.value());
  fseek(s.get(), 4, SEEK_SET);
  {
    ScopedCalloc hook(refuse);  // a failure to allocate would show as a second kind of failure
    EXPECT_EQ(nullptr, elf_read_bytes(s.get(), nullptr, 5));
    EXPECT_EQ(nullptr, elf_read_u32_array(s.get(), nullptr, UINT64_MAX / 2));
  }
  EXPECT_EQ(-1, sink.value());
  uint8_t buffer[4];
  EXPECT_EQ(buffer, elf_read_bytes(s.get(), buffer, 4));
}

TEST(ElfSections, IndicesInMemory) {
  struct Case {
    uint32_t file;
    int32_t memory;
  } cases[] = {{0, 0}, {5, 5}, {0xfeff, 0xfeff}, {0xff00, -256}, {0xfff1, -15}, {0xfff2, -14}, {0xffff, -1}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.memory, elf_shndx_from_file(c.file));
    EXPECT_EQ(c.file, elf_shndx_to_file(c.memory));
  }
  EXPECT_EQ(0x10005u, elf_shndx_to_file(0x10005));
  EXPECT_EQ(0u, elf_shndx_to_file(-65536));
  EXPECT_EQ(0xfffeffffu, elf_shndx_to_file(-65537));
  ScopedSink sink;
  EXPECT_EQ(0, elf_shndx_from_file(0x10000));
  EXPECT_EQ(-1, sink.value());
}

// Objects that provoke each fatal report.
// e_shnum 0 with a section table whose entries are too small to hold section 0.
std::vector<uint8_t> object_with_count_in_section0() { return hand_header(32, false, 52, 0, 0, 8); }

std::vector<uint8_t> object_with_empty_name_table() {
  std::vector<uint8_t> f = hand_header(32, false, 52, 1, 0, 40);
  f.resize(52 + 40);
  return f;
}

// A 32-bit little-endian object of two sections, the second its name table "\0ab\0", with the
// given name offset of section 1 and name-table index.
std::vector<uint8_t> two_sections(uint32_t name, uint16_t shstrndx) {
  std::vector<uint8_t> f = hand_header(32, false, 52, 2, shstrndx, 40);
  ByteBuilder b;
  b.v = f;
  b.v.resize(52 + 40);
  b.u32(name).u32(ELF_SHT_STRTAB).u32(0).u32(0).u32(132).u32(4).u32(0).u32(0).u32(1).u32(0);
  b.u8(0).text("ab").u8(0);
  return b.v;
}

TEST(ElfSections, IndicesFromTheFileAreChecked) {
  struct Case {
    uint32_t name;
    uint16_t shstrndx;
    uint32_t count;
  } cases[] = {{1, 1, 2}, {3, 1, 2}, {4, 1, 0}, {100, 1, 0}, {1, 2, 0}, {1, 0xffff, 0}};
  for (const Case &c : cases) {
    ScopedSink sink;
    Stream s(two_sections(c.name, c.shstrndx));
    elf64_shdr *headers;
    char *names;
    uint32_t n = elf_read_section_headers_and_names(s.get(), &headers, &names);
    EXPECT_EQ(c.count, n) << c.name << " " << c.shstrndx;
    EXPECT_EQ(c.count ? 0 : -1, sink.value());
    if (n) {
      EXPECT_STREQ(c.name == 1 ? "ab" : "", names + headers[1].sh_name);
      EXPECT_EQ('\0', names[4]) << "the table handed out ends with a NUL";
      char *name = elf_read_section_name(s.get(), n, 1, headers, 1);
      EXPECT_STREQ(c.name == 1 ? "ab" : "", name);
      gen_free_fn(name);
      EXPECT_EQ(nullptr, elf_read_section_name(s.get(), n, 2, headers, 1));
    }
    gen_free_fn(headers);
    gen_free_fn(names);
  }
}

TEST(ElfSections, NameRunningToTheEndOfItsTableIsNone) {
  ScopedSink sink;
  std::vector<uint8_t> f = two_sections(1, 1);
  f.back() = 'c';  // "\0abc": no NUL after the name
  Stream s(f);
  genelf_header h;
  ASSERT_TRUE(genelf_readXheader(s.get(), 0, &h, 32));
  elf64_shdr *headers = genelf_readXsections(s.get(), nullptr, 2, 52, 40, 32);
  ASSERT_NE(nullptr, headers);
  EXPECT_EQ(nullptr, elf_read_section_name(s.get(), 2, 1, headers, 1));
  headers[1].sh_size = 100;  // a table said to run past the end of the file
  EXPECT_EQ(nullptr, elf_read_section_name(s.get(), 2, 1, headers, 1));
  gen_free_fn(headers);
}

// A 64-bit little-endian object whose section 2, ".big", has the given size and offset; its
// name table is section 1. The file ends after the section headers, at byte 272.
std::vector<uint8_t> big_section(uint64_t size, uint64_t offset) {
  ByteBuilder b;
  b.v = hand_header(64, false, 80, 3, 1, 64);
  b.u8(0).text(".shstrtab").u8(0).text(".big").u8(0).u8(0);
  b.v.resize(80 + 64);
  b.u32(1).u32(ELF_SHT_STRTAB).u64(0).u64(0).u64(64).u64(16).u32(0).u32(0).u64(1).u64(0);
  b.u32(11).u32(1).u64(0).u64(0).u64(offset).u64(size).u32(0).u32(0).u64(1).u64(0);
  return b.v;
}

// Once the section is found, the size output is its sh_size, whatever follows.
TEST(ElfSections, NamedSectionSizeAndFailures) {
  struct Case {
    const char *what;
    uint64_t size, offset;
    int result;
  } cases[] = {
      {"read", 4, 64, 0},
      {"empty", 0, 64, 0},
      {"wider than 32 bits", 0x100000000ULL, 64, -3},
      {"past the end of the file", 32, 260, -1},
  };
  for (const Case &c : cases) {
    ScopedSink sink;
    Stream s(big_section(c.size, c.offset));
    uint64_t size = 99;
    void *data = &size;
    int result = elf_read_named_section(s.get(), ".big", 0, &size, &data);
    EXPECT_EQ(c.result, result) << c.what;
    EXPECT_EQ(c.size, size) << c.what;
    if (c.result == 0 && c.size) {
      ASSERT_NE(nullptr, data) << c.what;
      EXPECT_EQ(0, memcmp(data, "\0.sh", 4)) << c.what;
      gen_free_fn(data);
    } else {
      EXPECT_EQ(nullptr, data) << c.what;
    }
  }
}

// One global symbol of the class with st_shndx SHN_XINDEX, little-endian (the byte order is set).
std::vector<uint8_t> xindex_symbol(int elf_class) {
  elf_set_byte_order(ELF_ORDER_LITTLE);
  ByteBuilder b;
  if (elf_class == 32)
    b.u32(1).u32(0).u32(0).u8(0x10).u8(0).u16(ELF_SHN_XINDEX);
  else
    b.u32(1).u8(0x10).u8(0).u16(ELF_SHN_XINDEX).u64(0).u64(0);
  return b.v;
}

TEST(ElfDeathTest, EachFatalMessageEndsTheProcessWithoutASink) {
  ScopedNoSink none;
  struct Case {
    const char *message;
    std::function<void()> provoke;
  } cases[] = {
      {"ELF file overflow", [] { elf_file_overflow(); }},
      {"Unexpected elfbits", [] { genelf_readXheader(nullptr, 0, nullptr, 48); }},
      {"internal, endian not set",
       [] {
         elf_set_byte_order(ELF_ORDER_UNSET);
         Stream s(std::vector<uint8_t>{1, 2});
         elf_read_u16(s.get());
       }},
      // The size probe of a memory stream fails inside; its error number must not be shown.
      {"read failed, unexpected EOF\n",
       [] {
         Stream s(std::vector<uint8_t>{1, 2});
         errno = 0;
         elf_read_bytes(s.get(), nullptr, 3);
       }},
      {"bad elf magic number",
       [] {
         Stream s(std::vector<uint8_t>(64, 'x'));
         elf32_ehdr h;
         elf_readheader_raw(s.get(), &h);
       }},
      {"elf_readheader: Too many ELF sections",
       [] {
         Stream s(object_with_count_in_section0());
         elf_readheader(s.get(), nullptr);
       }},
      {"elf64_readheader: Too many ELF sections",
       [] {
         Stream s(hand_header(64, true, 64, 0, 0, 64));
         elf64_readheader(s.get(), nullptr);
       }},
      {"ELF name offset out of range",
       [] {
         Stream s(two_sections(9, 1));
         elf64_shdr *h;
         char *n;
         elf_read_section_headers_and_names(s.get(), &h, &n);
       }},
      {"elf64_readprogheader\\(\\): phentsize",
       [] {
         Stream s(std::vector<uint8_t>(64));
         elf64_readprogheader(s.get(), nullptr, 1, 0, 32);
       }},
      {"genelf_readXheader: Unable to read section header",
       [] {
         Stream s(object_with_count_in_section0());
         genelf_readXheader(s.get(), 0, nullptr, 32);
       }},
      {"ELF section string table is empty",
       [] {
         Stream s(object_with_empty_name_table());
         elf64_shdr *h;
         char *n;
         elf_read_section_headers_and_names(s.get(), &h, &n);
       }},
      {"Invalid section", [] { elf_shndx_from_file(0x12345); }},
      {"Invalid argument -12x", [] { elf_ar_member_size("-12x", 4); }},
      {"seek failed to 0x",
       [] {
         elf_set_byte_order(ELF_ORDER_LITTLE);
         Stream s(std::vector<uint8_t>{1});
         elf_readsections(s.get(), nullptr, 1, -5, 0);
       }},
      {"out of memory allocating 16 bytes",
       [] {
         ScopedCalloc hook(refuse);
         elf_malloc(16);
       }},
      {"elf_readprogheader\\(\\): phentsize",
       [] {
         Stream s(std::vector<uint8_t>(64));
         elf_readprogheader(s.get(), nullptr, 1, 0, 8);
       }},
      {"elf_readsymbol: symbol requires SYMTAB_SHNDX section",
       [] {
         Stream s(xindex_symbol(32));
         elf_readsymbol(s.get(), nullptr, 1, 0, 0);
       }},
      {"elf64_readsymbol: symbol requires SYMTAB_SHNDX section",
       [] {
         Stream s(xindex_symbol(64));
         elf64_readsymbol(s.get(), nullptr, 1, 0, 0);
       }},
      {"symbol requires SYMTAB_SHNDX mapping",
       [] {
         Stream s(xindex_symbol(32));
         genelf_readXsymbol(s.get(), nullptr, 0, 32, 0);
       }},
      {"symbol requires SYMTAB_SHNDX section",
       [] {
         genelf_xsym x = {1, 0, 0, 0x10005, 0, 0};
         gen_free_fn(genelf_symbols_to_elf64(nullptr, &x, 1, nullptr));
       }},
      {"genelf_writeXheader: Unable to write ELF header",
       [] {
         genelf_header h = {};
         h.e_shnum = 0xff10;
         genelf_writeXheader(stdout, &h, nullptr, 32);
       }},
      {"genelf_read_master_linefix: unexpected type",
       [] {
         elf_set_byte_order(ELF_ORDER_LITTLE);
         Stream s(std::vector<uint8_t>(32, 5));
         genelf_read_master_linefix(s.get(), 0, 32);
       }},
      {"invalid invocation of elf_read_symbol_names\\(\\)",
       [] {
         char *names;
         elf_read_symbol_names(stdin, nullptr, &names, nullptr, 0, nullptr);
       }},
  };
  for (const Case &c : cases)
    EXPECT_EXIT(c.provoke(), ::testing::ExitedWithCode(1), c.message) << c.message;
}
}  // namespace
