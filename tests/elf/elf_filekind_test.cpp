// File-kind tests: ELF magic, class and byte order, and ar archives of both forms.
#include <string.h>

#include "cpuservice/elf/elf_reader.h"
#include "elf_fixture.h"

namespace {
std::vector<uint8_t> bytes(const std::string &text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// An identification block: magic, class, data.
std::vector<uint8_t> ident(uint8_t elf_class, uint8_t data) {
  std::vector<uint8_t> b = {0x7F, 'E', 'L', 'F', elf_class, data, 1};
  // Zeros fill the block up to the 16 bytes of an ELF identification. Nothing follows, so the
  // tests also show that these answers need no more of the file header.
  b.resize(16);
  return b;
}

// One member header of the standard (60 bytes) or wide (78 bytes) form.
std::string member(const std::string &name, const std::string &size, bool wide = false) {
  // Date, owner and mode stay blank, so the name may spread over the first 48 columns. The size
  // then takes columns 48 to 57, or 48 to 75 in the wide form, and the two trailer bytes complete
  // 60 or 78.
  std::string h = name;
  h.resize(48, ' ');
  h += size;
  h.resize(wide ? 76 : 58, ' ');
  return h + "`\n";
}

// Exactly 16 bytes long, which is why the members that hold it below declare size "16".
std::string elf_data() {
  std::vector<uint8_t> id = ident(1, 1);
  return std::string(id.begin(), id.end());
}

TEST(FileKind, IdentificationBytes) {
  // The three questions are answered separately: class 3 with data 2 still counts as an object and
  // as big-endian, though its class is -1. Only data 2 means big-endian; 0 and 3 do not. The
  // literals are split after \x7f because the E would otherwise be read as one more hex digit.
  struct Case {
    std::vector<uint8_t> file;
    bool object;
    int elf_class;
    bool big;
  } cases[] = {
      {ident(1, 1), true, 32, false},
      {ident(2, 2), true, 64, true},
      {ident(2, 0), true, 64, false},
      {ident(1, 3), true, 32, false},
      {ident(3, 2), true, -1, true},
      {bytes("\x7f"
             "ELX"),
       false, -1, false},
      {bytes("\x7f"
             "EL"),
       false, -1, false},
  };
  ScopedSink sink;
  for (const Case &c : cases) {
    Stream s(c.file);
    fseek(s.get(), 0, SEEK_SET);
    EXPECT_EQ(c.object, elf_is_object_file(s.get(), nullptr));
    EXPECT_EQ(0, ftell(s.get())) << "position restored";
    EXPECT_EQ(c.elf_class, elf_get_class(s.get(), 0, nullptr));
    EXPECT_EQ(c.big, elf_is_big_endian(s.get(), nullptr));
    EXPECT_EQ(0, ftell(s.get()));
  }
  // One sink serves all the cases and is read at the end: a file of another kind or an unknown
  // class is an answer, not an error.
  EXPECT_EQ(0, sink.value());
}

TEST(FileKind, ClassAtAnOffsetAndByPath) {
  TempDir dir;
  // Eight bytes of text put the identification at offset 8. Read from its start, the same file is
  // no ELF object.
  std::vector<uint8_t> file = bytes("padding!");
  std::vector<uint8_t> id = ident(2, 1);
  file.insert(file.end(), id.begin(), id.end());
  write_file(dir.path("f"), file);
  Stream s(dir.path("f"));
  EXPECT_EQ(64, elf_get_class(s.get(), 8, nullptr));
  EXPECT_EQ(-1, elf_get_class(nullptr, 8, dir.path("f").c_str())) << "a named file is read at its start";
  EXPECT_FALSE(elf_is_object_file(nullptr, dir.path("f").c_str()));
}

TEST(FileKind, ArchivesWhoseFirstOrdinaryMemberDecides) {
  std::string odd_names = "abc";  // long-name table of odd size: one pad byte follows
  // A member of odd size is followed by a pad byte that its size field leaves out: the wide symbol
  // table declares 5 for "SYMS\n" and a second newline follows. The name "/12" points beyond the
  // 3-byte name table and the archive is still accepted.
  struct Case {
    const char *what;
    std::string file;
    bool archive;
  } cases[] = {
      {"symbol table, long names, object",
       "!<arch>\n" + member("/", "4") + "SYMS" + member("//", "4") + "x/\n\n" + member("/0", "16") +
           elf_data(),
       true},
      {"odd long-name table",
       "!<arch>\n" + member("//", "3") + odd_names + "\n" + member("/12", "16") + elf_data(), true},
      {"first ordinary member is text",
       "!<arch>\n" + member("/", "4") + "SYMS" + member("a.txt/", "5") + "hello\n", false},
      {"wide form",
       "!<arch64>\n" + member("/", "5", true) + "SYMS\n\n" + member("a.o/", "16", true) + elf_data(), true},
      {"bad trailer", "!<arch>\n" + member("a.o/", "16").replace(58, 2, "xx") + elf_data(), false},
      {"not an archive", "!<arch>x", false},
      {"empty archive", "!<arch>\n", false},
  };
  ScopedSink sink;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Stream s(bytes(c.file));
    EXPECT_EQ(c.archive, elf_is_archive_file(s.get(), nullptr));
    EXPECT_EQ(0, ftell(s.get()));
  }
  EXPECT_EQ(0, sink.value());
}

TEST(FileKind, MemberSizeField) {
  // The "-0" row shows that a sign alone is no reason to refuse, while "-5" is refused. The last
  // field has 20 digits and exceeds the int64_t range.
  struct Case {
    const char *field;
    int64_t size;
  } cases[] = {{"16        ", 16}, {"  7       ", 7},           {"4294967296", 4294967296LL},
               {"-0        ", 0},  {"          ", -1},          {"x12       ", -1},
               {"-5        ", -1}, {"99999999999999999999", -1}};
  ScopedSink sink;
  for (const Case &c : cases) {
    // Without this, the -1 left by a refused field would still be there for the next one.
    sink.clear();
    EXPECT_EQ(c.size, elf_ar_member_size(c.field, strlen(c.field))) << c.field;
    EXPECT_EQ(c.size < 0 ? -1 : 0, sink.value()) << c.field;
  }
}

TEST(FileKind, ArchivesFromAr) {
  SKIP_WITHOUT("ar");
  SKIP_WITHOUT("as");
  TempDir dir;
  // The name is too long for the 16-byte name field, so ar has to use its long-name table.
  std::string object =
      assemble(dir, peer_assemblers()[0], ".globl f\nf: .byte 0\n", "a_member_with_a_long_name.o");
  ASSERT_FALSE(object.empty());
  write_text(dir.path("notes.txt"), "text member\n");
  int status;
  run_tool({"ar", "rc", dir.path("objects.a"), object}, &status);
  ASSERT_EQ(0, status);
  // The object is in this archive too, but second; the text member before it makes the answer
  // false.
  run_tool({"ar", "rc", dir.path("text_first.a"), dir.path("notes.txt"), object}, &status);
  ASSERT_EQ(0, status);
  ScopedSink sink;
  EXPECT_TRUE(elf_is_archive_file(nullptr, dir.path("objects.a").c_str()));
  EXPECT_FALSE(elf_is_archive_file(nullptr, dir.path("text_first.a").c_str()));
  EXPECT_FALSE(elf_is_archive_file(nullptr, object.c_str()));
  EXPECT_EQ(0, sink.value());
}

TEST(FileKind, MissingFileWithASinkIsAnError) {
  ScopedSink sink;
  EXPECT_FALSE(elf_is_archive_file(nullptr, "/nonexistent/lib.a"));
  EXPECT_EQ(-1, sink.value());
  sink.clear();
  // The return value -1 also stands for an unknown class, as in the class 3 case above, where the
  // sink stays 0. Only the sink tells the two apart.
  EXPECT_EQ(-1, elf_get_class(nullptr, 0, "/nonexistent/a.o"));
  EXPECT_EQ(-1, sink.value());
}

TEST(FileKindDeathTest, WithoutASinkTheProcessEnds) {
  ScopedNoSink none;
  EXPECT_EXIT(elf_is_object_file(nullptr, "/nonexistent/a.o"), ::testing::ExitedWithCode(1),
              "Unable to open object file '/nonexistent/a.o' for input");
  EXPECT_EXIT(elf_is_archive_file(nullptr, "/nonexistent/lib.a"), ::testing::ExitedWithCode(1),
              "Unable to open library '/nonexistent/lib.a' for input");
  // The size has to be converted before the symbol table can be skipped, so "zz" is fatal even
  // though no ordinary member was reached.
  std::string bad = "!<arch>\n" + member("/", "zz");
  Stream s(bytes(bad));
  EXPECT_EXIT(elf_is_archive_file(s.get(), nullptr), ::testing::ExitedWithCode(1), "Invalid argument zz");
}
}  // namespace
