// Decimal text of the 80-bit working format: digit generation in the format's own arithmetic.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpemu_digits_impl.h"

namespace {

fpemu_value make(int exp, uint64_t mant) {
  fpemu_value v{};
  fp80_put(&v, 0, exp, mant, 0);
  return v;
}

constexpr fpemu_value constant(int exp, uint64_t mant) {
  return fpemu_value{{(uint32_t)mant, (uint32_t)(mant >> 32), (uint16_t)exp, 0, {}}};
}

// 1, 10 and the powers of ten nearest 10^10, 10^100 and 10^1000.
constexpr fpemu_value kOne = constant(16383, 1ull << 63), kTen = constant(16386, 0xA000000000000000ull);
constexpr fpemu_value kE10 = constant(16416, 0x9502F90000000000ull),
                      kE100 = constant(16715, 0x924D692CA61BE758ull);
constexpr fpemu_value kE1000 = constant(19704, 0xF38DB1F9DD3DAC05ull);

// The powers of ten that the search forms from 1 for every value below 2^102 (where it takes no
// coarse step): ten times the one before, 10^10 times the one ten below at each tenth, each
// product rounded to nearest. Up to 10^27 they are exact.
const int kChainSize = 33;
constexpr fpemu_value kChain[kChainSize] = {
    constant(16383, 0x8000000000000000ull), constant(16386, 0xA000000000000000ull),
    constant(16389, 0xC800000000000000ull), constant(16392, 0xFA00000000000000ull),
    constant(16396, 0x9C40000000000000ull), constant(16399, 0xC350000000000000ull),
    constant(16402, 0xF424000000000000ull), constant(16406, 0x9896800000000000ull),
    constant(16409, 0xBEBC200000000000ull), constant(16412, 0xEE6B280000000000ull),
    constant(16416, 0x9502F90000000000ull), constant(16419, 0xBA43B74000000000ull),
    constant(16422, 0xE8D4A51000000000ull), constant(16426, 0x9184E72A00000000ull),
    constant(16429, 0xB5E620F480000000ull), constant(16432, 0xE35FA931A0000000ull),
    constant(16436, 0x8E1BC9BF04000000ull), constant(16439, 0xB1A2BC2EC5000000ull),
    constant(16442, 0xDE0B6B3A76400000ull), constant(16446, 0x8AC7230489E80000ull),
    constant(16449, 0xAD78EBC5AC620000ull), constant(16452, 0xD8D726B7177A8000ull),
    constant(16456, 0x878678326EAC9000ull), constant(16459, 0xA968163F0A57B400ull),
    constant(16462, 0xD3C21BCECCEDA100ull), constant(16466, 0x84595161401484A0ull),
    constant(16469, 0xA56FA5B99019A5C8ull), constant(16472, 0xCECB8F27F4200F3Aull),
    constant(16476, 0x813F3978F8940984ull), constant(16479, 0xA18F07D736B90BE5ull),
    constant(16482, 0xC9F2C9CD04674EDFull), constant(16485, 0xFC6F7C4045812297ull),
    constant(16489, 0x9DC5ADA82B70B59Eull),
};

// Biased exponents for which the search starts from 1 with no coarse step.
const int kChainMaxExp = 16484;

// Rounds a nonzero magnitude D * 2^(e - 16383 - 63) (D below 2^127) to 64 bits and stores it.
void put_rounded(fpemu_value *v, int sign, int e, u128 D) {
  int len = 128 - fp_clz128(D);
  e += len - 64;
  if (len <= 64)
    return fp80_put(v, sign, e, (uint64_t)D << (64 - len), FPEMU_EXACT);
  int cut = len - 64;
  uint64_t mant = (uint64_t)(D >> cut), rest = (uint64_t)D & ((1ull << cut) - 1), half = 1ull << (cut - 1);
  int state = rest ? FPEMU_ROUNDED_DOWN : FPEMU_EXACT;
  if (rest > half || (rest == half && (mant & 1))) {
    state = FPEMU_ROUNDED_UP;
    if (++mant == 0) {
      mant = 1ull << 63;
      e++;
    }
  }
  fp80_put(v, sign, e, mant, state);
}

// One digit step on positive normal w and p, w below 32 p, far from the range's ends, in
// integers in units of p's last bit: i = trunc(RN(w / p)) where n = floor(w / p) exactly, plus one
// when w / p lies within half a unit (of the 64-bit binade below n + 1) of n + 1, where the rounded
// quotient reaches n + 1 (a tie goes to the even n + 1); then w = RN(w - RN(i * p)), both exact
// differences rounded once. w / p < 1 / 2 gives 0 at once; -1 leaves everything else to the
// operations.
int64_t fp80_digit_by_power(fpemu_value *w, const fpemu_value *p) {
  int ew = fp80_exp(w), ep = fp80_exp(p);
  uint64_t mw = fp80_mant(w), mp = fp80_mant(p);
  if (fp80_neg_bit(w) || fp80_neg_bit(p) || ew < 256 || ep < 256 || ew > 32000 || ep > 32000 || !(mw >> 63) ||
      !(mp >> 63))
    return -1;
  int s = ew - ep;
  if (s < 0)
    return 0;
  if (s > 4)
    return -1;
  u128 num = (u128)mw << s;
  // The estimate is off by at most one: the top bits of each significand and the rounded
  // reciprocal give the ratio (below 32) to within 2^-47 of itself. The reciprocal does not
  // wait for w.
  double inverse = 1.0 / (double)(int64_t)(mp >> 11);
  uint64_t n = (uint64_t)((double)(int64_t)((mw >> 11) << s) * inverse);
  u128 prod = (u128)n * mp;
  if (prod > num) {
    n--;
    prod -= mp;
  }
  uint64_t r = (uint64_t)(num - prod);
  if (r >= mp) {
    n++;
    r -= mp;
  }
  int L = n ? 64 - __builtin_clzll(n) : 0;
  // Rounds up to n + 1 when (mp - r) * 2^(65 - L) <= mp; never for n = 0.
  if (L && mp - r <= fp_shr64(mp, 65 - L))
    n++;
  if (n == 0)
    return 0;
  // RN(n * mp) kept as an integer in the same units.
  u128 t = (u128)n * mp;
  uint64_t high = (uint64_t)(t >> 64);  // n < 64: at most 6 bits beyond the 64 kept
  if (high) {
    int cut = 64 - __builtin_clzll(high);
    uint64_t low = (uint64_t)t, mask = (1ull << cut) - 1, half = 1ull << (cut - 1);
    uint64_t rest = low & mask, mant = (uint64_t)(t >> cut);
    t -= rest;
    if (rest > half || (rest == half && (mant & 1)))
      t += (u128)1 << cut;
  }
  if (t == num) {
    fp80_put(w, 0, 0, 0, FPEMU_EXACT);
  } else {
    put_rounded(w, t > num, ep, t > num ? t - num : num - t);
  }
  return (int64_t)n;
}

// A positive value in registers through the digit steps.
struct digit_state {
  int E;
  uint64_t m;
  int state;
};

// Positive normal values below 2^32 (all that digit generation meets): the removal of the
// integer part is exact and 8f + 2f is 10f rounded once, so integer arithmetic gives the same
// bits as the step by its definition.
inline bool fast_digit_step_applies(const digit_state &s) {
  return s.E >= 128 && s.E <= 16414 && (s.m >> 63);
}

// Branch-free where the data decides (the digits are unpredictable): below 1 nothing is removed.
inline uint32_t fast_digit_step(digit_state *s) {
  int keep = s->E >= 16383 ? s->E - 16382 : 0;  // integer bits, at most 32
  uint32_t integer = (uint32_t)(((u128)s->m << keep) >> 64);
  uint64_t m = s->m << keep >> keep;
  if (m == 0) {
    *s = {0, 0, 0};
    return integer;
  }
  int z = __builtin_clzll(m);
  int e = s->E - z;
  u128 p = (u128)(m << z) * 10;
  int extra = 3 + (int)(p >> 67);  // bits beyond 64: 10 m < 2^68
  uint64_t mant = (uint64_t)(p >> extra);
  uint64_t rest = (uint64_t)p & ((1u << extra) - 1), half = 1u << (extra - 1);
  bool up = rest > half || (rest == half && (mant & 1));
  int state = up ? FPEMU_ROUNDED_UP : rest ? FPEMU_ROUNDED_DOWN : FPEMU_EXACT;
  mant += up;
  if (mant == 0) {
    mant = 1ull << 63;
    extra++;
  }
  *s = {e + extra, mant, state};
  return integer;
}

// `count` digit steps, kept in registers while the fast form applies.
void fp80_digit_steps(fpemu_value *v, int *d, int count) {
  int k = 0;
  if (!fp80_neg_bit(v)) {
    digit_state st = {fp80_exp(v), fp80_mant(v), v->x.round_state};
    for (; k < count && fast_digit_step_applies(st); k++)
      d[k] = (int)fast_digit_step(&st);
    if (k)
      fp80_put(v, 0, st.E, st.m, st.state);
  }
  for (; k < count; k++)
    d[k] = (int)fp80_digit_step(v);
}

struct fp80_traits {
  static const int kMaxDigits = 20;
  static const int kCoarseOffset = 68;
  static const fpemu_value &one() { return kOne; }
  static const fpemu_value &ten() { return kTen; }
  static const fpemu_value &e10() { return kE10; }
  static const fpemu_value &e100() { return kE100; }
  static const fpemu_value &e1000() { return kE1000; }
  static int exp(const fpemu_value *v) { return fp80_exp(v); }
  static int sign(const fpemu_value *v) { return fp80_neg_bit(v); }
  static bool is_zero(const fpemu_value *v) { return fp80_mant(v) == 0; }
  static void abs(fpemu_value *v) { fp80_abs(v); }
  static int compare(const fpemu_value *a, const fpemu_value *b) { return fp80_compare(a, b); }
  static void mul(const fpemu_value *a, const fpemu_value *b, fpemu_value *o) { fp80_mul(a, b, o); }
  static void sub(const fpemu_value *a, const fpemu_value *b, fpemu_value *o) { fp80_sub(a, b, o); }
  static void div(const fpemu_value *a, const fpemu_value *b, fpemu_value *o) { fp80_div(a, b, o); }
  static void from_u32(fpemu_value *o, uint32_t n) { fp80_from_u32(o, n); }
  static uint32_t to_u32(const fpemu_value *v) { return fp80_to_u32(v); }
  static void digit_steps(fpemu_value *v, int *d, int count) { fp80_digit_steps(v, d, count); }
  static const int kChainSize = ::kChainSize;
  static const fpemu_value *chain(int E) { return E <= kChainMaxExp ? kChain : nullptr; }
  static int64_t digit_by_power(fpemu_value *w, const fpemu_value *p) { return fp80_digit_by_power(w, p); }
};

// The value with its exponent raised by k (a zero stays zero).
fpemu_value scaled(const fpemu_value *v, int k) {
  fpemu_value r = *v;
  if (fp80_mant(v))
    r.x.sign_exp = (uint16_t)(r.x.sign_exp + k);
  return r;
}

}  // namespace

void fp80_special_text(const fpemu_value *v, char *start, char *end) {
  bool nan = (fp80_mant(v) << 1) != 0;
  fpemu_internal::write_special(fp80_neg_bit(v), nan, (int)((fp80_mant(v) >> 48) & 0xFF), start, end);
}

void fp80_to_text(const fpemu_value *v, char *start, char *end, int precision) {
  if (fp80_exp(v) == FP_EXP_MAX)
    return fp80_special_text(v, start, end);
  fpemu_internal::write_text<fp80_traits, fpemu_digits>(v, start, end, precision);
}

void fp80_digits(fpemu_digits *out, const fpemu_value *v, int count) {
  fpemu_internal::generate_digits<fp80_traits>(out, v, count);
}

// The step as its definition states it: the integer part removed by an addition, then
// 8 * fraction + 2 * fraction.
uint32_t digit_step_by_definition(fpemu_value *v) {
  int E = fp80_exp(v);
  uint32_t integer = 0;
  fpemu_value frac = *v;
  if (E >= 16383) {
    int keep = E - 16382;  // integer bits at the top of the significand
    integer = keep > 32 ? v->x.mant_hi : v->x.mant_hi >> (32 - keep);
    fpemu_value part = *v;
    uint64_t m = fp80_mant(v);
    m = keep >= 64 ? m : m & ~(~0ull >> keep);
    fp80_put(&part, !fp80_neg_bit(v), E, m, 0);
    fp80_add(v, &part, &frac);
  }
  fpemu_value eight = scaled(&frac, 3), two = scaled(&frac, 1);
  fp80_add(&eight, &two, v);
  return integer;
}

uint32_t fp80_digit_step(fpemu_value *v) {
  digit_state st = {fp80_exp(v), fp80_mant(v), 0};
  if (fp80_neg_bit(v) || !fast_digit_step_applies(st))
    return digit_step_by_definition(v);
  uint32_t integer = fast_digit_step(&st);
  fp80_put(v, 0, st.E, st.m, st.state);
  return integer;
}

void fp80_times10_plus(fpemu_value *v, int digit) {
  if (fp80_exp(v) >= 32764)
    return fp80_put(v, 0, FP_EXP_MAX, 1ull << 63, 0);
  if (fp80_mant(v)) {
    fpemu_value eight = scaled(v, 3), two = scaled(v, 1);
    fp80_add(&eight, &two, v);
  }
  if (digit == 0)
    return;
  fpemu_value d;
  uint64_t n = (uint64_t)(digit & 15);
  if (n == 1)
    d = make(16383, 1ull << 63);
  else if (n < 4)
    d = make(16384, n << 62);
  else if (n < 8)
    d = make(16385, n << 61);
  else
    d = make(16386, n << 60);
  fp80_add(v, &d, v);
}
