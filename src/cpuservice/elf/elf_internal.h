// Private helpers of the ELF library: checked positions and spans, and the byte cursors through
// which every record is decoded from and encoded into bytes in the current byte order.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "cpuservice/elf/elf_core.h"

// Size of the file behind the stream in bytes; -1 when it cannot be told.
int64_t elf_stream_size(FILE *stream);
// Seeks (SEEK_SET) to offset; a failure goes through elf_error ("seek failed to 0x%llx in file").
bool elf_seek(FILE *stream, int64_t offset);
bool elf_seek_cur(FILE *stream, int64_t delta);
// base + offset as a file position; false with "ELF file overflow" when it leaves the int64 range.
bool elf_add_offset(int64_t base, uint64_t offset, int64_t *position);
// count * size; false with "ELF file overflow" on overflow.
bool elf_mul_size(uint64_t count, uint64_t size, uint64_t *product);
// Seeks to base + offset and reads size bytes (elf_read_bytes) into a new block; size 0 fails.
uint8_t *elf_read_block_at(FILE *stream, int64_t base, uint64_t offset, uint64_t size);
// A string table of size bytes at base + offset with one NUL appended (the block holds size + 1).
char *elf_read_strtab_at(FILE *stream, int64_t base, uint64_t offset, uint64_t size);
// The low word of v; "ELF file overflow" when the high word is not 0.
inline uint32_t elf_narrow(uint64_t v) {
  if (v >> 32)
    elf_file_overflow();
  return static_cast<uint32_t>(v);
}
// True when the byte order is set; otherwise "internal, endian not set".
bool elf_order_ready(void);
// Allocates count records of size bytes unless a buffer is given; *owned tells which.
void *elf_array_for(void *buffer, uint64_t count, size_t size, bool *owned);

// Reads fields from bytes in the current byte order.
struct elf_cursor {
  const uint8_t *p;
  uint8_t u8() { return *p++; }
  uint16_t u16();
  uint32_t u32();
  uint64_t u64();
  void bytes(void *out, size_t n);
  void skip(size_t n) { p += n; }
};

// Writes fields into bytes in the current byte order (little-endian while it is unset).
struct elf_writer {
  uint8_t *p;
  void u8(uint8_t v) { *p++ = v; }
  void u16(uint16_t v);
  void u32(uint32_t v);
  void u64(uint64_t v);
  void bytes(const void *in, size_t n);
};

// Reads count records of entry bytes at offset (-1: the current position) and decodes each with
// decode into out; entry 0 means record. Null when entry is below record or the read fails.
template <typename T, typename Decode> T *elf_read_records(FILE *stream, T *buffer, uint64_t count,
                                                           int64_t offset, uint64_t entry, size_t record,
                                                           Decode decode);
bool elf_read_table_bytes(FILE *stream, int64_t offset, uint64_t count, uint64_t entry, uint8_t **bytes);

template <typename T, typename Decode> T *elf_read_records(FILE *stream, T *buffer, uint64_t count,
                                                           int64_t offset, uint64_t entry, size_t record,
                                                           Decode decode) {
  if (entry == 0)
    entry = record;
  if (entry < record || count == 0 || !elf_order_ready())
    return nullptr;
  uint8_t *bytes = nullptr;
  if (!elf_read_table_bytes(stream, offset, count, entry, &bytes))
    return nullptr;
  bool owned = false;
  T *out = static_cast<T *>(elf_array_for(buffer, count, sizeof(T), &owned));
  if (out) {
    elf_cursor c{bytes};
    for (uint64_t i = 0; i < count; ++i) {
      c.p = bytes + i * entry;
      if (!decode(c, out[i])) {
        if (owned)
          gen_free_fn(out);
        out = nullptr;
        break;
      }
    }
  }
  gen_free_fn(bytes);
  return out;
}

// Encodes count records of record bytes with encode and writes them; 1 or 0.
template <typename T, typename Encode>
int elf_write_records(FILE *stream, const T *records, uint64_t count, size_t record, Encode encode) {
  if (count == 0)
    return 1;
  if (!records)
    return 0;
  uint64_t total;
  if (__builtin_mul_overflow(count, record, &total))
    return 0;
  uint8_t *bytes = static_cast<uint8_t *>(elf_malloc(total));
  if (!bytes)
    return 0;
  elf_writer w{bytes};
  for (uint64_t i = 0; i < count; ++i)
    encode(w, records[i]);
  int ok = elf_write_bytes(stream, bytes, total);
  gen_free_fn(bytes);
  return ok;
}
