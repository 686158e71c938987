// Allocation hooks, fatal exits, assertions, scratch ring and string arrays.
//
// Stops. gen_fatal, gen_perror_exit, gen_out_of_memory, gen_exit_success, the failed assertions and
// the refused allocations end the process through gen_exit_fn. They return only when a replaced
// gen_exit_fn returns. Every caller then leaves a defined state: it returns its error result (null,
// -1, 0 or false as its contract says), writes nothing half-way, and never uses the value that
// failed; a refused or failed allocation returns null.
#pragma once
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#define GEN_PRINTF(f, a) __attribute__((format(printf, f, a)))

typedef void *(*gen_calloc_fn_t)(size_t count, size_t size);
typedef void *(*gen_realloc_fn_t)(void *block, ptrdiff_t size);
typedef void (*gen_free_fn_t)(void *block);
typedef void (*gen_exit_fn_t)(int code);

extern gen_calloc_fn_t gen_calloc_fn;
extern gen_realloc_fn_t gen_realloc_fn;
extern gen_free_fn_t gen_free_fn;
extern gen_exit_fn_t gen_exit_fn;
extern unsigned char gen_exiting;

// Allocation. Callers never test for null: only a count or size of 0 gives null.
void *gen_checked_calloc(size_t count, size_t size);
void *gen_checked_realloc(void *block, ptrdiff_t size);
void gen_checked_free(void *block);
void *gen_realloc_array(void *block, size_t count, size_t size);
void gen_free_and_null(char **string);
void *gen_memdup(const void *bytes, size_t n);
// Stops with exit code 3 when count * size cannot be represented.
size_t gen_checked_product(size_t count, size_t size);

template <typename T> inline T *gen_new_array(size_t count) {
  return static_cast<T *>(gen_calloc_fn(count, sizeof(T)));
}
template <typename T> inline T *gen_resize_array(T *block, size_t count) {
  return static_cast<T *>(gen_realloc_array(block, count, sizeof(T)));
}

// Stops.
void gen_out_of_memory(size_t bytes);
void gen_write_stderr_raw(const void *bytes, size_t length);
int gen_debugger_hook(const char *label, intptr_t word);
void gen_exit_default(int code);
void gen_free_noop(void *block);
void gen_fatal(int code, const char *format, ...) GEN_PRINTF(2, 3);
void gen_perror_exit(int code, const char *format, ...) GEN_PRINTF(2, 3);
void gen_exit_success(void);

// Assertions.
void gen_assert_fail(int condition, const char *expression, const char *file, int line, int code);
void gen_assert_msg(unsigned char condition, const char *format, ...) GEN_PRINTF(2, 3);
void gen_note_failure(int *status, const char *text);
void gen_hook_point_1(void);
void gen_hook_point_2(void);
void gen_hook_point_3(void);

#define GEN_ASSERT(cond) gen_assert_fail((cond) != 0, #cond, __FILE__, __LINE__, 0)

// Scratch ring: text valid until `count` later requests.
void *gen_scratch_buffer(int count, size_t size);
void *gen_scratch_zeroed(int count, size_t size);
char *gen_scratch_strdup(int count, const char *string);

// String arrays: an items pointer and an int count kept by the caller.
void gen_strarray_init(char ***items, int *count);
void gen_strarray_free(char ***items, int *count);
void gen_strarray_append(char ***items, int *count, const char *string);
void gen_strarray_append_n(char ***items, int *count, const char *string, size_t n);
void gen_strarray_copy(char ***dest, int *dest_count, char *const *source, int n, unsigned char terminate);

void gen_log_start(void);
