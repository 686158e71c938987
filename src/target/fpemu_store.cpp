// Front layer: stores, loads and composition of stored values, for either working format.
#include "target/fp80.h"
#include "target/fpemu_bits.h"
#include "target/fpwide.h"

namespace {

// Moves values between the working format and their stored forms. The entry points ask
// fpemu_working_format() and hand over to the x80 or the wide helper, each of which accepts its
// own set of formats. Stores convert first and then pass IEEE patterns through magnitude_rule,
// which supplies the status: 0 for a plain result, 1 when a finite nonzero value was flushed or
// ended as zero or infinity, -1 for a format the helper does not take. fpemu_compose builds
// patterns from sign, exponent and fraction words and reports no status.
bool is_wide() { return fpemu_working_format() == FPEMU_WIDE; }

// Asked of the working value, because the stored pattern alone cannot tell an underflowed zero
// from a true one. A zero exponent with a nonzero significand still counts as nonzero.
bool finite_nonzero(const fpemu_value *v) {
  int e = is_wide() ? fpwide_exp(v) : fp80_exp(v);
  bool mant = is_wide() ? fpwide_mant(v) != 0 : fp80_mant(v) != 0;
  return e < FP_EXP_MAX && (e != 0 || mant);
}

// An IEEE pattern's field widths.
struct ieee_shape {
  int frac_bits, exp_bits;
  uint64_t frac(uint64_t b) const { return b & ((1ull << frac_bits) - 1); }
  uint64_t exp(uint64_t b) const { return (b >> frac_bits) & ((1ull << exp_bits) - 1); }
  bool subnormal(uint64_t b) const { return exp(b) == 0 && frac(b) != 0; }
  bool zero_or_inf(uint64_t b) const {
    // The zero fraction keeps NaNs out: half 0x7C00 (exponent 31, fraction 0) matches, 0x7C01 does
    // not.
    return frac(b) == 0 && (exp(b) == 0 || exp(b) == (1ull << exp_bits) - 1);
  }
};

const ieee_shape half_shape = {10, 5}, single_shape = {23, 8}, double_shape = {52, 11};

// The magnitude rule on `count` stored patterns (two for a double-double, judged by the first).
int magnitude_rule(bool nonzero, uint64_t *bits, int count, const ieee_shape &s) {
  // A zero, infinity or NaN that was already there before the conversion is not a range event and
  // is stored unchanged.
  if (!nonzero)
    return 0;
  // A flushed pattern keeps its sign and its zero exponent: single 0x80000001 becomes 0x80000000
  // with status 1.
  if (fpemu_flush_to_zero()) {
    bool any = false;
    for (int i = 0; i < count; i++)
      any |= s.subnormal(bits[i]);
    if (any) {
      for (int i = 0; i < count; i++)
        bits[i] &= ~((1ull << s.frac_bits) - 1);
      return 1;
    }
  }
  // Only the first pattern counts here, since a zero low half is normal for a value that one
  // double holds exactly.
  return s.zero_or_inf(bits[0]) ? 1 : 0;
}

int store_ieee(void *out, bool nonzero, uint64_t bits, const ieee_shape &s, int bytes) {
  int status = magnitude_rule(nonzero, &bits, 1, s);
  // Copies the leading bytes of the 64-bit word, which hold the pattern on a little-endian host.
  // `bytes` must agree with the shape's total width.
  memcpy(out, &bits, bytes);
  return status;
}

int store_x80(void *out, fpemu_value *v, int format, int rounding) {
  bool nonzero = finite_nonzero(v);
  switch (format) {
    case FPEMU_Q15:
    case FPEMU_Q31: {
      // The fixed-point formats go out as a 32-bit word and skip the magnitude rule, so their
      // status is 0.
      uint32_t q;
      if (format == FPEMU_Q15)
        fp80_to_q15(v, &q);
      else
        fp80_to_q31(v, &q);
      fp_store_u32(out, q);
      return 0;
    }
    case FPEMU_HALF: {
      uint16_t h;
      fp80_to_half(v, &h);
      return store_ieee(out, nonzero, h, half_shape, 2);
    }
    case FPEMU_SINGLE: {
      uint32_t s;
      fp80_to_single(v, &s, FPEMU_ROUND_NEAREST_EVEN, rounding);
      return store_ieee(out, nonzero, s, single_shape, 4);
    }
    case FPEMU_DOUBLE:
    case FPEMU_DOUBLE_DOUBLE: {
      uint64_t d;
      fp80_to_double(v, &d, FPEMU_ROUND_NEAREST_EVEN, rounding);
      int status = store_ieee(out, nonzero, d, double_shape, 8);
      // The low half is plain zero here: whatever the double could not hold is dropped, and the
      // status is that of the high half.
      if (format == FPEMU_DOUBLE_DOUBLE)
        memset((uint8_t *)out + 8, 0, 8);
      return status;
    }
    case FPEMU_X80:
      memcpy(out, v, 12);
      return 0;
    default:
      return -1;
  }
}

// Takes no rounding argument: the conversions used here round to nearest. A format outside the
// four cases returns -1 and leaves `out` untouched.
int store_wide(void *out, const fpemu_value *v, int format) {
  bool nonzero = finite_nonzero(v);
  switch (format) {
    case FPEMU_SINGLE: {
      uint32_t s;
      fpwide_to_single_nearest(v, &s);
      return store_ieee(out, nonzero, s, single_shape, 4);
    }
    case FPEMU_DOUBLE: {
      uint64_t d;
      fpwide_to_double_nearest(v, &d);
      return store_ieee(out, nonzero, d, double_shape, 8);
    }
    case FPEMU_DOUBLE_DOUBLE: {
      // Built locally because the rule has to see, and may change, both halves before anything is
      // written.
      uint64_t pair[2];
      fpwide_to_double_double(v, pair);
      int status = magnitude_rule(nonzero, pair, 2, double_shape);
      memcpy(out, pair, 16);
      return status;
    }
    case FPEMU_WIDE:
      memcpy(out, v, 24);
      return 0;
    default:
      return -1;
  }
}

int load_x80(fpemu_value *out, const void *stored, int format) {
  switch (format) {
    case FPEMU_Q15:
      fp80_from_q15(out, fp_load_u32(stored));
      return 0;
    case FPEMU_Q31:
      fp80_from_q31(out, fp_load_u32(stored));
      return 0;
    case FPEMU_HALF: {
      uint16_t h;
      memcpy(&h, stored, 2);
      fp80_from_half(out, h);
      return 0;
    }
    case FPEMU_SINGLE:
      fp80_from_single(out, fp_load_u32(stored));
      return 0;
    case FPEMU_DOUBLE:
    case FPEMU_DOUBLE_DOUBLE:
      // Reads the first eight bytes for either format, so the low half of a double-double is
      // ignored.
      fp80_from_double(out, fp_load_u64(stored));
      return 0;
    case FPEMU_X80:
      // Fills 12 bytes only; the rest of `out` keeps its former content.
      memcpy(out, stored, 12);
      return 0;
    default:
      return -1;
  }
}

int load_wide(fpemu_value *out, const void *stored, int format) {
  switch (format) {
    case FPEMU_SINGLE:
      fpwide_from_single(out, fp_load_u32(stored));
      return 0;
    case FPEMU_DOUBLE:
      fpwide_from_double(out, fp_load_u64(stored));
      return 0;
    case FPEMU_DOUBLE_DOUBLE: {
      uint64_t pair[2];
      memcpy(pair, stored, 16);
      fpwide_from_double_double(out, pair);
      return 0;
    }
    case FPEMU_WIDE:
      memcpy(out, stored, 24);
      return 0;
    default:
      return -1;
  }
}

int field_of(int exponent, int bias, int bits) {
  // The sum is 64-bit so that an extreme exponent cannot overflow. The mask wraps instead of
  // saturating: with bias 127 and 8 bits, exponent 128 gives 255 and 129 gives 0.
  return (int)(((int64_t)exponent + bias) & ((1 << bits) - 1));
}

}  // namespace

// `rounding` matters only while the working format is x80; the wide path drops it.
int fpemu_store(void *out, fpemu_value *v, int format, int rounding) {
  int wf = fpemu_working_format();
  if (wf == FPEMU_X80)
    return store_x80(out, v, format, rounding);
  if (wf == FPEMU_WIDE)
    return store_wide(out, v, format);
  return -1;
}

int fpemu_store_plain(void *out, fpemu_value *v, int format) { return fpemu_store(out, v, format, 0); }

int fpemu_load(fpemu_value *out, const void *stored, int format) {
  int wf = fpemu_working_format();
  if (wf == FPEMU_X80)
    return load_x80(out, stored, format);
  if (wf == FPEMU_WIDE)
    return load_wide(out, stored, format);
  return -1;
}

void fpemu_compose(void *out, int format, int sign, int exponent, const uint32_t *words) {
  uint64_t s = (uint64_t)(sign & 1);
  switch (format) {
    case FPEMU_SINGLE:
      // The fraction is left-aligned in words[0] and its low 9 bits are cut off, not rounded. Sign
      // 0, exponent 0 and 0x80000000 give 0x3FC00000, which is 1.5.
      fp_store_u32(out, (uint32_t)(s << 31 | (uint64_t)field_of(exponent, 127, 8) << 23 | words[0] >> 9));
      return;
    case FPEMU_DOUBLE:
      fp_store_u64(out, s << 63 | (uint64_t)field_of(exponent, 1023, 11) << 52 |
                            ((uint64_t)words[0] << 32 | words[1]) >> 12);
      return;
    case FPEMU_X80: {
      int field = field_of(exponent, FP_BIAS, 15);
      fpemu_value v;
      // The words are the significand itself here: a nonzero field forces the top bit of words[0]
      // to be the integer bit, and no fraction bit moves.
      fp80_put(&v, (int)s, field, (uint64_t)(words[0] | (field ? 0x80000000u : 0)) << 32 | words[1], 0);
      memcpy(out, &v, 12);
      return;
    }
    case FPEMU_WIDE: {
      int field = field_of(exponent, FP_BIAS, 15);
      u128 m = (u128)words[0] << 96 | (u128)words[1] << 64 | (u128)words[2] << 32 | words[3];
      // Unlike the x80 case, the fraction shifts down one place to make room for the integer bit,
      // losing the lowest bit of words[3]. A zero field stores the words as they are.
      if (field)
        m = (u128)1 << 127 | m >> 1;
      // Cleared first because 24 raw bytes are copied out below.
      fpemu_value v{};
      fpwide_put(&v, (int)s, field, m);
      memcpy(out, &v, 24);
      return;
    }
    case FPEMU_DOUBLE_DOUBLE:
      // The wide route reads four words and splits the value into two doubles; the other route
      // reads two words and leaves the low half zero.
      if (fpemu_working_format() == FPEMU_WIDE) {
        fpemu_value v;
        fpemu_compose(&v, FPEMU_WIDE, sign, exponent, words);
        fpemu_store_plain(out, &v, FPEMU_DOUBLE_DOUBLE);
      } else {
        fpemu_compose(out, FPEMU_DOUBLE, sign, exponent, words);
        memset((uint8_t *)out + 8, 0, 8);
      }
      return;
    default:
      return;
  }
}
