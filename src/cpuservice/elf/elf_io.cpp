// Byte order, field readers and writers, checked reads, seeks and record cursors.
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

#include "cpuservice/elf/elf_core.h"
#include "cpuservice/elf/elf_internal.h"
#include "cpuservice/elf/elf_types.h"

namespace {
int byte_order = ELF_ORDER_UNSET;

bool big() { return byte_order == ELF_ORDER_BIG; }

uint64_t load(const uint8_t *p, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i)
    v |= static_cast<uint64_t>(p[big() ? n - 1 - i : i]) << (8 * i);
  return v;
}

void store(uint8_t *p, uint64_t v, int n) {
  for (int i = 0; i < n; ++i)
    p[big() ? n - 1 - i : i] = static_cast<uint8_t>(v >> (8 * i));
}

// Missing bytes past the end read as 0xFF.
uint64_t read_field(FILE *stream, int n) {
  if (!elf_order_ready())
    return 0;
  uint8_t bytes[8];
  for (int i = 0; i < n; ++i) {
    int c = getc(stream);
    bytes[i] = c < 0 ? 0xFF : static_cast<uint8_t>(c);
  }
  return load(bytes, n);
}

int write_field(FILE *stream, uint64_t v, int n) {
  uint8_t bytes[8];
  store(bytes, v, n);
  return elf_write_bytes(stream, bytes, static_cast<uint64_t>(n));
}
}  // namespace

int elf_get_byte_order(void) { return byte_order; }
void elf_set_byte_order(int order) { byte_order = order; }
void elf_set_byte_order_from_ident(const uint8_t *ident) {
  byte_order = ident[ELF_EI_DATA] == ELF_DATA_MSB ? ELF_ORDER_BIG : ELF_ORDER_LITTLE;
}

bool elf_order_ready(void) {
  if (byte_order != ELF_ORDER_UNSET)
    return true;
  elf_error("internal, endian not set");
  return false;
}

uint16_t elf_cursor::u16() {
  uint16_t v = static_cast<uint16_t>(load(p, 2));
  p += 2;
  return v;
}
uint32_t elf_cursor::u32() {
  uint32_t v = static_cast<uint32_t>(load(p, 4));
  p += 4;
  return v;
}
uint64_t elf_cursor::u64() {
  uint64_t v = load(p, 8);
  p += 8;
  return v;
}
void elf_cursor::bytes(void *out, size_t n) {
  memcpy(out, p, n);
  p += n;
}
void elf_writer::u16(uint16_t v) {
  store(p, v, 2);
  p += 2;
}
void elf_writer::u32(uint32_t v) {
  store(p, v, 4);
  p += 4;
}
void elf_writer::u64(uint64_t v) {
  store(p, v, 8);
  p += 8;
}
void elf_writer::bytes(const void *in, size_t n) {
  memcpy(p, in, n);
  p += n;
}

int elf_getc(FILE *stream) { return getc(stream); }
uint16_t elf_read_u16(FILE *stream) { return static_cast<uint16_t>(read_field(stream, 2)); }
uint32_t elf_read_u32(FILE *stream) { return static_cast<uint32_t>(read_field(stream, 4)); }
uint64_t elf_read_u64(FILE *stream) { return read_field(stream, 8); }

namespace {
int64_t measure(FILE *stream) {
  struct stat info;
  int fd = fileno(stream);
  if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
    return static_cast<int64_t>(info.st_size);
  // Not a plain file (a memory stream): measure its end and come back.
  off_t here = ftello(stream);
  if (here < 0 || fseeko(stream, 0, SEEK_END) != 0)
    return -1;
  off_t end = ftello(stream);
  fseeko(stream, here, SEEK_SET);
  return end;
}
}  // namespace

// The probes must not leave their error number behind: a later report would show it as its cause.
int64_t elf_stream_size(FILE *stream) {
  int saved = errno;
  int64_t size = measure(stream);
  errno = saved;
  return size;
}

bool elf_seek(FILE *stream, int64_t offset) {
  if (offset >= 0 && fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0)
    return true;
  elf_error("seek failed to 0x%llx in file", static_cast<unsigned long long>(offset));
  return false;
}

bool elf_seek_cur(FILE *stream, int64_t delta) {
  if (fseeko(stream, static_cast<off_t>(delta), SEEK_CUR) == 0)
    return true;
  elf_error("seek failed to 0x%llx in file", static_cast<unsigned long long>(delta));
  return false;
}

bool elf_add_offset(int64_t base, uint64_t offset, int64_t *position) {
  if (base >= 0 && offset <= static_cast<uint64_t>(INT64_MAX - base)) {
    *position = base + static_cast<int64_t>(offset);
    return true;
  }
  elf_file_overflow();
  return false;
}

bool elf_mul_size(uint64_t count, uint64_t size, uint64_t *product) {
  if (!__builtin_mul_overflow(count, size, product))
    return true;
  elf_file_overflow();
  return false;
}

void *elf_read_bytes(FILE *stream, void *buffer, uint64_t size) {
  if (size == 0)
    return buffer;
  int64_t here = ftello(stream);
  int64_t total = elf_stream_size(stream);
  if (here < 0 || total < 0 || here > total || size > static_cast<uint64_t>(total - here)) {
    elf_error("read failed, unexpected EOF");
    return nullptr;
  }
  void *block = buffer ? buffer : elf_malloc(size);
  if (!block)
    return nullptr;
  if (fread(block, 1, static_cast<size_t>(size), stream) != size) {
    bool at_end = feof(stream) != 0;
    if (!buffer)
      gen_free_fn(block);
    elf_error(at_end ? "read failed, unexpected EOF" : "read failed");
    return nullptr;
  }
  return block;
}

uint32_t *elf_read_u32_array(FILE *stream, uint32_t *buffer, uint64_t count) {
  return elf_read_records<uint32_t>(stream, buffer, count, -1, 4, 4, [](elf_cursor &c, uint32_t &w) {
    w = c.u32();
    return true;
  });
}

bool elf_read_table_bytes(FILE *stream, int64_t offset, uint64_t count, uint64_t entry, uint8_t **bytes) {
  uint64_t total;
  if (!elf_mul_size(count, entry, &total))
    return false;
  if (offset != -1 && !elf_seek(stream, offset))
    return false;
  *bytes = static_cast<uint8_t *>(elf_read_bytes(stream, nullptr, total));
  return *bytes != nullptr;
}

void *elf_array_for(void *buffer, uint64_t count, size_t size, bool *owned) {
  *owned = false;
  if (buffer)
    return buffer;
  uint64_t total;
  if (!elf_mul_size(count, size, &total))
    return nullptr;
  *owned = true;
  return elf_malloc(total);
}

uint8_t *elf_read_block_at(FILE *stream, int64_t base, uint64_t offset, uint64_t size) {
  int64_t position;
  if (size == 0 || !elf_add_offset(base, offset, &position) || !elf_seek(stream, position))
    return nullptr;
  return static_cast<uint8_t *>(elf_read_bytes(stream, nullptr, size));
}

char *elf_read_strtab_at(FILE *stream, int64_t base, uint64_t offset, uint64_t size) {
  int64_t position;
  if (size == 0 || size == UINT64_MAX || !elf_add_offset(base, offset, &position) ||
      !elf_seek(stream, position))
    return nullptr;
  int64_t total = elf_stream_size(stream);
  if (total < 0 || position > total || size > static_cast<uint64_t>(total - position)) {
    elf_error("read failed, unexpected EOF");
    return nullptr;
  }
  char *table = static_cast<char *>(elf_malloc(size + 1));
  if (table && !elf_read_bytes(stream, table, size)) {
    gen_free_fn(table);
    return nullptr;
  }
  return table;
}

int elf_write_u16(FILE *stream, uint16_t value) {
  return elf_order_ready() ? write_field(stream, value, 2) : 0;
}
int elf_write_u32(FILE *stream, uint32_t value) {
  return elf_order_ready() ? write_field(stream, value, 4) : 0;
}
int elf_write_u64(FILE *stream, uint64_t value) { return write_field(stream, value, 8); }

int elf_write_bytes(FILE *stream, const void *buffer, uint64_t size) {
  if (size == 0)
    return 1;
  if (!buffer || !stream)
    return 0;
  const uint8_t *p = static_cast<const uint8_t *>(buffer);
  while (size > 0) {
    size_t n = fwrite(p, 1, static_cast<size_t>(size), stream);
    if (n == 0)
      return 0;
    p += n;
    size -= n;
  }
  return 1;
}

int elf_write_u32_array(FILE *stream, const uint32_t *words, uint64_t count) {
  if (count && !elf_order_ready())
    return 0;
  return elf_write_records(stream, words, count, 4, [](elf_writer &w, uint32_t v) { w.u32(v); });
}
