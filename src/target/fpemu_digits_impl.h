// Internal: decimal digit generation shared by both working formats, written once over a traits
// type that supplies the format's arithmetic (all rounding to nearest) and its constants:
//   kMaxDigits, kCoarseOffset; exp(v) (biased), is_zero(v), mul, add, sub, div, from_u32,
//   to_u32 (truncation), digit_steps (count digit steps), abs, and the powers ten, e10, e100, e1000;
//   chain(E): null, or the powers the search would form for a value of biased exponent E
//   (kChainSize of them, from 10^0); digit_by_power(w, p): when it can be found more cheaply than
//   by the operations, the step that takes i = trunc(w / p) (0 when the quotient is below 1) and
//   leaves w - i * p in w, each operation rounded; -1 (w untouched) otherwise.
// `digits` of the record must hold kMaxDigits + 1 entries.
#pragma once
#include <stdint.h>

#include "target/fpemu.h"

namespace fpemu_internal {

// The powers of ten met by the fine search, retained for the digit extraction (a ring deep
// enough for every digit that is taken by division).
struct power_ring {
  fpemu_value p[64];
  fpemu_value &at(int64_t j) { return p[(uint64_t)j % 64]; }
};

// The retained powers: the ring, or a table of the very powers the search forms.
struct power_view {
  const fpemu_value *table;
  power_ring *ring;
  const fpemu_value &at(int64_t j) const { return table ? table[j] : ring->at(j); }
};

// The search over a table of the powers it would form: the largest j with table[j] <= w, -1 when
// there is none (the table rises, and holds a power above every value it is offered for).
template <typename T> int64_t search_table(const fpemu_value *w, const fpemu_value *table) {
  int64_t j = (int64_t)(T::exp(w) - 16383) * 77 / 256;  // about log10(2) * unbiased exponent
  if (j > T::kChainSize - 2)
    j = T::kChainSize - 2;
  while (j >= 0 && T::compare(w, &table[j]) < 0)
    j--;
  while (j < T::kChainSize - 1 && T::compare(w, &table[j + 1]) >= 0)
    j++;
  return j;
}

template <typename T> int64_t search_large(fpemu_value *w, power_ring *ring) {
  const fpemu_value *steps[3] = {&T::e1000(), &T::e100(), &T::e10()};
  const int sizes[3] = {1000, 100, 10};
  fpemu_value acc[3];  // decade accumulators: thousands, hundreds, tens
  for (auto &a : acc)
    a = T::one();
  fpemu_value p = T::one();
  int64_t j = 0;
  int E = T::exp(w);
  if (E - T::kCoarseOffset > T::exp(&T::e10())) {
    for (int s = 0; s < 3; s++) {
      while ((E - T::kCoarseOffset + 16382) - T::exp(&p) > T::exp(steps[s])) {
        T::mul(&p, steps[s], &p);
        j += sizes[s];
      }
      if (E - T::kCoarseOffset + 16382 > T::exp(steps[s]))
        acc[s] = p;
    }
  }
  ring->at(j) = p;
  // Every finite value lies below 10^4933; the bound only stops a search on an infinity.
  while (T::compare(w, &ring->at(j)) >= 0 && j < 5000) {
    j++;
    // Products go straight into their slot: a copy right after the store stalls the reload.
    fpemu_value &next = ring->at(j);
    int level = j % 1000 == 0 ? 0 : j % 100 == 0 ? 1 : j % 10 == 0 ? 2 : 3;
    if (level < 3) {
      T::mul(&acc[level], steps[level], &next);
      for (int k = level; k < 3; k++)
        acc[k] = next;
    } else {
      T::mul(&ring->at(j - 1), &T::ten(), &next);
    }
  }
  return j - 1;
}

template <typename T> int64_t scale_small(fpemu_value *w) {
  const fpemu_value *steps[3] = {&T::e1000(), &T::e100(), &T::e10()};
  const int sizes[3] = {1000, 100, 10};
  int64_t X = 0;
  for (int s = 0; s < 3; s++) {
    fpemu_value kept = *w;
    bool scaled = false;
    while (T::exp(w) <= 32765 - T::exp(steps[s])) {
      kept = *w;
      T::mul(w, steps[s], w);
      X -= sizes[s];
      scaled = true;
    }
    if (scaled && T::compare(w, &T::ten()) > 0) {
      *w = kept;
      X += sizes[s];
    }
  }
  while (T::exp(w) < 16383) {
    T::mul(w, &T::ten(), w);
    X--;
  }
  return X;
}

template <typename T, typename Record> void generate_digits(Record *out, const fpemu_value *v, int count) {
  int d[T::kMaxDigits + 1] = {};
  fpemu_value w = *v;
  T::abs(&w);
  out->negative = T::sign(v);
  int64_t X = 0;
  power_ring ring;
  power_view powers = {nullptr, &ring};
  bool zero = T::is_zero(&w);
  if (!zero && T::exp(&w) >= 16383) {
    powers.table = T::chain(T::exp(&w));
    X = powers.table ? search_table<T>(&w, powers.table) : search_large<T>(&w, &ring);
  } else if (!zero) {
    X = scale_small<T>(&w);
  }
  // The digit count; X - count cannot overflow in 64 bits.
  int64_t c = count <= 0 && X >= 1 ? X - (int64_t)count : count < 0 ? -(int64_t)count : count;
  if (c > T::kMaxDigits)
    c = T::kMaxDigits;
  int n = 0;
  if (!zero) {
    for (int64_t k = X; k >= 1 && n <= c; k--, n++) {
      const fpemu_value &p = powers.at(k);
      int64_t i = T::digit_by_power(&w, &p);
      if (i >= 0) {
        d[n] = (int)i;
        continue;
      }
      fpemu_value q;
      T::div(&w, &p, &q);
      if (T::compare(&q, &T::one()) >= 0) {
        i = T::to_u32(&q);
        fpemu_value iv, prod;
        T::from_u32(&iv, (uint32_t)i);
        T::mul(&iv, &p, &prod);
        T::sub(&w, &prod, &w);
        d[n] = (int)i;
      }
    }
    if (n <= c)
      T::digit_steps(&w, d + n, (int)(c - n + 1));
  }
  for (int64_t k = c; k >= 1; k--) {
    while (d[k] > 9) {
      d[k] -= 10;
      d[k - 1]++;
    }
  }
  if (d[0] >= 10) {
    X++;
    for (int64_t k = c; k >= 1; k--)
      d[k] = d[k - 1];
    d[1] -= 10;
    d[0] = 1;
  }
  if (c >= 1 && d[c] >= 5) {
    int64_t k = c - 1;
    for (; k >= 0; k--) {
      if (++d[k] < 10)
        break;
      d[k] = 0;
    }
    if (k < 0) {
      d[0] = 1;
      X++;
    }
  }
  int significant = 1;
  for (int64_t k = c - 1; k >= 1; k--)
    if (d[k]) {
      significant = (int)k + 1;
      break;
    }
  for (int k = 0; k <= T::kMaxDigits; k++)
    out->digits[k] = (uint8_t)(d[k] < 0 || d[k] > 9 ? 0 : d[k]);
  out->exponent = (int32_t)X;
  out->significant = significant;
  out->count = (int)c;
}

// Output cut at `end`, the position kept for the NUL; nothing at all when end < start.
struct text_sink {
  char *p, *end;
  void put(char c) {
    if (p < end)
      *p++ = c;
  }
  void number(uint32_t n) {
    char tmp[12];
    int k = 0;
    do
      tmp[k++] = (char)('0' + n % 10);
    while (n /= 10);
    while (k)
      put(tmp[--k]);
  }
  void finish() { *p = 0; }
};

template <typename T, typename Record>
void write_text(const fpemu_value *v, char *start, char *end, int precision) {
  if (end < start)
    return;
  Record r;
  int64_t count = precision == INT32_MIN ? 7 : (int64_t)precision + 1;
  generate_digits<T>(&r, v, count > T::kMaxDigits + 1 ? T::kMaxDigits + 1 : (int)count);
  int n = precision == INT32_MIN ? r.significant : r.count;
  text_sink out = {start, end};
  if (r.negative)
    out.put('-');
  out.put((char)('0' + r.digits[0]));
  out.put('.');
  for (int k = 1; k < n; k++)
    out.put((char)('0' + r.digits[k]));
  if (r.exponent != 0) {
    out.put('e');
    if (r.exponent < 0)
      out.put('-');
    out.number(r.exponent < 0 ? 0u - (uint32_t)r.exponent : (uint32_t)r.exponent);
  }
  out.finish();
}

// "Infinity" with its sign, or "NaN'" code "'" (no sign; a code of 0 prints no digit).
inline void write_special(int negative, bool nan, int code, char *start, char *end) {
  if (end < start)
    return;
  text_sink out = {start, end};
  const char *word = nan ? "NaN'" : "Infinity";
  if (!nan && negative)
    out.put('-');
  for (const char *c = word; *c; c++)
    out.put(*c);
  if (nan) {
    if (code)
      out.number((uint32_t)code);
    out.put('\'');
  }
  out.finish();
}

}  // namespace fpemu_internal
