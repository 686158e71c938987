// The printf engine: format walk, integer, character and string conversions, and the front ends.
#include "general/gen_format.h"

#include <limits.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include "general/gen_format_internal.h"
#include "general/gen_msg.h"

namespace {

// Length forms; each names the host type the argument is read as.
enum Length {
  LEN_NONE,     // int
  LEN_HH,       // char
  LEN_H,        // short
  LEN_LONG,     // l: long
  LEN_LL,       // ll, L, I64: long long
  LEN_INTMAX,   // j
  LEN_SIZE,     // z
  LEN_PTRDIFF,  // t
  // Has no case of its own in the functions below, so like LEN_NONE it takes their default branch
  // and is handled as int.
  LEN_32,       // I alone
};

// Types shorter than int arrive promoted to int, so they are read as int and then cut back: with
// hh the argument 300 gives 44 and 200 gives -56.
int64_t read_signed(va_list *args, Length length) {
  switch (length) {
    case LEN_HH:
      return static_cast<signed char>(va_arg(*args, int));
    case LEN_H:
      return static_cast<short>(va_arg(*args, int));
    case LEN_LONG:
      return va_arg(*args, long);
    case LEN_LL:
      return va_arg(*args, long long);
    case LEN_INTMAX:
      return va_arg(*args, intmax_t);
    case LEN_SIZE:
      // Read as size_t, then converted to signed, so on a 64-bit host a negative ssize_t argument
      // keeps its sign.
      return static_cast<int64_t>(va_arg(*args, size_t));
    case LEN_PTRDIFF:
      return va_arg(*args, ptrdiff_t);
    default:
      return va_arg(*args, int);
  }
}

uint64_t read_unsigned(va_list *args, Length length) {
  switch (length) {
    case LEN_HH:
      return static_cast<unsigned char>(va_arg(*args, unsigned));
    case LEN_H:
      return static_cast<unsigned short>(va_arg(*args, unsigned));
    case LEN_LONG:
      return va_arg(*args, unsigned long);
    case LEN_LL:
      return va_arg(*args, unsigned long long);
    case LEN_INTMAX:
      return va_arg(*args, uintmax_t);
    case LEN_SIZE:
      return va_arg(*args, size_t);
    case LEN_PTRDIFF:
      return static_cast<uint64_t>(va_arg(*args, ptrdiff_t));
    default:
      return va_arg(*args, unsigned);
  }
}

// Serves %n. The store must match the length form's type, since a wider one would overwrite memory
// next to the caller's variable. The argument is read before the null test, so a null pointer
// still uses up its place in the list.
void store_count(va_list *args, Length length, long long count) {
  void *target = va_arg(*args, void *);
  if (!target)
    return;
  switch (length) {
    case LEN_HH:
      *static_cast<signed char *>(target) = static_cast<signed char>(count);
      break;
    case LEN_H:
      *static_cast<short *>(target) = static_cast<short>(count);
      break;
    case LEN_LONG:
      *static_cast<long *>(target) = static_cast<long>(count);
      break;
    case LEN_LL:
      *static_cast<long long *>(target) = count;
      break;
    case LEN_INTMAX:
      *static_cast<intmax_t *>(target) = count;
      break;
    case LEN_SIZE:
      *static_cast<size_t *>(target) = static_cast<size_t>(count);
      break;
    case LEN_PTRDIFF:
      *static_cast<ptrdiff_t *>(target) = static_cast<ptrdiff_t>(count);
      break;
    default:
      *static_cast<int *>(target) = static_cast<int>(count);
      break;
  }
}

// Decimal digits of a width or precision, saturating at INT_MAX.
int read_number(const char **cursor) {
  const char *p = *cursor;
  int value = 0;
  while (*p >= '0' && *p <= '9') {
    int digit = *p++ - '0';
    // The test precedes the multiplication, so nothing overflows: 214748364 followed by 8 exceeds
    // (2147483647 - 8) / 10 = 214748363 and saturates. Further digits are still consumed.
    value = value > (INT_MAX - digit) / 10 ? INT_MAX : value * 10 + digit;
  }
  *cursor = p;
  return value;
}

// Number mode: fill, sign, prefix, zeros, digits, fill.
void gen_format_put(gen_format_out *out, const gen_format_spec *spec, uint64_t magnitude, char sign,
                    int base) {
  const char *digits = spec->upper ? "0123456789ABCDEF" : "0123456789abcdef";
  bool nonzero = magnitude != 0;
  // Digits are stored from the end backwards. The longest case, a 64-bit value in octal, takes 22
  // of them.
  char buffer[24];
  int n = 0;
  // A zero with precision 0 prints no digits; the do loops give any other zero its one digit.
  if (nonzero || spec->precision != 0) {
    // Shifts for the powers of two and a constant divisor for 10, instead of a division by a
    // variable base per digit.
    if (base == 16) {
      do {
        buffer[sizeof buffer - 1 - n++] = digits[magnitude & 15];
        magnitude >>= 4;
      } while (magnitude != 0);
    } else if (base == 8) {
      do {
        buffer[sizeof buffer - 1 - n++] = digits[magnitude & 7];
        magnitude >>= 3;
      } while (magnitude != 0);
    } else {
      do {
        buffer[sizeof buffer - 1 - n++] = digits[magnitude % 10];
        magnitude /= 10;
      } while (magnitude != 0);
    }
  }
  const char *first = buffer + sizeof buffer - n;
  // Precision is the least number of digits: 42 with precision 5 gets three zeros. A negative one,
  // meaning none given, adds nothing.
  long long zeros = spec->precision > n ? spec->precision - n : 0;

  char prefix[2];
  int prefix_length = 0;
  if (spec->alt && base == 16 && nonzero) {
    prefix[0] = '0';
    prefix[1] = spec->upper ? 'X' : 'x';
    prefix_length = 2;
  } else if (spec->alt && base == 8 && zeros == 0 && (n == 0 || first[0] != '0')) {
    // Added only when neither the precision zeros nor the digits start with a zero: 8 prints as
    // 010, with precision 4 as 0010 without this prefix, and 0 with precision 0 as a single 0.
    prefix[0] = '0';  // the first digit shown is a zero
    prefix_length = 1;
  }

  // Summed as long long, since a precision saturated at INT_MAX plus a sign or prefix would not
  // fit an int.
  long long length = (sign ? 1 : 0) + prefix_length + zeros + n;
  long long fill = gen_format_fill(spec, length);
  // An explicit precision or left alignment switches the '0' flag off. The zeros follow sign and
  // prefix, so -42 in width 6 becomes -00042.
  bool zero_fill = spec->zero && spec->precision < 0 && !spec->left;
  if (!spec->left && !zero_fill)
    out->repeat(' ', fill);
  if (sign)
    out->put(sign);
  out->text(prefix, prefix_length);
  if (zero_fill)
    out->repeat('0', fill);
  out->repeat('0', zeros);
  out->text(first, n);
  if (spec->left)
    out->repeat(' ', fill);
}

// Character and string mode; `zero_pad` lets the '0' flag fill with zeros.
void put_text(gen_format_out *out, const gen_format_spec *spec, const char *text, size_t n, bool zero_pad) {
  long long fill = gen_format_fill(spec, static_cast<long long>(n));
  // %s passes zero_pad as false, while %c and unknown letters pass true, so %05c fills with zeros
  // and %05s with spaces.
  if (!spec->left)
    out->repeat(zero_pad && spec->zero ? '0' : ' ', fill);
  out->text(text, n);
  if (spec->left)
    out->repeat(' ', fill);
}

// Wide string in locale bytes, at most `precision` bytes of whole characters.
// Returns false when a character cannot be converted.
bool put_wide(gen_format_out *out, const gen_format_spec *spec, const wchar_t *text) {
  char bytes[MB_LEN_MAX];
  mbstate_t state;
  memset(&state, 0, sizeof state);
  long long length = 0;
  size_t shown = 0;
  // The first pass only measures: the fill for right alignment must go out before the text, and an
  // unconvertible character has to be found before anything is printed.
  for (; text[shown]; ++shown) {
    size_t n = wcrtomb(bytes, text[shown], &state);
    if (n == static_cast<size_t>(-1))
      return false;
    // A character is taken whole or not at all: with precision 4 and three-byte characters, one is
    // shown and length stays 3.
    if (spec->precision >= 0 && length + static_cast<long long>(n) > spec->precision)
      break;
    length += static_cast<long long>(n);
  }
  long long fill = gen_format_fill(spec, length);
  if (!spec->left)
    out->repeat(' ', fill);
  // The second pass restarts from the initial conversion state, so it yields the same bytes that
  // were measured.
  memset(&state, 0, sizeof state);
  for (size_t i = 0; i < shown; ++i)
    out->text(bytes, wcrtomb(bytes, text[i], &state));
  if (spec->left)
    out->repeat(' ', fill);
  return true;
}

int fail(int *error_word, int word) {
  if (error_word)
    *error_word = word;
  return -1;
}

// The next %s argument: a null one is "(null)", or the null-string error when the caller takes
// errors (then null is returned).
const char *string_arg(va_list *args, int *error_word) {
  const char *text = va_arg(*args, const char *);
  if (text)
    return text;
  if (error_word) {
    fail(error_word, GEN_FORMAT_ERR_NULL_STRING);
    return nullptr;
  }
  return "(null)";
}

// One parsed conversion: its spec, its argument's length form and its letter as written.
struct Conversion {
  gen_format_spec spec;
  Length length;
  // Set by the L form alone and used by the floating conversions; integers with L go by length.
  bool long_double;
  char letter;
};

void parse_flags(const char **p, gen_format_spec *spec) {
  // Flags may come in any order and repeat. A plus beats a space either way round, so both "%+ d"
  // and "% +d" print 5 as +5.
  for (;; ++*p) {
    if (**p == '-')
      spec->left = true;
    else if (**p == '+')
      spec->plus = true, spec->space = false;
    else if (**p == ' ')
      spec->space = !spec->plus;
    else if (**p == '0')
      spec->zero = true;
    else if (**p == '#')
      spec->alt = true;
    else
      return;
  }
}

void parse_width_and_precision(const char **p, va_list *args, gen_format_spec *spec) {
  if (**p == '*') {
    ++*p;
    int width = va_arg(*args, int);
    // A negative * width means left alignment in the positive width, so -8 acts like "%-8".
    // INT_MIN has no positive counterpart and becomes INT_MAX.
    if (width < 0) {
      spec->left = true;
      width = width == INT_MIN ? INT_MAX : -width;
    }
    spec->width = width;
  } else {
    spec->width = read_number(p);
  }
  if (**p == '.') {
    ++*p;
    if (**p == '*') {
      ++*p;
      int precision = va_arg(*args, int);
      // A negative * precision counts as none given, not as 0.
      spec->precision = precision < 0 ? -1 : precision;
    } else {
      // With no digits after the point read_number returns 0, so "%.d" has precision 0.
      spec->precision = read_number(p);
    }
  }
  // Makes "%5 d" read the same as "%5d".
  while (**p == ' ')
    ++*p;
}

// Length forms, longest first where one is a prefix of another.
const struct {
  const char *text;
  Length length;
  bool long_double;
} length_forms[] = {
    {"ll", LEN_LL, false},  {"l", LEN_LONG, false},   {"L", LEN_LL, true},    {"hh", LEN_HH, false},
    {"h", LEN_H, false},    {"j", LEN_INTMAX, false}, {"z", LEN_SIZE, false}, {"t", LEN_PTRDIFF, false},
    {"I64", LEN_LL, false}, {"I", LEN_32, false},
};

void parse_length(const char **p, Conversion *conversion) {
  conversion->length = LEN_NONE;
  conversion->long_double = false;
  char c = **p;
  if (c != 'l' && c != 'L' && c != 'h' && c != 'j' && c != 'z' && c != 't' && c != 'I')
    return;  // the common case: no length form
  for (const auto &form : length_forms) {
    size_t n = strlen(form.text);
    // The first match wins. With l tried before ll, "%lld" would become length l with the letter
    // l, and the d would print as text.
    if (strncmp(*p, form.text, n) == 0) {
      conversion->length = form.length;
      conversion->long_double = form.long_double;
      *p += n;
      return;
    }
  }
}

// Parses the conversion after a '%' (which *p has passed); false at the end of the format.
bool parse_spec(const char **p, va_list *args, Conversion *conversion) {
  conversion->spec = gen_format_spec{0, -1, false, false, false, false, false, false, 0};
  // The steps follow the order of the format syntax, so arguments taken by * are read before the
  // value to convert, as the caller passes them.
  parse_flags(p, &conversion->spec);
  parse_width_and_precision(p, args, &conversion->spec);
  parse_length(p, conversion);
  char c = **p;
  if (!c)
    return false;
  ++*p;
  conversion->letter = c;
  // The case is kept in upper and the letter lowered for the switch in convert_one, so X and x
  // share a branch and differ in digits and prefix; D likewise works as d.
  conversion->spec.upper = c >= 'A' && c <= 'Z';
  conversion->spec.conversion = conversion->spec.upper ? static_cast<char>(c - 'A' + 'a') : c;
  return true;
}

int convert_char(gen_format_out *out, const Conversion &conversion, va_list *args, int *error_word) {
  if (conversion.length == LEN_LONG) {
    char bytes[MB_LEN_MAX];
    mbstate_t state;
    memset(&state, 0, sizeof state);
    size_t n = wcrtomb(bytes, static_cast<wchar_t>(va_arg(*args, wint_t)), &state);
    if (n == static_cast<size_t>(-1))
      return fail(error_word, GEN_FORMAT_ERR_WIDE);
    // The width counts bytes, not characters: a character of two bytes in width 5 gets a fill of
    // three.
    put_text(out, &conversion.spec, bytes, n, true);
  } else {
    char ch = static_cast<char>(va_arg(*args, int));
    put_text(out, &conversion.spec, &ch, 1, true);
  }
  return 0;
}

int convert_string(gen_format_out *out, const Conversion &conversion, va_list *args, int *error_word) {
  const gen_format_spec &spec = conversion.spec;
  if (conversion.length == LEN_LONG) {
    const wchar_t *text = va_arg(*args, const wchar_t *);
    if (!text && error_word)
      return fail(error_word, GEN_FORMAT_ERR_NULL_STRING);
    if (!text)
      text = L"(null)";
    if (!put_wide(out, &spec, text))
      return fail(error_word, GEN_FORMAT_ERR_WIDE);
    return 0;
  }
  const char *text = string_arg(args, error_word);
  if (!text)
    return -1;
  // With a precision, strnlen looks at no more than that many bytes, so a text at least that long
  // needs no terminator.
  size_t n = spec.precision >= 0 ? strnlen(text, static_cast<size_t>(spec.precision)) : strlen(text);
  put_text(out, &spec, text, n, false);
  return 0;
}

// Converts one parsed conversion, reading its argument; 0, or -1 with *error_word set.
int convert_one(gen_format_out *out, Conversion &conversion, va_list *args, int *error_word) {
  gen_format_spec &spec = conversion.spec;
  switch (spec.conversion) {
    case 'd':
    case 'i': {
      int64_t value = read_signed(args, conversion.length);
      // Negated in unsigned arithmetic, because the lowest int64_t has no positive counterpart;
      // its magnitude 2^63 comes out right this way.
      uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      char sign = value < 0 ? '-' : spec.plus ? '+' : spec.space ? ' ' : 0;
      gen_format_put(out, &spec, magnitude, sign, 10);
      return 0;
    }
    case 'u':
      gen_format_put(out, &spec, read_unsigned(args, conversion.length), 0, 10);
      return 0;
    case 'o':
      gen_format_put(out, &spec, read_unsigned(args, conversion.length), 0, 8);
      return 0;
    case 'x':
      gen_format_put(out, &spec, read_unsigned(args, conversion.length), 0, 16);
      return 0;
    case 'p':
      // Pointers print as bare hexadecimal digits, without 0x even under the # flag.
      spec.alt = false;
      gen_format_put(out, &spec, reinterpret_cast<uintptr_t>(va_arg(*args, void *)), 0, 16);
      return 0;
    case 'c':
      return convert_char(out, conversion, args, error_word);
    case 's':
      return convert_string(out, conversion, args, error_word);
    case 'n':
      // A caller that takes errors has %n refused, and nothing is stored through its pointer.
      // Otherwise the count so far is stored.
      if (error_word)
        return fail(error_word, GEN_FORMAT_ERR_N);
      store_count(args, conversion.length, out->count);
      return 0;
    case 'a':
    case 'e':
    case 'f':
    case 'g': {
      double value =
          conversion.long_double ? static_cast<double>(va_arg(*args, long double)) : va_arg(*args, double);
      gen_format_float(out, &spec, value);
      return 0;
    }
    default:
      // An unknown letter is printed as written, with fill, and takes no argument. "%%" ends here
      // too and prints one percent sign.
      put_text(out, &spec, &conversion.letter, 1, true);
      return 0;
  }
}

// The width of the fast paths: up to three digits without a leading zero, *p moved past them.
// False for a longer width or one with a leading zero.
bool short_width(const char **p, int *width) {
  *width = 0;
  for (int digits = 0; **p >= '0' && **p <= '9'; ++*p, ++digits) {
    // At most 999 is accepted. A leading zero is refused because it is a flag, which plain_integer
    // strips once and parse_flags handles in general.
    if (digits == 3 || (digits == 0 && **p == '0'))
      return false;
    *width = *width * 10 + (**p - '0');
  }
  return true;
}

// "%d", "%i", "%u" or "%x", with at most a '0' flag and a width of up to three digits: what the
// general path prints for them, without parsing a spec. False (nothing read) for any other form.
bool plain_integer(const char **cursor, gen_format_out *out, va_list *args) {
  // Works on a copy of the cursor and moves the caller's only once the letter is accepted. No
  // argument has been read by then, so the general path can start over from the same place.
  const char *p = *cursor;
  bool zero = *p == '0';
  p += zero;
  int width;
  if (!short_width(&p, &width))
    return false;
  char conversion = *p;
  if (conversion != 'd' && conversion != 'i' && conversion != 'u' && conversion != 'x')
    return false;
  *cursor = p + 1;

  // A 32-bit value has at most ten decimal digits, and the sign is kept apart.
  char buffer[12];
  char *end = buffer + sizeof buffer, *first = end;
  char sign = 0;
  if (conversion == 'x') {
    unsigned value = va_arg(*args, unsigned);
    do {
      *--first = "0123456789abcdef"[value & 15];
      value >>= 4;
    } while (value);
  } else {
    unsigned value;
    if (conversion == 'u') {
      value = va_arg(*args, unsigned);
    } else {
      int v = va_arg(*args, int);
      value = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
      sign = v < 0 ? '-' : 0;
    }
    do {
      *--first = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
  }
  long long length = (end - first) + (sign ? 1 : 0);
  long long fill = width > length ? width - length : 0;
  // Spaces go before the sign and zeros after it: -7 in width 4 is "  -7" or "-007".
  if (!zero)
    out->repeat(' ', fill);
  if (sign)
    out->put(sign);
  if (zero)
    out->repeat('0', fill);
  out->text(first, static_cast<size_t>(end - first));
  return true;
}

// "%s" with at most a '-' flag and a width of up to three digits, as the general path prints it:
// 1 when done, 0 (nothing read) for any other form, -1 for a null text ending the call.
int plain_string(const char **cursor, gen_format_out *out, va_list *args, int *error_word) {
  const char *p = *cursor;
  bool left = *p == '-';
  p += left;
  int width;
  if (!short_width(&p, &width))
    return 0;
  if (*p != 's')
    return 0;
  *cursor = p + 1;
  // The cursor has already moved past the letter, so a null return from here ends the call instead
  // of falling back to the general path.
  const char *text = string_arg(args, error_word);
  if (!text)
    return -1;
  size_t n = strlen(text);
  long long fill = width > static_cast<long long>(n) ? width - static_cast<long long>(n) : 0;
  if (!left)
    out->repeat(' ', fill);
  out->text(text, n);
  if (left)
    out->repeat(' ', fill);
  return 1;
}

}  // namespace

// Literal text goes out in runs; each conversion is offered to plain_integer, then plain_string,
// then the general parser, and a fast path that declines leaves cursor and arguments untouched.
// args is advanced past what was used, so a caller that needs its list again passes a copy.
int gen_format_engine_runs(void *context, gen_format_chunk_fn chunk, const char *format, va_list *args,
                           int *error_word) {
  if (error_word)
    *error_word = 0;
  gen_format_out out(chunk, context);
  const char *p = format ? format : "(null)";
  while (*p) {
    if (*p != '%') {
      // The literal text up to the next conversion in one piece.
      const char *start = p;
      while (*p && *p != '%')
        ++p;
      out.text(start, static_cast<size_t>(p - start));
      continue;
    }
    ++p;
    if (plain_integer(&p, &out, args))
      continue;
    if (int plain = plain_string(&p, &out, args, error_word)) {
      if (plain > 0)
        continue;
      if (chunk)
        out.flush();
      return -1;
    }
    Conversion conversion;
    // A format ending inside a conversion, such as "50%", stops without an error: the 50 is
    // delivered and counted, the percent sign is not.
    if (!parse_spec(&p, args, &conversion))
      break;
    if (convert_one(&out, conversion, args, error_word) != 0) {
      if (chunk)
        out.flush();  // what was produced before the failure still reaches the sink
      return -1;
    }
  }
  if (chunk)
    out.flush();
  // A total beyond INT_MAX does not fit the return type and gives -1, although the text has
  // already been passed on.
  return out.count > INT_MAX ? -1 : static_cast<int>(out.count);
}

namespace {

// A character sink fed from runs.
struct CharSink {
  gen_sink_fn sink;
  void *context;
};

void char_sink_runs(const char *text, size_t n, void *context) {
  CharSink *c = static_cast<CharSink *>(context);
  // The cast makes a byte such as 0xE9 go out as 233 instead of a negative value where char is
  // signed.
  for (size_t i = 0; i < n; ++i)
    c->sink(static_cast<unsigned char>(text[i]), c->context);
}

}  // namespace

int gen_format_engine(void *context, gen_sink_fn sink, const char *format, va_list *args, int *error_word) {
  CharSink c = {sink, context};
  return gen_format_engine_runs(&c, sink ? char_sink_runs : nullptr, format, args, error_word);
}

namespace {

// The engine needs a pointer to a va_list. Where that is an array type, the parameter args is
// really a pointer and &args would have the wrong type, so a local copy is taken; the caller's
// list also stays unread.
int format_runs(void *context, gen_format_chunk_fn chunk, const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = gen_format_engine_runs(context, chunk, format, &copy, nullptr);
  va_end(copy);
  return n;
}

}  // namespace

int gen_vformat(void *context, gen_sink_fn sink, const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = gen_format_engine(context, sink, format, &copy, nullptr);
  va_end(copy);
  return n;
}

namespace {

struct BufferSink {
  char *buffer;
  size_t limit;  // characters that may be stored, terminator excluded
  size_t fill;
};

void buffer_sink(const char *text, size_t n, void *context) {
  BufferSink *b = static_cast<BufferSink *>(context);
  // fill never exceeds limit, so this cannot wrap. Once the buffer is full, room is 0 and further
  // text is dropped while the engine goes on counting.
  size_t room = b->limit - b->fill;
  size_t k = n < room ? n : room;
  memcpy(b->buffer + b->fill, text, k);
  b->fill += k;
}

}  // namespace

// Returns the length of the whole text, so a result of size or more means it was cut: "hello" into
// size 4 stores "hel" and returns 5. When an error word was set, the result of on_error is
// returned instead.
int gen_vsnprintf_ex(char *buffer, size_t size, const char *format, va_list *args,
                     gen_format_error_fn on_error) {
  if (!buffer)
    size = 0;
  BufferSink b = {buffer, size > 0 ? size - 1 : 0, 0};
  int error_word = 0;
  int n = gen_format_engine_runs(&b, size > 0 ? buffer_sink : nullptr, format, args,
                                 on_error ? &error_word : nullptr);
  // Done after a failed conversion too, so a buffer with room is terminated in either case.
  if (size > 0)
    buffer[b.fill] = 0;
  if (on_error && error_word != 0)
    return on_error(error_word);
  return n;
}

int gen_vsnprintf(char *buffer, size_t size, const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = gen_vsnprintf_ex(buffer, size, format, &copy, nullptr);
  va_end(copy);
  return n;
}

int gen_snprintf(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = gen_vsnprintf_ex(buffer, size, format, &args, nullptr);
  va_end(args);
  return n;
}

int gen_vsprintf(char *buffer, const char *format, va_list args) {
  // SIZE_MAX as the limit means the text is never cut, so buffer must have room for all of it and
  // the terminator. A null buffer stores nothing and just yields the length.
  BufferSink b = {buffer, SIZE_MAX, 0};
  int n = format_runs(&b, buffer ? buffer_sink : nullptr, format, args);
  if (buffer)
    buffer[b.fill] = 0;
  return n;
}

int gen_sprintf(char *buffer, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = gen_vsprintf(buffer, format, args);
  va_end(args);
  return n;
}

namespace {

// Inline area first; the heap area takes over once it is full.
struct GrowingText {
  // Filled first; heap holds only what comes after these bytes, so the text is the inline part
  // followed by the heap part.
  char inline_area[1024];
  size_t inline_fill;
  char *heap;
  size_t heap_fill;
  size_t heap_capacity;
};

void growing_sink(const char *text, size_t n, void *context) {
  GrowingText *t = static_cast<GrowingText *>(context);
  size_t room = sizeof t->inline_area - t->inline_fill;
  size_t k = n < room ? n : room;
  memcpy(t->inline_area + t->inline_fill, text, k);
  t->inline_fill += k;
  text += k;
  n -= k;
  if (n == 0)
    return;
  // A first run of 1500 bytes puts 1024 inline and 476 here: doubling from 0 gives 2, so the
  // capacity is raised to 476. Ten more bytes then grow it to 2 * 477 = 954.
  if (t->heap_fill + n > t->heap_capacity) {
    // Doubling as before, at least to the run's end.
    size_t capacity = gen_checked_product(2, t->heap_capacity + 1);
    if (capacity < t->heap_fill + n)
      capacity = t->heap_fill + n;
    char *grown = static_cast<char *>(gen_realloc_array(t->heap, capacity, 1));
    if (!grown)
      return;  // only when a replaced exit hook returned
    t->heap = grown;
    t->heap_capacity = capacity;
  }
  memcpy(t->heap + t->heap_fill, text, n);
  t->heap_fill += n;
}

}  // namespace

char *gen_vasprintf(const char *format, va_list args) {
  // Refused here, whereas the engine itself would print a null format as "(null)".
  if (!format) {
    gen_error("[%s]: Format was NULL (illegal).", "gen_asprintf");
    return nullptr;
  }
  GrowingText t;
  t.inline_fill = 0;
  t.heap = nullptr;
  t.heap_fill = 0;
  t.heap_capacity = 0;
  int n = format_runs(&t, growing_sink, format, args);
  char *text = nullptr;
  // A negative count, from an unconvertible wide character or a text beyond INT_MAX, discards the
  // partial text and returns null. Otherwise both parts are joined in a new block that the caller
  // owns.
  if (n >= 0) {
    size_t total = t.inline_fill + t.heap_fill;
    text = gen_new_array<char>(total + 1);
    memcpy(text, t.inline_area, t.inline_fill);
    if (t.heap_fill)
      memcpy(text + t.inline_fill, t.heap, t.heap_fill);
    text[total] = 0;
  }
  gen_free_fn(t.heap);
  return text;
}

char *gen_asprintf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = gen_vasprintf(format, args);
  va_end(args);
  return text;
}
