/*
 * Parses a textual message descriptor into a tree of fields, writes message bodies from that tree
 * with fuzz-chosen values, and checks a body against it. desc_parse gives separate request and
 * reply lists; desc_write and desc_check walk such a list in order and ask the caller's function
 * for the tag of each name. Records and lists nest, so all three recurse through
 * DescField::fields. The style handed down while writing decides whether fields may be left out or
 * damaged, and a body written that way need not pass the check.
 */
#include "fuzz_descriptor.h"

#include <stdlib.h>
#include <string.h>

#include "host/host_wire.h"
#include "stp/stp_binary.h"
#include "stp/stp_message.h"

namespace {

// ---- parsing ----

struct Parser {
  // The cursor that the methods share; a take that fails leaves it where it was, so alternatives
  // can be tried in turn.
  const char *p;
  // Held by reference, so the caller's function must outlive the parser.
  const std::function<uint32_t(const std::string &)> &constant;

  bool take(const char *token) {
    size_t n = strlen(token);
    if (strncmp(p, token, n) != 0)
      return false;
    p += n;
    return true;
  }
  void skipSpaces() {
    while (*p == ' ')
      ++p;
  }
  // Consumes the end character too but does not return it. If it never comes, the rest of the text
  // is returned and the cursor stays on the NUL.
  std::string upTo(char end) {
    const char *start = p;
    while (*p && *p != end)
      ++p;
    std::string text(start, p);
    if (*p)
      ++p;
    return text;
  }
  // "%u1%" .. "%u8%": the size, 0 for anything else.
  uint32_t numberSize() {
    for (uint32_t size : {1u, 2u, 4u, 8u}) {
      char token[8] = "%u0%";
      token[2] = static_cast<char>('0' + size);
      if (take(token))
        return size;
    }
    return 0;
  }

  // Stops in front of '|', '}' or the NUL and leaves it for the caller to take. "a:%u4% b:%str%"
  // gives a NUMBER of size 4 named a and a TEXT named b.
  std::vector<DescField> items() {
    std::vector<DescField> fields;
    for (skipSpaces(); *p && *p != '|' && *p != '}'; skipSpaces()) {
      DescField f;
      f.name = upTo(':');
      type(f);
      fields.push_back(std::move(f));
    }
    return fields;
  }

  // The order of the tests matters: "{}" must come before "{", or an address would be parsed as a
  // record without fields.
  void type(DescField &f) {
    if ((f.size = numberSize()) != 0) {
      f.kind = DescField::NUMBER;
    } else if (take("%r8%")) {
      f.kind = DescField::REAL;
      f.size = 8;
    } else if (take("%str%")) {
      f.kind = DescField::TEXT;
    } else if (take("%dar%(")) {
      f.kind = DescField::BYTES;
      // Whatever stands before the space is skipped; only the element size is kept, as the writer
      // picks the count itself.
      upTo(' ');
      f.size = numberSize();
      take(")");
    } else if (take("%ar%(")) {
      f.kind = DescField::FIXED;
      std::string count = upTo(',');
      char *end = nullptr;
      unsigned long n = strtoul(count.c_str(), &end, 10);
      // A count that is not all digits is looked up by name. "%ar%(16, %u1%)" gives fixedCount 16
      // and size 1 without a lookup.
      f.fixedCount = *end ? constant(count) : static_cast<uint32_t>(n);
      skipSpaces();
      f.size = numberSize();
      take(")");
    } else if (take("{}")) {
      f.kind = DescField::ADDRESS;
    } else if (take("{")) {
      f.kind = DescField::RECORD;
      f.fields = items();
      take("}");
    } else if (take("*(")) {
      f.kind = DescField::LIST;
      // "*(x)[%u4%]" becomes a LIST whose fields[0] is an unnamed NUMBER of size 4; the text
      // before the bracket is dropped.
      upTo('[');
      DescField element;
      type(element);
      f.fields.push_back(std::move(element));
      take("]");
    } else {
      ++p;  // a type this reader does not know: written and checked as a word
    }
  }
};

// ---- writing ----

std::vector<uint8_t> bytes_of(FuzzedDataProvider &in, size_t n) {
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(n);
  // ConsumeBytes returns fewer bytes once the input runs out. Padding with zeros keeps the array
  // calls, which are given a count and not the vector's size, inside the block.
  bytes.resize(n);
  return bytes;
}

using Written = std::map<std::string, uint64_t>;

void write_field(STPMessage &m, const DescField &f, int32_t tag, DescStyle style, FuzzedDataProvider &in,
                 const std::function<int32_t(const std::string &)> &tagOf, Written *written);

// A field of the wrong type, or stray words where a field was due.
void write_damaged(STPMessage &m, int32_t tag, FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
      m.putU4(tag, in.ConsumeIntegral<uint32_t>());
      break;
    case 1:
      m.putString(tag, in.ConsumeRandomLengthString(32).c_str());
      break;
    case 2: {
      uint32_t start = m.beginStruct(tag);
      for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        m.buffer.putU32ZeroFilled(in.ConsumeIntegral<uint32_t>());
      m.endStruct(start);
      break;
    }
    case 3: {
      uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 16);
      // Four bytes per element cover the largest element size chosen below, 1 << 2; smaller sizes
      // use only the front of the block.
      std::vector<uint8_t> bytes = bytes_of(in, count * 4);
      m.putCountedArray(tag, bytes.data(), count, 1u << in.ConsumeIntegralInRange(0, 2));
      break;
    }
    default:
      m.buffer.putU32ZeroFilled(in.ConsumeIntegral<uint32_t>());
  }
}

void write_list(STPMessage &m, const DescField &f, DescStyle style, FuzzedDataProvider &in,
                const std::function<int32_t(const std::string &)> &tagOf) {
  uint32_t n = in.ConsumeIntegralInRange<uint32_t>(0, 6);
  // A damaged list may claim any 32-bit count while at most 6 elements follow it.
  uint32_t claimed = style == DescStyle::DAMAGED && in.ConsumeBool() ? in.ConsumeIntegral<uint32_t>() : n;
  m.putU4(STP_FIELD_ELEMENT_COUNT, claimed);
  // Elements share one fixed tag and have no name, so their values are not recorded in Written.
  for (uint32_t i = 0; i < n; ++i)
    write_field(m, f.fields[0], STP_FIELD_ELEMENT, style, in, tagOf, nullptr);
}

void write_field(STPMessage &m, const DescField &f, int32_t tag, DescStyle style, FuzzedDataProvider &in,
                 const std::function<int32_t(const std::string &)> &tagOf, Written *written) {
  // Applies to list elements and record members as well, so a list may hold fewer elements than
  // its count says. Once the input is used up ConsumeBool gives false and the remaining fields are
  // written.
  if (style == DescStyle::MISSING && in.ConsumeBool())
    return;
  if (style == DescStyle::DAMAGED && in.ConsumeIntegralInRange(0, 3) == 0) {
    write_damaged(m, tag, in);
    return;
  }
  switch (f.kind) {
    case DescField::NUMBER: {
      // Cuts the value to the field's width, for example to 0xffff for size 2. Size 8 is handled
      // apart because shifting a 64-bit value by 64 is undefined.
      uint64_t value =
          in.ConsumeIntegral<uint64_t>() & (f.size == 8 ? ~uint64_t(0) : (uint64_t(1) << 8 * f.size) - 1);
      if (f.size == 1)
        m.putU1(tag, static_cast<uint8_t>(value));
      else if (f.size == 2)
        m.putU2(tag, static_cast<uint16_t>(value));
      else if (f.size == 8)
        m.putU8(tag, value);
      else
        m.putU4(tag, static_cast<uint32_t>(value));
      // Holds the value after masking, as it was sent. Only numbers at the top level get here with
      // a map, and a repeated name keeps the last value.
      if (written)
        (*written)[f.name] = value;
      break;
    }
    case DescField::REAL: {
      uint64_t bits = in.ConsumeIntegral<uint64_t>();
      // Copying raw bits also reaches NaNs, infinities and denormals.
      double value;
      memcpy(&value, &bits, sizeof value);
      m.putF8(tag, value);
      break;
    }
    case DescField::TEXT:
      // About one text in eight is a null pointer, a case apart from the empty string.
      if (in.ConsumeIntegralInRange(0, 7) == 0)
        m.putString(tag, nullptr);
      else
        m.putString(tag, in.ConsumeRandomLengthString(80).c_str());
      break;
    case DescField::ADDRESS: {
      uint32_t start = m.beginStruct(tag);
      m.buffer.putU32ZeroFilled(in.ConsumeIntegral<uint32_t>());
      m.buffer.putU32ZeroFilled(in.ConsumeBool() ? 0 : in.ConsumeIntegral<uint32_t>());
      m.endStruct(start);
      break;
    }
    case DescField::RECORD: {
      uint32_t start = m.beginStruct(tag);
      desc_write(m, f.fields, style, in, tagOf, nullptr);
      m.endStruct(start);
      break;
    }
    case DescField::BYTES: {
      uint32_t count = in.ConsumeIntegralInRange<uint32_t>(0, 48);
      std::vector<uint8_t> bytes = bytes_of(in, count * f.size);
      m.putCountedArray(tag, bytes.data(), count, f.size);
      break;
    }
    case DescField::FIXED: {
      uint32_t count = f.fixedCount;
      // Damage reaches both sides of the declared length: a fixed count of 4 becomes anything from
      // 0 to 9.
      if (style == DescStyle::DAMAGED && in.ConsumeBool())
        count = in.ConsumeIntegralInRange<uint32_t>(0, 2 * f.fixedCount + 1);
      std::vector<uint8_t> bytes = bytes_of(in, count * f.size);
      m.putArray(tag, bytes.data(), count, f.size);
      break;
    }
    case DescField::LIST:
      write_list(m, f, style, in, tagOf);
      break;
  }
}

// ---- checking ----

uint32_t wire_type(const DescField &f) {
  switch (f.kind) {
    case DescField::NUMBER:
      // Integer type codes carry the size in their low bits: a 4-byte number is expected as 0x24.
      return 0x20 | f.size;
    case DescField::REAL:
      return STP_TYPE_F8;
    case DescField::TEXT:
      return STP_TYPE_STRING;
    case DescField::ADDRESS:
    case DescField::RECORD:
      return STP_TYPE_STRUCT;
    case DescField::BYTES:
    case DescField::FIXED:
      return STP_TYPE_ARRAY;
    case DescField::LIST:
      // A list has no type code of its own; check_list matches its count and elements separately.
      break;
  }
  return 0;
}

std::string check_list(const std::vector<uint8_t> &bytes, const std::vector<DescField> &fields,
                       const std::function<int32_t(const std::string &)> &tag);

// One item against its field; "" when it matches.
std::string check_item(const std::vector<uint8_t> &bytes, const debughost::BodyField &item,
                       const DescField &f, int32_t expectedTag,
                       const std::function<int32_t(const std::string &)> &tag) {
  std::string what = f.name.empty() ? "an element" : f.name;
  if (item.field != expectedTag || item.type != wire_type(f))
    return what + ": field " + std::to_string(item.field) + " type " + std::to_string(item.type);
  if (f.kind == DescField::ADDRESS && item.size != 8 && item.size != 4)
    return what + ": an address of " + std::to_string(item.size) + " bytes";
  if (f.kind == DescField::RECORD) {
    // Offsets from bodyFields are relative to the vector it was given, so the nested payload is
    // copied out and checked as a body of its own.
    std::vector<uint8_t> payload(bytes.begin() + item.payload, bytes.begin() + item.payload + item.size);
    std::string inner = check_list(payload, f.fields, tag);
    // Joins the names into a path, such as "outer.inner: missing".
    if (!inner.empty())
      return what + "." + inner;
  }
  return "";
}

std::string check_list(const std::vector<uint8_t> &bytes, const std::vector<DescField> &fields,
                       const std::function<int32_t(const std::string &)> &tag) {
  std::vector<debughost::BodyField> items = debughost::bodyFields(bytes);
  size_t at = 0;
  for (const DescField &f : fields) {
    if (f.kind != DescField::LIST) {
      if (at == items.size())
        return f.name + ": missing";
      std::string bad = check_item(bytes, items[at++], f, tag(f.name), tag);
      if (!bad.empty())
        return bad;
      continue;
    }
    if (at == items.size() || items[at].field != STP_FIELD_ELEMENT_COUNT || items[at].type != STP_TYPE_U4)
      return "no element count";
    uint32_t count = debughost::readWord(bytes.data() + items[at++].payload);
    // The count comes from the body, so the loop ends at the first element that is not there,
    // however large the count.
    for (uint32_t i = 0; i < count; ++i) {
      if (at == items.size())
        return "element " + std::to_string(i) + " of " + std::to_string(count) + " missing";
      std::string bad = check_item(bytes, items[at++], f.fields[0], STP_FIELD_ELEMENT, tag);
      if (!bad.empty())
        return bad;
    }
  }
  // Items left over are an error too: the body must hold exactly the described fields, in their
  // order.
  if (at != items.size())
    return "a field more: " + std::to_string(items[at].field);
  return "";
}

}  // namespace

// Without a '|' the reply list stays empty.
DescRow desc_parse(const char *descriptor, const std::function<uint32_t(const std::string &)> &constant) {
  Parser parser{descriptor, constant};
  DescRow row;
  row.request = parser.items();
  if (parser.take("|"))
    row.reply = parser.items();
  return row;
}

void desc_write(STPMessage &m, const std::vector<DescField> &fields, DescStyle style, FuzzedDataProvider &in,
                const std::function<int32_t(const std::string &)> &tag, Written *written) {
  // A list is not looked up by name, since its count and elements carry fixed tags; it gets 0
  // instead.
  for (const DescField &f : fields)
    write_field(m, f, f.kind == DescField::LIST ? 0 : tag(f.name), style, in, tag, written);
  // Now and then a stray item follows the last field, under the first field's tag, so a reader may
  // meet that tag twice.
  if (style == DescStyle::DAMAGED && in.ConsumeIntegralInRange(0, 7) == 0)
    write_damaged(m, tag(fields.empty() ? std::string() : fields[0].name), in);
}

// Returns an empty string on a match, otherwise a description of the first mismatch only.
std::string desc_check(const std::vector<uint8_t> &body, const std::vector<DescField> &fields,
                       const std::function<int32_t(const std::string &)> &tag) {
  return check_list(body, fields, tag);
}
