#include "general/gen_sort.h"

#include <locale.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "general/gen_core.h"
#include "general/gen_string.h"

void gen_swap_bytes(void *a, void *b, size_t size) {
  uintptr_t aligned = reinterpret_cast<uintptr_t>(a) | reinterpret_cast<uintptr_t>(b) | size;
  unsigned char *x = static_cast<unsigned char *>(a);
  unsigned char *y = static_cast<unsigned char *>(b);
  if ((aligned & 3) == 0) {
    // Word copies through memcpy: the elements may be of any type.
    for (size_t i = 0; i < size; i += 4) {
      uint32_t s, t;
      memcpy(&s, x + i, 4);
      memcpy(&t, y + i, 4);
      memcpy(x + i, &t, 4);
      memcpy(y + i, &s, 4);
    }
    return;
  }
  for (size_t i = 0; i < size; ++i) {
    unsigned char t = x[i];
    x[i] = y[i];
    y[i] = t;
  }
}

namespace {

// One sort over element indices; with `positions` set, ties are decided by input position
// and the positions move together with the elements.
struct Sorter {
  void *context;
  unsigned char *base;
  size_t size;
  gen_compare_fn compare;
  gen_swap_fn swap;
  size_t *positions;

  void *at(size_t i) const { return base + i * size; }

  int cmp(size_t i, size_t j) const {
    int r = compare(context, at(i), at(j));
    if (r == 0 && positions)
      r = positions[i] < positions[j] ? -1 : (positions[i] > positions[j] ? 1 : 0);
    return r;
  }

  void exchange(size_t i, size_t j) const {
    swap(at(i), at(j), size);
    if (positions) {
      size_t t = positions[i];
      positions[i] = positions[j];
      positions[j] = t;
    }
  }

  size_t median(size_t a, size_t b, size_t c) const {
    if (cmp(a, b) > 0) {
      if (cmp(b, c) < 0)
        return cmp(a, c) > 0 ? c : a;
      return b;
    }
    if (cmp(b, c) > 0)
      return cmp(a, c) > 0 ? a : c;
    return b;
  }

  size_t choose_pivot(size_t lo, size_t hi) const {
    size_t n = hi - lo + 1;
    size_t mid = lo + (n + 1) / 2;
    if (n < 36)
      return median(lo, mid, hi);
    size_t d = n / 8;
    return median(median(lo, lo + d, lo + 2 * d), median(mid - d, mid, mid + d),
                  median(hi - 2 * d, hi - d, hi));
  }

  // Partitions [lo, hi] around the pivot, which stays in place until swapped; returns its
  // final index.
  size_t partition(size_t lo, size_t hi, size_t p) const {
    size_t i = lo, j = hi;
    while (i < j) {
      while (i < p && cmp(i, p) <= 0)
        ++i;
      while (j > p && cmp(p, j) <= 0)
        --j;
      if (i == j)
        break;
      exchange(i, j);
      if (i == p) {
        p = j;
        ++i;
      } else if (j == p) {
        p = i;
        --j;
      } else {
        ++i;
        --j;
      }
    }
    return p;
  }

  void run(size_t count) const {
    struct Range {
      size_t lo, hi;
    };
    // The larger part is always deferred, so the depth stays below log2(count).
    Range stack[8 * sizeof(size_t)];
    int depth = 0;
    size_t lo = 0, hi = count - 1;
    for (;;) {
      size_t n = hi - lo + 1;
      if (n < 6) {
        for (size_t i = lo; i < hi; ++i)
          for (size_t j = i + 1; j <= hi; ++j)
            if (cmp(i, j) > 0)
              exchange(i, j);
      } else {
        size_t p = partition(lo, hi, choose_pivot(lo, hi));
        size_t left = p - lo, right = hi - p;
        if (left >= 2 && right >= 2) {
          if (right > left) {
            stack[depth++] = {p + 1, hi};
            hi = p - 1;
          } else {
            stack[depth++] = {lo, p - 1};
            lo = p + 1;
          }
          continue;
        }
        if (left >= 2) {
          hi = p - 1;
          continue;
        }
        if (right >= 2) {
          lo = p + 1;
          continue;
        }
      }
      if (depth == 0)
        return;
      --depth;
      lo = stack[depth].lo;
      hi = stack[depth].hi;
    }
  }
};

}  // namespace

void gen_qsort(void *context, void *base, size_t count, size_t size, gen_compare_fn compare,
               gen_swap_fn swap) {
  if (count < 2 || size == 0)
    return;
  Sorter s{context, static_cast<unsigned char *>(base), size, compare, swap ? swap : gen_swap_bytes, nullptr};
  s.run(count);
}

void gen_qsort_stable(void *context, void *base, size_t count, size_t size, gen_compare_fn compare,
                      gen_swap_fn swap) {
  if (count < 2 || size == 0)
    return;
  size_t local[64];
  size_t *positions = count <= 64 ? local : gen_new_array<size_t>(count);
  for (size_t i = 0; i < count; ++i)
    positions[i] = i;
  Sorter s{context, static_cast<unsigned char *>(base), size,
           compare, swap ? swap : gen_swap_bytes,       positions};
  s.run(count);
  if (positions != local)
    gen_free_fn(positions);
}

void *gen_bsearch(void *context, const void *key, const void *base, size_t count, size_t size,
                  gen_compare_fn compare) {
  const unsigned char *first = static_cast<const unsigned char *>(base);
  while (count > 0) {
    size_t half = count / 2;
    const unsigned char *element = first + half * size;
    int r = compare(context, key, element);
    if (r == 0)
      return const_cast<unsigned char *>(element);
    if (r > 0) {
      first = element + size;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return nullptr;
}

int gen_qsort_strcmp(void *context, const void *a, const void *b) {
  (void)context;
  return gen_strcmp(*static_cast<const char *const *>(a), *static_cast<const char *const *>(b));
}

// ---- Character lengths ----

static signed char mb_cur_max_cache = 8;

char *gen_setlocale(int category, const char *locale) {
  char *result = setlocale(category, locale);
  if (locale)
    mb_cur_max_cache = static_cast<signed char>(result ? MB_CUR_MAX : 8);
  return result;
}

int gen_mb_cur_max(void) { return mb_cur_max_cache; }

bool gen_is_high_byte(int byte) { return (byte & 0xFF) >= 0x80; }

int gen_mbchar_len(const char *position) {
  if (!position)
    return -1;
  if (*position == '\0')
    return 0;
  if (!gen_is_high_byte(*position))
    return 1;
  // Never look past the terminator.
  size_t available = strnlen(position, static_cast<size_t>(2 * mb_cur_max_cache));
  mbstate_t state;
  memset(&state, 0, sizeof state);
  size_t n = mbrlen(position, available, &state);
  if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0)
    return 1;
  return static_cast<int>(n);
}

const char *gen_mb_locate(const char *text, int limit, int mode, bool stop_at_invalid, int *offset,
                          int *count, int *last_length) {
  if (!text)
    return nullptr;
  if (limit < 0)
    limit = 0;
  long cache = mb_cur_max_cache;
  // Without a character count the walk may begin near the limit: every character is at most
  // the cached maximum long, so one that straddles the start ends before the limit.
  long start = 0;
  if (!count && cache < limit && strnlen(text, static_cast<size_t>(limit) + 1) > static_cast<size_t>(limit))
    start = limit - cache;
  long pos = start, chars = 0, last = 0;
  long fit_pos = -1, fit_chars = 0, fit_last = 0;
  for (;;) {
    if (text[pos] == '\0')
      break;
    int len = gen_mbchar_len(text + pos);
    if (len < 1) {
      len = 1;
      if (stop_at_invalid)
        break;
    }
    if (mode == GEN_MB_FIT || mode == GEN_MB_FLOOR) {
      if (pos + len > limit)
        break;
      if (mode == GEN_MB_FIT) {
        fit_pos = pos;
        fit_chars = chars;
        fit_last = len;
      }
    } else if (pos > limit) {
      break;
    }
    last = len;
    pos += len;
    ++chars;
  }
  if (mode == GEN_MB_FIT && pos + 1 > limit) {
    // No room for the terminator: end before the last character that fitted.
    if (fit_pos >= 0) {
      pos = fit_pos;
      chars = fit_chars;
      last = fit_last;
    } else if (start != 0) {
      gen_assert_msg(0, "MB_CUR_MAX=%d too small", gen_mb_cur_max());
    } else {
      last = 0;
    }
  }
  if (offset)
    *offset = static_cast<int>(pos);
  if (count)
    *count = static_cast<int>(chars);
  if (last_length)
    *last_length = static_cast<int>(last);
  return text + pos;
}

namespace {
enum Report { REPORT_OFFSET, REPORT_COUNT, REPORT_LENGTH };

int mb_report(const char *text, int limit, int mode, Report what) {
  if (!text)
    return GEN_MB_NULL_RESULT;
  int offset = 0, count = 0, length = 0;
  gen_mb_locate(text, limit, mode, false, &offset, what == REPORT_COUNT ? &count : nullptr, &length);
  return what == REPORT_OFFSET ? offset : (what == REPORT_COUNT ? count : length);
}
}  // namespace

const char *gen_mb_prefix_fit(const char *text, int limit) {
  return gen_mb_locate(text, limit, GEN_MB_FIT, false, nullptr, nullptr, nullptr);
}
const char *gen_mb_prefix_floor(const char *text, int limit) {
  return gen_mb_locate(text, limit, GEN_MB_FLOOR, false, nullptr, nullptr, nullptr);
}
const char *gen_mb_prefix_ceil(const char *text, int limit) {
  return gen_mb_locate(text, limit, GEN_MB_CEIL, false, nullptr, nullptr, nullptr);
}
int gen_mb_offset_fit(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_FIT, REPORT_OFFSET);
}
int gen_mb_offset_floor(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_FLOOR, REPORT_OFFSET);
}
int gen_mb_offset_ceil(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_CEIL, REPORT_OFFSET);
}
int gen_mb_count_fit(const char *text, int limit) { return mb_report(text, limit, GEN_MB_FIT, REPORT_COUNT); }
int gen_mb_count_floor(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_FLOOR, REPORT_COUNT);
}
int gen_mb_count_ceil(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_CEIL, REPORT_COUNT);
}
int gen_mb_charlen_fit(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_FIT, REPORT_LENGTH);
}
int gen_mb_charlen_floor(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_FLOOR, REPORT_LENGTH);
}
int gen_mb_charlen_ceil(const char *text, int limit) {
  return mb_report(text, limit, GEN_MB_CEIL, REPORT_LENGTH);
}

size_t gen_wstrlen(const uint16_t *string) {
  size_t n = 0;
  if (string)
    while (string[n] != 0)
      ++n;
  return n;
}

char *gen_str_reverse(const char *text) {
  if (!text || *text == '\0')
    return nullptr;
  size_t wide_count = mbstowcs(nullptr, text, 0);
  if (wide_count == static_cast<size_t>(-1))
    return nullptr;
  wchar_t *wide = gen_new_array<wchar_t>(wide_count + 1);
  mbstowcs(wide, text, wide_count + 1);
  for (size_t i = 0, j = wide_count - 1; i < j; ++i, --j) {
    wchar_t t = wide[i];
    wide[i] = wide[j];
    wide[j] = t;
  }
  char *result = nullptr;
  size_t bytes = wcstombs(nullptr, wide, 0);
  if (bytes != static_cast<size_t>(-1)) {
    result = gen_new_array<char>(bytes + 1);
    wcstombs(result, wide, bytes + 1);
  }
  gen_free_fn(wide);
  return result;
}
