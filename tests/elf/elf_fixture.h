// Shared helpers of the ELF library tests: a scoped error sink, temporary files, the binutils peers
// (assemblers, readelf, nm, ar) and parsers of readelf's and nm's listings.
#pragma once
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "cpuservice/elf/elf_core.h"

// Installs an error word for the scope and puts the previous sink (and its value) and the byte
// order back.
using ScopedSink = ElfStateGuard;

// Removes the sink for the scope (death tests of the fatal paths).
class ScopedNoSink {
public:
  ScopedNoSink() : previous_(elf_get_error_sink()) { elf_set_error_sink(nullptr); }
  ~ScopedNoSink() { elf_set_error_sink(previous_); }
  ScopedNoSink(const ScopedNoSink &) = delete;
  ScopedNoSink &operator=(const ScopedNoSink &) = delete;

private:
  int *previous_;
};

// A unique directory under $TMPDIR (default /tmp), removed with its files.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  std::string path(const std::string &name) const { return root_ + "/" + name; }

private:
  std::string root_;
};

std::vector<uint8_t> read_file(const std::string &path);
void write_file(const std::string &path, const std::vector<uint8_t> &bytes);
void write_text(const std::string &path, const std::string &text);

// A read-only stream over a file or over bytes; closed at the end of the scope.
class Stream {
public:
  explicit Stream(const std::string &path);
  explicit Stream(const std::vector<uint8_t> &bytes);
  ~Stream();
  Stream(const Stream &) = delete;
  Stream &operator=(const Stream &) = delete;
  FILE *get() const { return file_; }

private:
  FILE *file_ = nullptr;
  std::vector<uint8_t> bytes_;
};

// True when the program is on PATH.
bool have_tool(const std::string &name);
// Runs argv (no shell) and returns its standard output; *status gets the exit status.
std::string run_tool(const std::vector<std::string> &argv, int *status = nullptr);

// One assembler configuration of the peers.
struct Assembler {
  const char *name;               // label for messages
  std::vector<std::string> argv;  // program and options; the source and "-o object" are appended
  int elf_class;
  bool big_endian;
};
inline void PrintTo(const Assembler &as, std::ostream *os) { *os << as.name; }
const std::vector<Assembler> &peer_assemblers();
// Assembles source into dir/name; "" when the assembler fails.
std::string assemble(const TempDir &dir, const Assembler &as, const std::string &source,
                     const std::string &name);

// Assembler text every peer accepts: global, weak, local, undefined and absolute symbols in .text,
// .data, .bss and a link-once section, with one data relocation. Its .text holds 1, 2, 3, 4, 5.
extern const char *const sample_source;

// The tests skip with this text when a peer is missing.
#define SKIP_WITHOUT(tool)                                                                                   \
  do {                                                                                                       \
    if (!have_tool(tool))                                                                                    \
      GTEST_SKIP() << "peer '" << (tool) << "' is not installed (scripts/setup)";                            \
  } while (0)

// readelf -SW, one row per section.
struct PeerSection {
  std::string name, type;
  uint64_t addr, offset, size, entsize;
  uint32_t link, info, align;
};
std::vector<PeerSection> peer_sections(const std::string &object);
// readelf -sW of ".symtab", one row per symbol; ndx is the number, or -15 (ABS), 0 (UND), -14 (COM).
struct PeerSymbol {
  uint64_t value, size;
  std::string type, bind;
  int64_t ndx;
  std::string name;
};
std::vector<PeerSymbol> peer_symbols(const std::string &object);
// Names listed by nm -g --defined-only, sorted.
std::vector<std::string> peer_global_names(const std::string &object);
// A field of readelf -h ("Entry point address", "Flags", ...), as text after the colon.
std::string peer_header_field(const std::string &object, const std::string &label);

// Bytes written by hand in either byte order, independent of the library's writers.
struct ByteBuilder {
  std::vector<uint8_t> v;
  bool big = false;
  ByteBuilder &put(uint64_t value, int n) {
    for (int i = 0; i < n; ++i)
      v.push_back(static_cast<uint8_t>(value >> (8 * (big ? n - 1 - i : i))));
    return *this;
  }
  ByteBuilder &u8(uint64_t x) { return put(x, 1); }
  ByteBuilder &u16(uint64_t x) { return put(x, 2); }
  ByteBuilder &u32(uint64_t x) { return put(x, 4); }
  ByteBuilder &u64(uint64_t x) { return put(x, 8); }
  ByteBuilder &text(const std::string &s) {
    v.insert(v.end(), s.begin(), s.end());
    return *this;
  }
};

// A file header of the class (32 or 64) with the given section-table fields; big sets EI_DATA 2.
std::vector<uint8_t> hand_header(int elf_class, bool big, uint64_t shoff, uint16_t shnum, uint16_t shstrndx,
                                 uint16_t shentsize);

// Puts the byte order back at the end of the scope.
class ScopedByteOrder {
public:
  ScopedByteOrder() : saved_(elf_get_byte_order()) {}
  ~ScopedByteOrder() { elf_set_byte_order(saved_); }
  ScopedByteOrder(const ScopedByteOrder &) = delete;
  ScopedByteOrder &operator=(const ScopedByteOrder &) = delete;

private:
  int saved_;
};

// Swaps the allocation hook for the scope.
class ScopedCalloc {
public:
  explicit ScopedCalloc(gen_calloc_fn_t hook) : saved_(gen_calloc_fn) { gen_calloc_fn = hook; }
  ~ScopedCalloc() { gen_calloc_fn = saved_; }
  ScopedCalloc(const ScopedCalloc &) = delete;
  ScopedCalloc &operator=(const ScopedCalloc &) = delete;

private:
  gen_calloc_fn_t saved_;
};
