// File-kind tests: ELF magic, class, byte order, and ar archives whose first member is an object.
#include <string.h>

#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_reader.h"
#include "general/gen_file.h"
#include "general/gen_fileops.h"

namespace {
const uint8_t magic[4] = {0x7F, 'E', 'L', 'F'};

// The stream a test reads: the caller's (position restored at the end) or the named file (closed at
// the end). Without a sink a file that does not open ends the process as it always did; with one
// the failure goes to the sink.
class TestStream {
public:
  TestStream(FILE *stream, const char *path, const char *what) : stream_(stream) {
    if (stream_) {
      start_ = ftello(stream_);
    } else if (elf_get_error_sink()) {
      stream_ = path ? gen_fopen(path, "rb") : nullptr;
      opened_ = stream_ != nullptr;
      if (!stream_)
        elf_error("Unable to open %s '%s' for input", what, path ? path : "(null)");
    } else {
      stream_ = gen_safe_fopen(path, what, "rb");
      opened_ = stream_ != nullptr;
    }
  }
  ~TestStream() {
    if (opened_)
      fclose(stream_);
    else if (stream_ && start_ >= 0)
      fseeko(stream_, start_, SEEK_SET);
  }
  TestStream(const TestStream &) = delete;
  TestStream &operator=(const TestStream &) = delete;
  FILE *get() const { return stream_; }
  bool read(void *buffer, size_t n) const { return stream_ && fread(buffer, 1, n, stream_) == n; }

private:
  FILE *stream_;
  off_t start_ = -1;
  bool opened_ = false;
};

bool is_object_here(FILE *stream) {
  uint8_t bytes[4];
  return fread(bytes, 1, 4, stream) == 4 && memcmp(bytes, magic, 4) == 0;
}

bool read_ident(const TestStream &s, int64_t offset, uint8_t *ident) {
  if (!s.get() || (offset >= 0 && !elf_seek(s.get(), offset)))
    return false;
  return s.read(ident, ELF_IDENT_SIZE);
}

// The two member-header forms of an archive.
struct ArchiveForm {
  size_t header_size;
  size_t size_field;   // first byte of the decimal size
  size_t size_length;  // its width
  size_t trailer;      // position of the 0x60 0x0A pair
};
// The 78-byte form's size field is not fixed by any format description we follow: its bytes 48 to
// 75 (everything between the fields shared with the standard form and the trailer) are taken.
const ArchiveForm standard_form = {60, 48, 10, 58};
const ArchiveForm wide_form = {78, 48, 28, 76};

bool is_special_member(const uint8_t *header) {
  return header[0] == '/' && !(header[1] >= '0' && header[1] <= '9');
}

bool first_member_is_object(FILE *stream, const ArchiveForm &form) {
  uint8_t header[78];
  for (;;) {
    if (fread(header, 1, form.header_size, stream) != form.header_size)
      return false;
    if (header[form.trailer] != 0x60 || header[form.trailer + 1] != 0x0A)
      return false;
    if (!is_special_member(header))
      return is_object_here(stream);
    int64_t size =
        elf_ar_member_size(reinterpret_cast<const char *>(header + form.size_field), form.size_length);
    if (size < 0)
      return false;
    // Member data is padded to an even length.
    if (!elf_seek_cur(stream, size + (size & 1)))
      return false;
  }
}
}  // namespace

bool elf_is_object_file(FILE *stream, const char *path) {
  TestStream s(stream, path, "object file");
  return s.get() && is_object_here(s.get());
}

int elf_get_class(FILE *stream, int64_t offset, const char *path) {
  TestStream s(stream, path, "object file");
  uint8_t ident[ELF_IDENT_SIZE];
  if (!read_ident(s, stream ? offset : 0, ident))
    return -1;
  return ident[ELF_EI_CLASS] == 1 ? 32 : ident[ELF_EI_CLASS] == 2 ? 64 : -1;
}

bool elf_is_big_endian(FILE *stream, const char *path) {
  TestStream s(stream, path, "object file");
  uint8_t ident[ELF_IDENT_SIZE];
  return read_ident(s, 0, ident) && ident[ELF_EI_DATA] == ELF_DATA_MSB;
}

bool elf_is_archive_file(FILE *stream, const char *path) {
  TestStream s(stream, path, "library");
  char start[10];
  if (!s.read(start, 8))
    return false;
  if (memcmp(start, "!<arch>\n", 8) == 0)
    return first_member_is_object(s.get(), standard_form);
  if (!s.read(start + 8, 2) || memcmp(start, "!<arch64>\n", 10) != 0)
    return false;
  return first_member_is_object(s.get(), wide_form);
}

// A signed decimal number at the start of the field (blanks before it allowed). No digits, a
// negative value or one beyond 64 bits is an invalid argument.
int64_t elf_ar_member_size(const char *field, size_t length) {
  size_t i = 0;
  while (i < length && field[i] == ' ')
    ++i;
  bool negative = i < length && (field[i] == '-' || field[i] == '+') && field[i++] == '-';
  uint64_t value = 0;
  size_t digits = 0;
  bool overflow = false;
  for (; i < length && field[i] >= '0' && field[i] <= '9'; ++i, ++digits)
    overflow |= __builtin_mul_overflow(value, 10, &value) ||
                __builtin_add_overflow(value, static_cast<uint64_t>(field[i] - '0'), &value);
  if (digits == 0 || overflow || value > INT64_MAX || (negative && value != 0)) {
    char text[32];
    size_t n = length < sizeof text - 1 ? length : sizeof text - 1;
    memcpy(text, field, n);
    text[n] = '\0';
    elf_error("Invalid argument %s", text);
    return -1;
  }
  return static_cast<int64_t>(value);
}
