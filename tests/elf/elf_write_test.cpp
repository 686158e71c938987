// Writing: objects written back in both classes against readelf, and the record conversions and
// section layout rules.
#include <string.h>

#include <algorithm>

#include "cpuservice/elf/elf_reader.h"
#include "cpuservice/elf/elf_records.h"
#include "elf_fixture.h"

namespace {
// Reads the object and writes it again in elf_class: header, section contents in table order, then
// the section-header table.
bool write_back(const std::string &in_path, const std::string &out_path, int out_class) {
  Stream in(in_path);
  int in_class = elf_get_class(in.get(), 0, nullptr);
  genelf_header h;
  if (!genelf_readXheader(in.get(), 0, &h, in_class))
    return false;
  elf64_shdr *sections =
      genelf_readXsections(in.get(), nullptr, h.e_shnum, h.e_shoff, h.e_shentsize, in_class);
  if (!sections)
    return false;
  FILE *out = fopen(out_path.c_str(), "wb");
  h.e_ident[ELF_EI_CLASS] = out_class == 64 ? 2 : 1;
  h.e_ehsize = out_class == 64 ? 64 : 52;
  h.e_shentsize = out_class == 64 ? 64 : 40;
  bool ok = genelf_writeXheader(out, &h, &sections[0], out_class) == 1;
  uint64_t offset = h.e_ehsize;
  for (uint32_t i = 0; ok && i < h.e_shnum; ++i) {
    elf64_shdr &s = sections[i];
    void *data = nullptr;
    uint64_t n = s.sh_entsize ? s.sh_size / s.sh_entsize : 0;
    if (s.sh_type == ELF_SHT_SYMTAB) {
      data = genelf_readXsymbols(in.get(), nullptr, n, s.sh_offset, s.sh_entsize, in_class);
      if (out_class == 64)
        s.sh_entsize = 24;
    } else if (s.sh_type == ELF_SHT_REL || s.sh_type == ELF_SHT_RELA) {
      bool rela = s.sh_type == ELF_SHT_RELA;
      void *wide = rela ? static_cast<void *>(genelf_readXrelas(in.get(), nullptr, n, s.sh_offset, in_class))
                        : static_cast<void *>(genelf_readXrels(in.get(), nullptr, n, s.sh_offset, in_class));
      if (out_class == 32) {
        // A 64-bit machine's relocation types (above 255) mean nothing in a 32-bit record; only
        // the fields' transfer is under test, so they are cut to one byte.
        for (uint64_t k = 0; k < n; ++k) {
          uint64_t &info =
              rela ? static_cast<elf64_rela *>(wide)[k].r_info : static_cast<elf64_rel *>(wide)[k].r_info;
          info &= ~0xffffff00ULL;
        }
        data = rela ? static_cast<void *>(elf_relas_to_32(nullptr, static_cast<elf64_rela *>(wide), n))
                    : static_cast<void *>(elf_rels_to_32(nullptr, static_cast<elf64_rel *>(wide), n));
        gen_free_fn(wide);
      } else {
        data = wide;
      }
      s.sh_entsize = out_class == 64 ? (rela ? 24 : 16) : (rela ? 12 : 8);
    } else if (s.sh_type != ELF_SHT_NOBITS && s.sh_type != ELF_SHT_NULL && s.sh_size) {
      fseek(in.get(), static_cast<long>(s.sh_offset), SEEK_SET);
      data = elf_read_bytes(in.get(), nullptr, s.sh_size);
    }
    if (n && (s.sh_type == ELF_SHT_SYMTAB || s.sh_type == ELF_SHT_REL || s.sh_type == ELF_SHT_RELA))
      s.sh_size = n * s.sh_entsize;
    // Processor-specific sections (.ARM.attributes) are written as the raw bytes they are.
    uint32_t type = s.sh_type;
    if (type >= 0x70000000)
      s.sh_type = ELF_SHT_PROGBITS;
    ok = genelf_writeXsection(out, &s, data, &offset, out_class) == 1;
    s.sh_type = type;
    gen_free_fn(data);
  }
  offset = (offset + 7) & ~7ULL;
  fseek(out, static_cast<long>(offset), SEEK_SET);
  h.e_shoff = offset;
  ok = ok && genelf_writeXsections(out, sections, h.e_shnum, out_class) == 1;
  fseek(out, 0, SEEK_SET);
  ok = ok && genelf_writeXheader(out, &h, &sections[0], out_class) == 1;
  fclose(out);
  gen_free_fn(sections);
  return ok;
}

struct WriteCase {
  Assembler as;
  int out_class;
};
void PrintTo(const WriteCase &c, std::ostream *os) { *os << c.as.name << " as class " << c.out_class; }

class WriteBack : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteBack, SameSectionsAndSymbolsInReadelf) {
  const WriteCase &c = GetParam();
  SKIP_WITHOUT(c.as.argv[0]);
  SKIP_WITHOUT("readelf");
  TempDir dir;
  ScopedSink sink;
  std::string object = assemble(dir, c.as, sample_source, "in.o");
  ASSERT_FALSE(object.empty());
  ASSERT_TRUE(write_back(object, dir.path("out.o"), c.out_class));
  EXPECT_EQ(0, sink.value());
  EXPECT_EQ(c.out_class, elf_get_class(nullptr, 0, dir.path("out.o").c_str()));
  std::vector<PeerSection> a = peer_sections(object), b = peer_sections(dir.path("out.o"));
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].name);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].type, b[i].type);
    EXPECT_EQ(a[i].link, b[i].link);
    if (a[i].entsize)
      EXPECT_EQ(a[i].size / a[i].entsize, b[i].size / b[i].entsize);
    else
      EXPECT_EQ(a[i].size, b[i].size);
  }
  std::vector<PeerSymbol> sa = peer_symbols(object), sb = peer_symbols(dir.path("out.o"));
  ASSERT_EQ(sa.size(), sb.size());
  for (size_t i = 0; i < sa.size(); ++i) {
    SCOPED_TRACE(sa[i].name);
    EXPECT_EQ(sa[i].name, sb[i].name);
    EXPECT_EQ(sa[i].value, sb[i].value);
    EXPECT_EQ(sa[i].bind, sb[i].bind);
    EXPECT_EQ(sa[i].ndx, sb[i].ndx);
  }
}

std::vector<WriteCase> write_cases() {
  std::vector<WriteCase> out;
  for (const Assembler &as : peer_assemblers())
    for (int cls : {32, 64})
      out.push_back({as, cls});
  return out;
}

INSTANTIATE_TEST_SUITE_P(Objects, WriteBack, ::testing::ValuesIn(write_cases()),
                         [](const ::testing::TestParamInfo<WriteCase> &info) {
                           std::string name = std::string(info.param.as.name) + "_to_" +
                                              std::to_string(info.param.out_class);
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !isalnum(ch); }, '_');
                           return name;
                         });

// ---- Conversions and layout ----

TEST(ElfRecords, WideningAndNarrowing) {
  ScopedSink sink;
  struct Case {
    const char *what;
    std::function<bool()> check;
    int sink;  // expected error word
  } cases[] = {
      {"r_info 0x102 widens to symbol 1, type 2",
       [] {
         elf32_rel r = {0x10, 0x102};
         elf64_rel w;
         elf_rels_to_64(&w, &r, 1);
         return w.r_info == ((1ULL << 32) | 2) && w.r_offset == 0x10;
       },
       0},
      {"narrowing symbol 0x1000000 overflows",
       [] {
         elf64_rel w = {0, 0x1000000ULL << 32 | 2};
         elf32_rel r;
         elf_rels_to_32(&r, &w, 1);
         return true;
       },
       -1},
      {"type 256 overflows", [] { return elf_r_info_make(1, 256) == 0x100; }, -1},
      {"symbol and type fit", [] { return elf_r_info_make(0xffffff, 0xff) == 0xffffffffu; }, 0},
      {"addend -4 widens to -4",
       [] {
         elf32_rela r = {0, 0x102, -4};
         elf64_rela w;
         elf_relas_to_64(&w, &r, 1);
         elf32_rela back;
         elf_relas_to_32(&back, &w, 1);
         return w.r_addend == -4 && back.r_addend == -4;
       },
       0},
      {"addend with high word 1 overflows",
       [] {
         elf64_rela w = {0, 0, static_cast<int64_t>(1ULL << 32)};
         elf32_rela r;
         elf_relas_to_32(&r, &w, 1);
         return true;
       },
       -1},
      {"section address with a high word overflows",
       [] {
         elf64_shdr w = {};
         w.sh_addr = 1ULL << 32;
         elf32_shdr r;
         elf_sections_to_32(&r, &w, 1);
         return r.sh_addr == 0;
       },
       -1},
      {"symbol narrowing drops high words silently",
       [] {
         elf64_sym w = {1, 0x12, 0, 3, 0x100000005ULL, 0x200000006ULL};
         elf32_sym r;
         elf_symbols_to_32(&r, &w, 1);
         return r.st_value == 5 && r.st_size == 6 && r.st_info == 0x12 && r.st_shndx == 3;
       },
       0},
      {"program header offset with a high word overflows",
       [] {
         elf64_phdr w = {};
         w.p_offset = 1ULL << 32;
         elf32_phdr r;
         elf_progheaders_to_32(&r, &w, 1);
         return true;
       },
       -1},
  };
  for (const Case &c : cases) {
    sink.clear();
    EXPECT_TRUE(c.check()) << c.what;
    EXPECT_EQ(c.sink, sink.value()) << c.what;
  }
}

TEST(ElfRecords, EveryDynamicEntryIsWidened) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_LITTLE);
  ByteBuilder b;
  b.u32(0x80000000).u32(0xfffffff0).u32(5).u32(6);
  Stream s(b.v);
  elf64_dyn *d = genelf_readXdyns(s.get(), nullptr, 2, 0, 32);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(-0x80000000LL, d[0].d_tag);
  EXPECT_EQ(0xfffffff0u, d[0].d_val);
  EXPECT_EQ(5, d[1].d_tag);
  EXPECT_EQ(6u, d[1].d_val);
  gen_free_fn(d);
  EXPECT_EQ(nullptr, genelf_readXdyns(s.get(), nullptr, 2, 0, 16));
  EXPECT_EQ(0, sink.value()) << "a bad class is silent for dynamic entries";
}

TEST(ElfRecords, RecordsRoundTripInBothClassesAndOrders) {
  ScopedByteOrder keep;
  ScopedSink sink;
  TempDir dir;
  for (int order : {ELF_ORDER_LITTLE, ELF_ORDER_BIG}) {
    elf_set_byte_order(order);
    elf64_phdr ph = {1, 5, 0x1000, 0x8000, 0x8000, 0x20, 0x40, 0x10};
    elf64_sym sym = {7, 0x12, 0, 2, 0x1234, 8};
    elf64_rela rela = {0x20, 3ULL << 32 | 2, -8};
    for (int cls : {32, 64}) {
      SCOPED_TRACE(cls);
      std::string path = dir.path("r" + std::to_string(cls));
      FILE *f = fopen(path.c_str(), "wb");
      ASSERT_EQ(1, genelf_writeXprogheaders(f, &ph, 1, cls));
      ASSERT_EQ(1, genelf_writeXsymbols(f, &sym, 1, cls));
      ASSERT_EQ(1, genelf_writeXrelas(f, &rela, 1, cls));
      fclose(f);
      size_t ph_size = cls == 32 ? 32 : 56, sym_size = cls == 32 ? 16 : 24;
      EXPECT_EQ(ph_size + sym_size + (cls == 32 ? 12 : 24), read_file(path).size());
      Stream s(path);
      elf64_phdr *p = genelf_readXprogheaders(s.get(), nullptr, 1, 0, 0, cls);
      elf64_sym *y = genelf_readXsymbols(s.get(), nullptr, 1, static_cast<int64_t>(ph_size), 0, cls);
      elf64_rela *r = genelf_readXrelas(s.get(), nullptr, 1, static_cast<int64_t>(ph_size + sym_size), cls);
      ASSERT_TRUE(p && y && r);
      EXPECT_EQ(0, memcmp(&ph, p, sizeof ph));
      EXPECT_EQ(sym.st_value, y->st_value);
      EXPECT_EQ(sym.st_info, y->st_info);
      EXPECT_EQ(sym.st_shndx, y->st_shndx);
      EXPECT_EQ(rela.r_info, r->r_info);
      EXPECT_EQ(rela.r_addend, r->r_addend);
      gen_free_fn(p);
      gen_free_fn(y);
      gen_free_fn(r);
    }
  }
  EXPECT_EQ(0, sink.value());
}

TEST(ElfRecords, EntrySizes) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_LITTLE);
  ByteBuilder b;  // two 32-bit section headers in 48-byte entries
  for (uint32_t i = 0; i < 2; ++i) {
    for (uint32_t f = 0; f < 10; ++f)
      b.u32(i * 100 + f);
    b.u64(0xdeadbeefdeadbeefULL);
  }
  Stream s(b.v);
  elf32_shdr *wide = elf_readsections(s.get(), nullptr, 2, 0, 48);
  ASSERT_NE(nullptr, wide);
  EXPECT_EQ(100u, wide[1].sh_name);
  EXPECT_EQ(109u, wide[1].sh_entsize);
  gen_free_fn(wide);
  elf32_shdr *zero = elf_readsections(s.get(), nullptr, 1, 0, 0);
  ASSERT_NE(nullptr, zero);
  EXPECT_EQ(9u, zero->sh_entsize);
  gen_free_fn(zero);
  EXPECT_EQ(nullptr, elf_readsections(s.get(), nullptr, 1, 0, 39));
  EXPECT_EQ(nullptr, elf_readsymbol(s.get(), nullptr, 1, 0, 15));
  EXPECT_EQ(0, sink.value()) << "small entries are refused silently";
  EXPECT_EQ(nullptr, elf64_readprogheader(s.get(), nullptr, 1, 0, 55));
  EXPECT_EQ(-1, sink.value()) << "except for program headers";
}

TEST(ElfWriteSection, AlignmentNobitsAndEmptySections) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_LITTLE);
  TempDir dir;
  struct Case {
    uint32_t type;
    uint64_t align, size;
    uint64_t zeros;  // bytes of padding written
    uint64_t sh_offset;
    uint64_t next;  // offset afterwards
  } cases[] = {
      {ELF_SHT_PROGBITS, 16, 4, 12, 0x1240, 0x1244}, {ELF_SHT_PROGBITS, 0, 4, 0, 0x1234, 0x1238},
      {ELF_SHT_PROGBITS, 1, 4, 0, 0x1234, 0x1238},   {ELF_SHT_NOBITS, 4, 64, 0, 0x1234, 0x1234},
      {ELF_SHT_PROGBITS, 8, 0, 4, 0, 0x1238},
  };
  const uint8_t data[4] = {9, 8, 7, 6};
  for (int cls : {32, 64})
    for (const Case &c : cases) {
      SCOPED_TRACE(std::to_string(cls) + " type " + std::to_string(c.type) + " align " +
                   std::to_string(c.align));
      std::string path = dir.path("s");
      FILE *f = fopen(path.c_str(), "wb");
      elf64_shdr h = {};
      h.sh_type = c.type;
      h.sh_addralign = c.align;
      h.sh_size = c.size;
      uint64_t offset = 0x1234;
      ASSERT_EQ(1, genelf_writeXsection(f, &h, data, &offset, cls));
      fclose(f);
      EXPECT_EQ(c.sh_offset, h.sh_offset);
      EXPECT_EQ(c.next, offset);
      std::vector<uint8_t> written = read_file(path);
      uint64_t payload = c.type == ELF_SHT_NOBITS ? 0 : c.size;
      ASSERT_EQ(c.zeros + payload, written.size());
      EXPECT_TRUE(std::all_of(written.begin(), written.begin() + static_cast<long>(c.zeros),
                              [](uint8_t v) { return v == 0; }));
    }
  EXPECT_EQ(0, sink.value());
}

TEST(ElfWriteSection, FailuresReturnZero) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_LITTLE);
  TempDir dir;
  write_text(dir.path("ro"), "");
  FILE *ro = fopen(dir.path("ro").c_str(), "rb");
  FILE *rw = fopen(dir.path("rw").c_str(), "wb");
  const uint8_t data[8] = {};
  elf64_shdr progbits = {};
  progbits.sh_type = ELF_SHT_PROGBITS;
  progbits.sh_size = 8;
  uint64_t offset = 0;
  EXPECT_EQ(0, genelf_writeXsection(ro, &progbits, data, &offset, 64)) << "a failed write";
  EXPECT_EQ(0, elf_write_bytes(ro, data, 8));
  EXPECT_EQ(0, elf_write_bytes(rw, nullptr, 8));
  EXPECT_EQ(1, elf_write_bytes(rw, nullptr, 0));
  for (uint32_t type : {ELF_SHT_SYMTAB, ELF_SHT_REL, ELF_SHT_RELA, ELF_SHT_SYMTAB_SHNDX})
    for (int cls : {32, 64}) {
      elf64_shdr h = {};
      h.sh_type = type;
      h.sh_size = 24;
      offset = 0;
      EXPECT_EQ(0, genelf_writeXsection(rw, &h, data, &offset, cls)) << "zero entry size, type " << type;
    }
  elf64_shdr unknown = progbits;
  unknown.sh_type = 0x70000001;
  EXPECT_EQ(0, genelf_writeXsection(rw, &unknown, data, &offset, 64));
  EXPECT_EQ(0, genelf_writeXsection(rw, &progbits, data, &offset, 16));
  EXPECT_EQ(-1, sink.value());
  fclose(ro);
  fclose(rw);
}

TEST(ElfWriteHeader, ManySectionsGoIntoSectionZero) {
  ScopedByteOrder keep;
  ScopedSink sink;
  TempDir dir;
  for (bool big : {false, true})
    for (int cls : {32, 64}) {
      std::string path = dir.path("h");
      FILE *f = fopen(path.c_str(), "wb");
      genelf_header h = {};
      std::vector<uint8_t> id = hand_header(cls, big, 0, 0, 0, 0);
      memcpy(h.e_ident, id.data(), 16);
      h.e_shnum = 0xff10;
      h.e_shstrndx = 0xff0f;
      h.e_shoff = 0x100;
      h.e_shentsize = cls == 32 ? 40 : 64;
      elf64_shdr section0 = {};
      ASSERT_EQ(1, genelf_writeXheader(f, &h, &section0, cls));
      EXPECT_EQ(big ? ELF_ORDER_BIG : ELF_ORDER_LITTLE, elf_get_byte_order()) << "set from EI_DATA";
      EXPECT_EQ(0xff10u, section0.sh_size);
      EXPECT_EQ(0xff0fu, section0.sh_link);
      fseek(f, 0x100, SEEK_SET);
      ASSERT_EQ(1, genelf_writeXsections(f, &section0, 1, cls));
      fclose(f);
      Stream s(path);
      elf64_ehdr raw;
      ASSERT_NE(nullptr, elf_readheader_as64(s.get(), &raw, cls));
      EXPECT_EQ(0, raw.e_shnum);
      EXPECT_EQ(ELF_SHN_XINDEX, raw.e_shstrndx);
      fseek(s.get(), 0, SEEK_SET);
      genelf_header back;
      ASSERT_NE(nullptr, genelf_readXheader(s.get(), 0, &back, cls));
      EXPECT_EQ(0xff10u, back.e_shnum);
      EXPECT_EQ(0xff0fu, back.e_shstrndx);
      sink.clear();  // elf_readheader_as64 reports the count it cannot hold
    }
  genelf_header h = {};
  h.e_shnum = 0xff10;
  EXPECT_EQ(0, genelf_writeXheader(stdout, &h, nullptr, 64));
  EXPECT_EQ(-1, sink.value());
}

TEST(ElfSymbols, ReservedAndExtendedIndices) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_BIG);
  ByteBuilder b;
  b.big = true;
  b.u32(1).u32(0x10).u32(4).u8(0x11).u8(0).u16(ELF_SHN_ABS);     // ABS
  b.u32(2).u32(0x20).u32(4).u8(0x11).u8(0).u16(ELF_SHN_XINDEX);  // in section 0x10005
  Stream s(b.v);
  genelf_xsym x[2];
  ASSERT_NE(nullptr, genelf_readXsymbol(s.get(), &x[0], 0, 32, 0));
  ASSERT_NE(nullptr, genelf_readXsymbol(s.get(), &x[1], 0, 32, 0x10005));
  EXPECT_EQ(-15, x[0].st_shndx);
  EXPECT_EQ(0x10005, x[1].st_shndx);
  uint32_t words[2] = {99, 99};
  elf64_sym *back = genelf_symbols_to_elf64(nullptr, x, 2, words);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(ELF_SHN_ABS, back[0].st_shndx);
  EXPECT_EQ(0u, words[0]);
  EXPECT_EQ(ELF_SHN_XINDEX, back[1].st_shndx);
  EXPECT_EQ(0x10005u, words[1]);
  gen_free_fn(back);
  EXPECT_EQ(nullptr, genelf_symbols_to_elf64(nullptr, x, 2, nullptr));
  EXPECT_EQ(-1, sink.value());
}

TEST(ElfLineFix, MasterRecord) {
  ScopedByteOrder keep;
  ScopedSink sink;
  elf_set_byte_order(ELF_ORDER_LITTLE);
  struct Case {
    uint32_t type;
    int cls;
    const char *text;
    int sink;
  } cases[] = {{6, 32, "0123456789abcdef", 0},
               {7, 64, "0123456789abcdefghijklmnopqr", 0},
               {5, 32, "", -1},
               {6, 16, "", -1}};
  for (const Case &c : cases) {
    sink.clear();
    ByteBuilder b;
    b.u32(c.type).text("0123456789abcdefghijklmnopqrstuvwxyz");
    Stream s(b.v);
    EXPECT_STREQ(c.text, genelf_read_master_linefix(s.get(), 0, c.cls));
    EXPECT_EQ(c.sink, sink.value());
  }
  ByteBuilder b;
  b.u32(1).u32(2).u32(3).u32(4).u32(5);
  Stream s(b.v);
  elf64_linefix *f = genelf_readXlinefixes(s.get(), nullptr, 1, 0, 32);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1u, f->lf_kind);
  EXPECT_EQ(4u, f->lf_value[2]);
  EXPECT_EQ(5u, f->lf_extra);
  gen_free_fn(f);
}
}  // namespace
