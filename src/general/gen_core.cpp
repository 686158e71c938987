#include "general/gen_core.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "general/gen_env.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "general/zeblog.h"

// GCC says __SANITIZE_ADDRESS__; clang answers __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define GEN_HAS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GEN_HAS_ASAN 1
#endif
#endif
#if defined(GEN_HAS_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

gen_calloc_fn_t gen_calloc_fn = gen_checked_calloc;
gen_realloc_fn_t gen_realloc_fn = gen_checked_realloc;
gen_free_fn_t gen_free_fn = gen_checked_free;
gen_exit_fn_t gen_exit_fn = gen_exit_default;
unsigned char gen_exiting = 0;

static void refuse_allocation(size_t count, size_t size) {
  gen_fatal(3, "Attempt to allocate %#zx * %#zx bytes\n", count, size);
}

size_t gen_checked_product(size_t count, size_t size) {
  size_t product;
  if (__builtin_mul_overflow(count, size, &product)) {
    refuse_allocation(count, size);
    return 0;
  }
  return product;
}

void *gen_checked_calloc(size_t count, size_t size) {
  if (count == 0)
    return nullptr;
  size_t bytes = gen_checked_product(count, size);
  if (bytes == 0 && size != 0)
    return nullptr;  // refused and the exit hook returned
  void *block = calloc(count, size);
  if (!block && bytes != 0)
    gen_out_of_memory(bytes);
  return block;
}

void *gen_checked_realloc(void *block, ptrdiff_t size) {
  if (size < 1) {
    gen_free_fn(block);
    return nullptr;
  }
  if (!block)
    return gen_calloc_fn(1, static_cast<size_t>(size));
  void *grown = realloc(block, static_cast<size_t>(size));
  if (!grown) {
    gen_out_of_memory(static_cast<size_t>(size));
    free(block);  // the caller's pointer becomes the null returned
  }
  return grown;
}

void gen_checked_free(void *block) { free(block); }

void *gen_realloc_array(void *block, size_t count, size_t size) {
  size_t bytes = gen_checked_product(count, size);
  if (bytes > static_cast<size_t>(PTRDIFF_MAX)) {
    refuse_allocation(count, size);
    return nullptr;
  }
  return gen_realloc_fn(block, static_cast<ptrdiff_t>(bytes));
}

void gen_free_and_null(char **string) {
  if (!string)
    return;
  gen_free_fn(*string);
  *string = nullptr;
}

void *gen_memdup(const void *bytes, size_t n) {
  if (!bytes)
    return nullptr;
  void *copy = gen_calloc_fn(1, n ? n : 1);
  if (copy && n)
    memcpy(copy, bytes, n);
  return copy;
}

void gen_write_stderr_raw(const void *bytes, size_t length) {
  ssize_t written;
  do {
    errno = 0;
    written = gen_write(2, bytes, length);
  } while (written == -1 && errno == EINTR);
}

static void write_raw_text(const char *text) { gen_write_stderr_raw(text, strlen(text)); }

void gen_out_of_memory(size_t bytes) {
  const char *name = gen_progname();
  if (name) {
    write_raw_text(name);
    write_raw_text(": ");
  }
  write_raw_text("fatal: Out of memory (0x");
  // Eight digits, more only when the request does not fit in 32 bits.
  char digits[16];
  int n = 0;
  size_t value = bytes;
  do {
    digits[n++] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < 8);
  char ordered[16];
  for (int i = 0; i < n; ++i)
    ordered[i] = digits[n - 1 - i];
  gen_write_stderr_raw(ordered, static_cast<size_t>(n));
  write_raw_text(" bytes requested)\n");
  gen_debugger_hook("OUT_OF_MEM", 0);
  gen_exit_fn(3);
}

int gen_debugger_hook(const char *label, intptr_t word) {
  (void)label;
  (void)word;
  return 0;
}

void gen_free_noop(void *block) { (void)block; }

void gen_exit_default(int code) {
  if (gen_exiting)
    _exit(code);
  gen_exiting = 1;
#if defined(GEN_HAS_ASAN)
  // Frees are ignored from here on by design: check for real leaks now, not after the exit.
  __lsan_do_leak_check();
#endif
  gen_free_fn = gen_free_noop;
  exit(code);
}

void gen_fatal(int code, const char *format, ...) {
  va_list args;
  va_start(args, format);
  gen_message_fn(code == 0 ? GEN_MSG_PLAIN : GEN_MSG_FATAL, format, args);
  va_end(args);
  gen_exit_fn(code);
}

void gen_perror_exit(int code, const char *format, ...) {
  gen_debugger_hook("PERROR_EXIT", 0);
  va_list args;
  va_start(args, format);
  gen_message_fn(GEN_MSG_FATAL + GEN_MSG_ERRNO, format, args);
  va_end(args);
  gen_exit_fn(code);
}

void gen_exit_success(void) { gen_exit_fn(0); }

void gen_note_failure(int *status, const char *text) {
  (void)text;
  if (status)
    *status = 0;
}
void gen_hook_point_1(void) {}
void gen_hook_point_2(void) {}
void gen_hook_point_3(void) {}

void gen_assert_fail(int condition, const char *expression, const char *file, int line, int code) {
  if (condition)
    return;
  char code_text[32] = {0};
  const char *name = gen_progname();
  if (!name)
    name = "";
  gen_debugger_hook("ASSERT", 0);
  if (code != 0)
    gen_snprintf(code_text, sizeof code_text, "[%d] ", code);
  const char *in = *name ? " in " : "";
  if (expression && strcmp(expression, "x") != 0)
    gen_raw_message("Assertion (%s) %sfailed in '%s' on line %d%s%s", expression, code_text, file, line, in,
                    name);
  else
    gen_raw_message("Assertion %sfailed in '%s' on line %d%s%s", code_text, file, line, in, name);
  gen_note_failure(nullptr, "encountered an assertion failure");
  gen_exit_fn(1);
}

void gen_assert_msg(unsigned char condition, const char *format, ...) {
  if (condition)
    return;
  gen_debugger_hook("GEN_ASSERT", 0);
  char *joined = gen_strcat2("assertion: ", format);
  va_list args;
  va_start(args, format);
  gen_message_fn(GEN_MSG_PLAIN, joined, args);
  va_end(args);
  gen_free_fn(joined);
  gen_note_failure(nullptr, "encountered an assertion failure");
  gen_exit_fn(1);
}

namespace {
struct ScratchSlot {
  size_t capacity;
  char *buffer;
};
ScratchSlot *scratch_slots = nullptr;
int scratch_count = 0;
int scratch_index = -1;
}  // namespace

void *gen_scratch_buffer(int count, size_t size) {
  if (size == 0)
    return nullptr;
  if (scratch_count < count) {
    scratch_slots = gen_resize_array(scratch_slots, static_cast<size_t>(count));
    for (int i = scratch_count; i < count; ++i)
      scratch_slots[i] = ScratchSlot{0, nullptr};
    scratch_count = count;
  }
  if (scratch_count == 0)
    return nullptr;
  if (++scratch_index >= scratch_count)
    scratch_index = 0;
  ScratchSlot &slot = scratch_slots[scratch_index];
  if (slot.capacity < size) {
    char *grown = gen_resize_array(slot.buffer, size);
    if (!grown)
      return nullptr;  // refused, and a replaced exit hook returned
    slot.buffer = grown;
    slot.capacity = size;
  }
  return slot.buffer;
}

void *gen_scratch_zeroed(int count, size_t size) {
  void *buffer = gen_scratch_buffer(count, size);
  if (buffer)
    memset(buffer, 0, size);
  return buffer;
}

char *gen_scratch_strdup(int count, const char *string) {
  if (!string)
    return nullptr;
  size_t n = strlen(string) + 1;
  char *buffer = static_cast<char *>(gen_scratch_buffer(count, n));
  if (buffer)
    memcpy(buffer, string, n);
  return buffer;
}

void gen_strarray_init(char ***items, int *count) {
  *items = nullptr;
  *count = 0;
}

void gen_strarray_free(char ***items, int *count) {
  if (!*items)
    return;
  for (int i = 0; i < *count; ++i)
    gen_free_fn((*items)[i]);
  gen_free_fn(*items);
  gen_strarray_init(items, count);
}

static void strarray_push(char ***items, int *count, char *copy) {
  *items = gen_resize_array(*items, static_cast<size_t>(*count) + 1);
  (*items)[*count] = copy;
  ++*count;
}

void gen_strarray_append(char ***items, int *count, const char *string) {
  strarray_push(items, count, gen_strdup(string));
}

void gen_strarray_append_n(char ***items, int *count, const char *string, size_t n) {
  strarray_push(items, count, gen_strndup(string, n));
}

void gen_strarray_copy(char ***dest, int *dest_count, char *const *source, int n, unsigned char terminate) {
  if (!source) {
    *dest = nullptr;
    if (dest_count)
      *dest_count = 0;
    return;
  }
  if (n == -1)
    for (n = 0; source[n]; ++n) {
    }
  size_t slots = static_cast<size_t>(n) + (terminate ? 1 : 0);
  char **copy = gen_new_array<char *>(slots);
  for (int i = 0; i < n; ++i)
    copy[i] = gen_strdup(source[i]);
  *dest = copy;
  if (dest_count)
    *dest_count = n;
}

void gen_log_start(void) { ZEBLog_ThreadBuffer(); }
