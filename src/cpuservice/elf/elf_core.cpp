// Error sink, fatal reports and allocation of the ELF library.
#include "cpuservice/elf/elf_core.h"

#include <errno.h>
#include <inttypes.h>
#include <stdarg.h>

#include "general/gen_format.h"

namespace {
int *error_sink = nullptr;
}

void elf_set_error_sink(int *sink) {
  error_sink = sink;
  if (sink)
    *sink = 0;
}

int *elf_get_error_sink(void) { return error_sink; }

ElfStateGuard::ElfStateGuard()
    : m_savedSink(error_sink), m_savedSinkValue(error_sink ? *error_sink : 0),
      m_savedOrder(elf_get_byte_order()) {
  elf_set_error_sink(&m_error);
}

ElfStateGuard::~ElfStateGuard() {
  elf_set_error_sink(m_savedSink);
  if (m_savedSink)
    *m_savedSink = m_savedSinkValue;
  elf_set_byte_order(m_savedOrder);
}

void elf_error(const char *format, ...) {
  if (error_sink) {
    *error_sink = -1;
    return;
  }
  int saved = errno;
  char text[512];
  va_list args;
  va_start(args, format);
  gen_vsnprintf(text, sizeof text, format, args);
  va_end(args);
  errno = saved;
  if (saved != 0)
    gen_perror_exit(1, "%s", text);
  else
    gen_fatal(1, "%s", text);
}

void elf_file_overflow(void) { elf_error("ELF file overflow"); }
void elf_bad_elfbits(void) { elf_error("Unexpected elfbits"); }

// Sizes are full width: the hooks take a size_t, and a size the host cannot hold is refused.
void *elf_malloc(uint64_t size) {
  if (size == 0)
    return nullptr;
  void *block = size <= SIZE_MAX ? gen_calloc_fn(1, static_cast<size_t>(size)) : nullptr;
  if (!block) {
    char digits[32];
    gen_snprintf(digits, sizeof digits, "%" PRIu64, size);
    elf_error("out of memory allocating %s bytes", digits);
  }
  return block;
}

void *elf_calloc(uint64_t size) { return elf_malloc(size); }
