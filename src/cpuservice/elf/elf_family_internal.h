// Private templates shared by the record families: array conversion, and
// the class dispatch of readers and writers.
#pragma once
#include "cpuservice/elf/elf_internal.h"

namespace elf_family {

// Converts count records into buffer or a new array with one function per record.
template <typename Out, typename In, typename Fn>
Out *convert(Out *buffer, const In *in, uint64_t count, Fn fn) {
  if (!in)
    return nullptr;
  bool owned;
  Out *out = static_cast<Out *>(elf_array_for(buffer, count, sizeof(Out), &owned));
  for (uint64_t i = 0; out && i < count; ++i)
    fn(in[i], out[i]);
  return out;
}

// Class 64 reads the generic form directly; class 32 reads raw records and widens them.
template <typename G, typename R32, typename Read32, typename Read64, typename Widen>
G *read_either(G *buffer, int elf_class, bool report_class, Read32 read32, Read64 read64, Widen widen,
               uint64_t count) {
  if (elf_class == 64)
    return read64(buffer);
  if (elf_class != 32) {
    if (report_class)
      elf_bad_elfbits();
    return nullptr;
  }
  R32 *raw = read32();
  if (!raw)
    return nullptr;
  G *out = widen(buffer, raw, count);
  gen_free_fn(raw);
  return out;
}

// Class 32 narrows into a temporary array and writes it; class 64 writes as it is.
template <typename R32, typename G, typename Narrow, typename Write32, typename Write64>
int write_either(const G *records, uint64_t count, int elf_class, Narrow narrow_fn, Write32 write32,
                 Write64 write64) {
  if (elf_class == 64)
    return write64();
  if (elf_class != 32) {
    elf_bad_elfbits();
    return 0;
  }
  if (count == 0)
    return 1;
  R32 *raw = narrow_fn(static_cast<R32 *>(nullptr), records, count);
  if (!raw)
    return 0;
  int ok = write32(raw);
  gen_free_fn(raw);
  return ok;
}

}  // namespace elf_family
