/*
 * Checks line, word, whole-file and copy routines on input that is exact down to its line ends.
 * Input comes either from stream_of, as an unnamed temporary stream, or from TempDir::file, as a
 * named file in a directory removed after the test; both write in binary mode, so CR and NUL bytes
 * arrive unchanged. The line and word readers work in a buffer and capacity that the test holds
 * across calls and frees at the end with gen_free_fn. Several other calls hand over a new block
 * for each result, which the test frees in turn.
 */
#include "general/gen_text.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "general/gen_core.h"
#include "support/scoped_hook.h"
#include "support/temp_dir.h"

namespace {

// A stream over the given bytes, positioned at the start.
FILE *stream_of(const std::string &bytes) {
  // tmpfile opens in binary update mode and the file vanishes on fclose. C requires a reposition
  // between writing and reading the same stream, which the rewind also provides.
  FILE *stream = tmpfile();
  if (!bytes.empty())
    fwrite(bytes.data(), 1, bytes.size(), stream);
  rewind(stream);
  return stream;
}

// Starts from the beginning, wherever the writer stopped. c is an int so that a 0xff byte stays
// distinct from EOF.
std::string stream_text(FILE *stream) {
  rewind(stream);
  std::string text;
  int c;
  while ((c = getc(stream)) != EOF)
    text += static_cast<char>(c);
  return text;
}

class TempDir : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = make_test_temp_dir("gen_text_");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Creates parent directories first, so a name such as "sub/name" works, and returns the full
  // path.
  std::string file(const std::string &name, const std::string &bytes) {
    std::string path = dir_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE *f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
  }
  std::string dir_;
};

// gen_getline returns the shared buffer, which the next line overwrites, so each line is copied at
// once. Null ends the loop, and the buffer is freed a single time afterwards.
std::vector<std::string> all_lines(const std::string &bytes) {
  FILE *stream = stream_of(bytes);
  char *buffer = nullptr;
  int capacity = 0;
  std::vector<std::string> lines;
  while (char *line = gen_getline(stream, &buffer, &capacity)) {
    EXPECT_EQ(line, buffer);
    lines.push_back(line);
  }
  gen_free_fn(buffer);
  fclose(stream);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(GetLine, LineEndMixtures) {
  // CR, LF and CR LF each end one line. In "a\r\r\nb" the first CR ends "a" and the CR LF ends an
  // empty line; LF followed by CR is two line ends, so "a\n\rb" has an empty line too.
  const struct {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"a\r\nb\rc\n", {"a", "b", "c"}},
      {"a\nlast", {"a", "last"}},
      {"\n\n", {"", ""}},
      {"x\r", {"x"}},
      {"\r", {}},  // an empty last line ended by a lone CR counts as the end
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\n\rb\r\n\r\n", {"a", "", "b", ""}},
      {"", {}},
      {std::string("n\0ul\n", 5), {"n"}},  // stored, but the text ends at the NUL
  };
  for (const auto &c : cases)
    EXPECT_EQ(all_lines(c.bytes), c.lines) << c.bytes;
}

// Records every size passed to the reallocation hook.
std::vector<ptrdiff_t> *realloc_sizes = nullptr;
// recording_realloc forwards to this, so it must be set before the first allocation under the
// hook.
gen_realloc_fn_t real_realloc = nullptr;
// Notes the size and passes the request on, so the block still comes from the function that was
// installed before.
void *recording_realloc(void *block, ptrdiff_t size) {
  realloc_sizes->push_back(size);
  return real_realloc(block, size);
}

TEST(GetLine, BufferGrowthRule) {
  std::vector<ptrdiff_t> sizes;
  realloc_sizes = &sizes;
  ScopedHook<gen_realloc_fn_t> hook(gen_realloc_fn, recording_realloc);
  real_realloc = hook.saved();
  std::string long_line(1000, 'x');
  FILE *stream = stream_of(long_line + "\nshort\n" + std::string(3000, 'y'));
  char *buffer = nullptr;
  int capacity = 0;
  ASSERT_NE(gen_getline(stream, &buffer, &capacity), nullptr);
  EXPECT_EQ(std::string(buffer), long_line);
  // The first block is 248 bytes, and each step doubles the size and adds 8: 2*248 + 8 = 504,
  // 2*504 + 8 = 1016. The line needs 1000 bytes and a NUL, which 504 cannot hold.
  EXPECT_EQ(sizes, (std::vector<ptrdiff_t>{248, 504, 1016}));
  EXPECT_EQ(capacity, 1016);
  ASSERT_NE(gen_getline(stream, &buffer, &capacity), nullptr);
  EXPECT_STREQ(buffer, "short");
  EXPECT_EQ(sizes.size(), 3u);  // reused without growing
  // This line ends with the stream instead of a newline. Its 3001 bytes do not fit into 2040,
  // hence the second step.
  ASSERT_NE(gen_getline(stream, &buffer, &capacity), nullptr);
  EXPECT_EQ(std::string(buffer), std::string(3000, 'y'));
  EXPECT_EQ(capacity, 4088);  // 1016 -> 2040 -> 4088
  EXPECT_EQ(gen_getline(stream, &buffer, &capacity), nullptr);
  gen_free_fn(buffer);
  fclose(stream);
}

// Even a line without characters needs a byte for its NUL. Returning the block rather than null
// keeps an empty line distinct from the end of the stream.
TEST(GetLine, EmptyLineIntoEmptyBufferGetsABlock) {
  FILE *stream = stream_of("\n");
  char *buffer = nullptr;
  int capacity = 0;
  char *line = gen_getline(stream, &buffer, &capacity);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line, buffer);
  EXPECT_STREQ(line, "");
  EXPECT_EQ(capacity, 248);
  gen_free_fn(buffer);
  fclose(stream);
}

TEST(GetLine, CleanLinesAndWords) {
  FILE *stream = stream_of("  # note\n\n  key = 1  # c\n\t a # b \t\n");
  char *buffer = nullptr;
  int capacity = 0;
  // The first flag skips lines that are blank or hold just a comment, the second cuts off a
  // trailing comment. With the second off, "a # b" keeps its comment but still loses the blanks
  // around it.
  EXPECT_STREQ(gen_read_clean_line(stream, &buffer, &capacity, true, true), "key = 1");
  EXPECT_STREQ(gen_read_clean_line(stream, &buffer, &capacity, true, false), "a # b");
  EXPECT_EQ(gen_read_clean_line(stream, &buffer, &capacity, true, true), nullptr);
  fclose(stream);
  stream = stream_of("\n  # only\n");
  // With skipping off, the blank line and the comment line each come back as an empty string.
  EXPECT_STREQ(gen_read_clean_line(stream, &buffer, &capacity, false, true), "");
  EXPECT_STREQ(gen_read_clean_line(stream, &buffer, &capacity, false, true), "");
  fclose(stream);
  gen_free_fn(buffer);

  std::string long_word(600, 'w');
  stream = stream_of("  ab\tcd\r\n\f" + long_word + " \v\n");
  // The old block has been freed, so pointer and capacity must go back to null and 0 together
  // before the next reader uses them.
  buffer = nullptr;
  capacity = 0;
  EXPECT_STREQ(gen_read_word(stream, &buffer, &capacity), "ab");
  EXPECT_STREQ(gen_read_word(stream, &buffer, &capacity), "cd");
  EXPECT_EQ(std::string(gen_read_word(stream, &buffer, &capacity)), long_word);
  EXPECT_EQ(capacity, 750);
  EXPECT_STREQ(gen_read_word(stream, &buffer, &capacity), "\v");  // vertical tab is not a blank here
  EXPECT_EQ(gen_read_word(stream, &buffer, &capacity), nullptr);
  gen_free_fn(buffer);
  fclose(stream);
}

TEST(GetLine, FgetsAllocKeepsTheNewline) {
  std::string big(5000, 'z');
  FILE *stream = stream_of(big + "\ntail");
  char *line = gen_fgets_alloc(stream);
  EXPECT_EQ(std::string(line), big + "\n");
  gen_free_fn(line);
  line = gen_fgets_alloc(stream);
  EXPECT_STREQ(line, "tail");
  gen_free_fn(line);
  // The end of the stream gives an empty string, not null, and that block is freed as well. An
  // empty line cannot be mistaken for it, since its newline is kept.
  line = gen_fgets_alloc(stream);
  EXPECT_STREQ(line, "");
  gen_free_fn(line);
  fclose(stream);
}

TEST_F(TempDir, FirstLinesAndCounts) {
  std::string crlf = file("crlf.txt", "first\r\nsecond\r\n");
  char *line = gen_read_first_line(crlf.c_str());
  EXPECT_STREQ(line, "first");
  gen_free_fn(line);
  // An empty file has no first line and gives null, just as a missing one does.
  EXPECT_EQ(gen_read_first_line(file("empty", "").c_str()), nullptr);
  EXPECT_EQ(gen_read_first_line((dir_ + "/missing").c_str()), nullptr);

  file("sub/name", "in sub\n");
  file("name", "top\n");
  const struct {
    const char *sub, *name, *want;
  } forms[] = {
      {"sub", "name", "in sub"},     {nullptr, "name", "top"},      {"sub/name", nullptr, "in sub"},
      {"sub", "missing", "default"}, {nullptr, nullptr, "default"},  // the directory itself is no file
  };
  for (const auto &f : forms) {
    // The default comes back as a block to free, like a line from the file, so the caller need not
    // know which one it got.
    char *got = gen_read_first_line_in(dir_.c_str(), f.sub, f.name, "default");
    EXPECT_STREQ(got, f.want) << (f.sub ? f.sub : "-") << " " << (f.name ? f.name : "-");
    gen_free_fn(got);
  }
  EXPECT_EQ(gen_read_first_line_in(dir_.c_str(), "sub", "missing", nullptr), nullptr);

  // An unfinished last line counts, so "a\nb" and "a\nb\n" both give 2. A missing file gives 0,
  // the same as an empty one.
  EXPECT_EQ(gen_count_lines(file("c1", "a\nb").c_str()), 2);
  EXPECT_EQ(gen_count_lines(file("c2", "a\nb\n").c_str()), 2);
  EXPECT_EQ(gen_count_lines(file("c3", "").c_str()), 0);
  EXPECT_EQ(gen_count_lines(file("c4", "\n\n\n").c_str()), 3);
  EXPECT_EQ(gen_count_lines((dir_ + "/missing").c_str()), 0);
}

TEST_F(TempDir, WholeFiles) {
  // The explicit length keeps the bytes after the NUL, which conversion from a plain literal would
  // drop.
  std::string bytes("ab\0cd\r\n", 7);
  std::string path = file("data", bytes);
  char head[8] = {0};
  EXPECT_EQ(gen_read_file_head(path.c_str(), head, 3), 3);
  EXPECT_STREQ(head, "ab");
  // The result is the number of bytes read: 7, although 8 were asked for.
  EXPECT_EQ(gen_read_file_head(path.c_str(), head, sizeof head), 7);
  EXPECT_LT(gen_read_file_head((dir_ + "/missing").c_str(), head, 3), 0);

  // Junk start values show that the call sets both results: to the data and its length on success,
  // to null and 0 on failure.
  char *buffer = reinterpret_cast<char *>(1);
  size_t length = 99;
  ASSERT_EQ(gen_read_file_ex(path.c_str(), &buffer, &length), 0);
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(std::string(buffer, length), bytes);
  // The terminator sits just past the data and is not counted in length.
  EXPECT_EQ(buffer[7], 0);
  gen_free_fn(buffer);
  EXPECT_EQ(gen_read_file_ex((dir_ + "/missing").c_str(), &buffer, &length), -1);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(length, 0u);
  ASSERT_EQ(gen_read_file_ex(file("empty", "").c_str(), &buffer, nullptr), 0);
  EXPECT_STREQ(buffer, "");
  gen_free_fn(buffer);

  char *text = gen_read_file(file("text", "whole\nfile").c_str());
  EXPECT_STREQ(text, "whole\nfile");
  gen_free_fn(text);
}

TEST_F(TempDir, ReadFileStopsOnMissingOrEmptyFile) {
  std::string missing = dir_ + "/missing";
  // EXPECT_EXIT runs the call in a child process, so its exit does not end the test program, and
  // matches the child's stderr. An empty file is fatal here, although gen_read_file_ex returns 0
  // for one.
  EXPECT_EXIT(gen_read_file(missing.c_str()), ::testing::ExitedWithCode(1),
              "Cannot open file '" + missing + "'");
  std::string empty = file("empty", "");
  EXPECT_EXIT(gen_read_file(empty.c_str()), ::testing::ExitedWithCode(1), "Cannot open file");
}

TEST(Words, SplitWords) {
  int count = -1;
  char **words = gen_split_words("  a  bc ", &count);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(count, 2);
  EXPECT_STREQ(words[0], "a");
  EXPECT_STREQ(words[1], "bc");
  EXPECT_EQ(words[2], nullptr);
  gen_free_words(words, count);

  // A vertical tab separates words here, whereas gen_read_word returned it as a word.
  words = gen_split_words("x\vy\n\tz", &count);  // the standard isspace set
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(words[2], "z");
  gen_free_words(words, count);

  // Blank text gives an array holding just the null entry, which has to be freed; empty text gives
  // no array. Both set count to 0, so count alone does not tell them apart.
  words = gen_split_words(" \t\n", &count);
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(words[0], nullptr);
  gen_free_words(words, count);

  count = -1;
  EXPECT_EQ(gen_split_words("", &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(gen_split_words(nullptr, &count), nullptr);
}

TEST_F(TempDir, FileWords) {
  int count = -1;
  char **words = gen_read_file_words(file("w", "one two\nthree").c_str(), &count);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(words[2], "three");
  gen_free_words(words, count);
  // Failure sets count to 0, so the 3 from the call before cannot mislead a loop over the words.
  EXPECT_EQ(gen_read_file_words((dir_ + "/missing").c_str(), &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(gen_read_file_words(nullptr, &count), nullptr);
}

TEST_F(TempDir, AppendPrintf) {
  std::string path = dir_ + "/log";
  // The first call creates the file and the second adds to its end.
  EXPECT_EQ(gen_append_printf(path.c_str(), "%s=%d\n", "a", 1), 0);
  EXPECT_EQ(gen_append_printf(path.c_str(), "%s\n", "b"), 0);
  char *text = gen_read_file(path.c_str());
  EXPECT_STREQ(text, "a=1\nb\n");
  gen_free_fn(text);
  EXPECT_EQ(gen_append_printf((dir_ + "/no/such/dir").c_str(), "x"), -1);
}

TEST_F(TempDir, CopyFileToStream) {
  // A CR LF pair straddles the first block boundary; a lone CR must survive the text copy.
  std::string bytes(8191, 'a');
  bytes += "\r\nb\rc\r\n\r";
  // The CR before this run is followed by a byte other than LF, and the CR after it by nothing at
  // all. A copy that holds a CR back to see what follows must still write both.
  bytes += std::string(9000, 'd');
  bytes += "\r";
  std::string path = file("copy", bytes);
  FILE *out = tmpfile();
  EXPECT_EQ(gen_copy_file_to_stream(path.c_str(), out), 0);
  EXPECT_EQ(stream_text(out), bytes);
  fclose(out);

  // The two CR LF pairs shrink to LF, which makes the result two bytes shorter; the three lone CRs
  // stay.
  std::string converted(8191, 'a');
  converted += "\nb\rc\n\r" + std::string(9000, 'd') + "\r";
  out = tmpfile();
  EXPECT_EQ(gen_copy_text_file_to_stream(path.c_str(), out), 0);
  EXPECT_EQ(stream_text(out), converted);
  EXPECT_EQ(gen_copy_text_file_to_stream((dir_ + "/missing").c_str(), out), -1);
  fclose(out);

  FILE *read_only = fopen(path.c_str(), "rb");
  EXPECT_EQ(gen_copy_file_to_stream(path.c_str(), read_only), -1);  // nothing can be written
  fclose(read_only);
}

// A read error (a directory opens, then fails to read) is a failure of every stream copy.
TEST_F(TempDir, ReadErrorsFailTheStreamCopies) {
  FILE *out = tmpfile();
  EXPECT_EQ(gen_copy_file_to_stream(dir_.c_str(), out), -1);
  EXPECT_EQ(gen_copy_text_file_to_stream(dir_.c_str(), out), -1);
  FILE *directory = fopen(dir_.c_str(), "rb");
  ASSERT_NE(directory, nullptr);
  // A count of -1 copies to the end of the stream. A failed read also delivers no bytes, so the
  // copy has to tell the two apart to return -1 here.
  EXPECT_EQ(gen_copy_stream_n(directory, out, -1), -1);
  EXPECT_EQ(gen_copy_stream_n(directory, out, 10), -1);
  fclose(directory);
  fclose(out);
}

TEST(Streams, CopyCountedBytes) {
  // The next byte of the input shows how much was consumed. Count 3 takes four bytes and copies
  // three, -1 runs to the end, and 10 copies the six bytes there are, then fails because the input
  // is short.
  const struct {
    int64_t count;
    int result;
    std::string copied;
    int next;
  } cases[] = {
      {3, 0, "abc", 'e'},  // odd count: the padding byte 'd' is dropped
      {4, 0, "abcd", 'e'}, {-1, 0, "abcdef", EOF}, {10, -1, "abcdef", EOF}, {0, 0, "", 'a'},
  };
  for (const auto &c : cases) {
    FILE *in = stream_of("abcdef");
    FILE *out = tmpfile();
    EXPECT_EQ(gen_copy_stream_n(in, out, c.count), c.result) << c.count;
    EXPECT_EQ(stream_text(out), c.copied) << c.count;
    EXPECT_EQ(getc(in), c.next) << c.count;
    fclose(in);
    fclose(out);
  }
  std::string big(5000, 'q');
  FILE *in = stream_of(big);
  FILE *out = tmpfile();
  EXPECT_EQ(gen_copy_stream_n(in, out, 2500), 0);
  EXPECT_EQ(stream_text(out), big.substr(0, 2500));
  fclose(in);
  fclose(out);
}

TEST(Headers, ArchiveTypes) {
  // "!<a" is too short to count as an archive, while "!<ar" is one of unknown kind. A CR before
  // the LF gives GEN_ARCHIVE_CRLF whichever magic it follows, and those rows alone expect a
  // message.
  const struct {
    std::string bytes;
    int kind;
    bool message;
  } cases[] = {
      {"!<arch>\nmember", GEN_ARCHIVE_AR, false},
      {"<aiaff>\n", GEN_ARCHIVE_AIAFF, false},
      {"!<elfa>\nxx", GEN_ARCHIVE_ELFA, false},
      {"!<arch64>\nabc", GEN_ARCHIVE_AR64, false},
      {"!<arch>\r\nmember", GEN_ARCHIVE_CRLF, true},
      {"<aiaff>\r\n", GEN_ARCHIVE_CRLF, true},
      {"!<arch64>\r\n", GEN_ARCHIVE_CRLF, true},
      {"!<arzzzzzz", GEN_ARCHIVE_UNKNOWN, false},
      {"!<ar", GEN_ARCHIVE_UNKNOWN, false},
      {"!<a", GEN_ARCHIVE_NONE, false},
      {"", GEN_ARCHIVE_NONE, false},
      {"\x7f"
       "ELF",
       GEN_ARCHIVE_NONE, false},
  };
  for (const auto &c : cases) {
    // The padding puts the header at offset 3, so the check has to read from the current position
    // and return there, not to 0.
    FILE *stream = stream_of("pad" + c.bytes);
    fseek(stream, 3, SEEK_SET);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(gen_archive_type(stream, "lib.a"), c.kind) << c.bytes;
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ftell(stream), 3) << c.bytes;
    if (c.message)
      EXPECT_NE(
          err.find("archive file 'lib.a' has had carriage-returns (\\r)\n\tinserted before new-lines (\\n) "
                   "and is unusable."),
          std::string::npos)
          << err;
    else
      EXPECT_EQ(err, "");
    fclose(stream);
  }
  EXPECT_EQ(gen_archive_type(nullptr, nullptr), GEN_ARCHIVE_NONE);

  FILE *stream = stream_of("!<elfa>\r\n");
  ::testing::internal::CaptureStderr();
  // Without a name the message shows a fixed text in its place.
  EXPECT_EQ(gen_archive_type(stream, nullptr), GEN_ARCHIVE_CRLF);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("'<unknown>'"), std::string::npos);
  fclose(stream);
}

TEST(Headers, ElfMagic) {
  // The literal is split after \x7f because a hex escape takes in all hex digits that follow, and
  // E is one.
  FILE *stream = stream_of("\x7f"
                           "ELF\x02");
  EXPECT_TRUE(gen_is_elf_stream(stream));
  EXPECT_EQ(ftell(stream), 0);
  fclose(stream);
  // Three of the four magic bytes are not enough.
  stream = stream_of("\x7f"
                     "EL");
  EXPECT_FALSE(gen_is_elf_stream(stream));
  fclose(stream);
  EXPECT_FALSE(gen_is_elf_stream(nullptr));
}

}  // namespace
