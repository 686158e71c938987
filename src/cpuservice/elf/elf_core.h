// Error model, memory, byte order and field access of the ELF library.
//
// Errors go through elf_error: with an error sink installed the sink's int becomes -1 and the failing
// call returns its "none" value (null, 0 or -1, as each states); without one the process ends with
// exit code 1 and the message as a fatal error. Every block the library hands out comes from the
// allocation hooks and is freed by the caller with gen_free_fn. Sizes and counts are in bytes and
// records unless named otherwise; file offsets are 64-bit signed, -1 meaning "the current position"
// where stated. Fields wider than a byte are read and written in the process-wide byte order, which
// every header read (and every header write) sets from e_ident[EI_DATA]. Single-threaded.
#pragma once
#include <stdint.h>
#include <stdio.h>

#include "general/gen_core.h"

// ---- Errors ----
// Installs sink (none for null); a given sink is set to 0.
void elf_set_error_sink(int *sink);
int *elf_get_error_sink(void);
// With a sink: *sink = -1 and return. Without: the formatted message as a fatal error, exit code 1
// (with the system error's text when errno is set).
void elf_error(const char *format, ...) GEN_PRINTF(1, 2);
void elf_file_overflow(void);  // "ELF file overflow"
void elf_bad_elfbits(void);    // "Unexpected elfbits"

// Borrows the error sink and the byte order for the length of a caller's work: an error word of
// the guard's own becomes the sink, so that a malformed file gives the operations' "none" results
// instead of ending the process; the previous sink (with the value its word held) and the byte
// order come back when the guard goes. Guards nest. Code of the service reads and writes ELF files
// only under one, since the debugger's process must survive any file.
class ElfStateGuard {
public:
  ElfStateGuard();
  ~ElfStateGuard();
  ElfStateGuard(const ElfStateGuard &) = delete;
  ElfStateGuard &operator=(const ElfStateGuard &) = delete;
  // -1 once an error was reported under this guard (and not by an inner one), else 0.
  int value() const { return m_error; }
  bool failed() const { return m_error != 0; }
  void clear() { m_error = 0; }

private:
  int m_error = 0;
  int *m_savedSink;
  int m_savedSinkValue;
  int m_savedOrder;
};

// ---- Memory ----
// A new block of size bytes (zero-filled for both); size 0 gives null without an error; a failed
// allocation reports "out of memory allocating <size> bytes" and gives null.
void *elf_malloc(uint64_t size);
void *elf_calloc(uint64_t size);

// ---- Byte order ----
enum { ELF_ORDER_UNSET = 0, ELF_ORDER_BIG = 1, ELF_ORDER_LITTLE = 2 };
int elf_get_byte_order(void);
// Any of the three values; ELF_ORDER_UNSET returns the library to its state at load.
void elf_set_byte_order(int order);
// Big-endian when ident[EI_DATA] is 2, little-endian for every other value.
void elf_set_byte_order_from_ident(const uint8_t *ident);

// ---- Reading ----
// The next byte, or -1 at the end of the stream.
int elf_getc(FILE *stream);
// One field; each byte past the end of the stream counts as 0xFF, without an error. With the byte
// order unset: "internal, endian not set" and 0.
uint16_t elf_read_u16(FILE *stream);
uint32_t elf_read_u32(FILE *stream);
uint64_t elf_read_u64(FILE *stream);
// size bytes from the current position into buffer, or into a new block when buffer is null.
// A run past the end of the file fails before anything is allocated or read ("read failed,
// unexpected EOF"; "read failed" for another short read); a block allocated here is freed. Null on
// failure (and for size 0 without a buffer).
void *elf_read_bytes(FILE *stream, void *buffer, uint64_t size);
// count words in the byte order, under the rules of elf_read_bytes.
uint32_t *elf_read_u32_array(FILE *stream, uint32_t *buffer, uint64_t count);

// ---- Writing: 1 on success, 0 on failure ----
// With the byte order unset the 16- and 32-bit writers report "internal, endian not set" and write
// nothing; the 64-bit writer writes little-endian.
int elf_write_u16(FILE *stream, uint16_t value);
int elf_write_u32(FILE *stream, uint32_t value);
int elf_write_u64(FILE *stream, uint64_t value);
// A non-zero size without a buffer fails; a write that writes nothing fails.
int elf_write_bytes(FILE *stream, const void *buffer, uint64_t size);
int elf_write_u32_array(FILE *stream, const uint32_t *words, uint64_t count);
