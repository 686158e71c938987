// The ascii readers and skippers over a fuzz-chosen text, driven by a fuzz-chosen sequence; every
// position handed back lies in the text, and a string written by the ascii writer reads back.
#include <string.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "general/gen_core.h"
#include "stp/stp_ascii.h"

namespace {

// Turns fuzz text into one message and runs up to 64 reader calls on it, picked by run_one from
// what is left of the input. The calls share the message's read position and the saved stack, so
// each starts from the state the earlier ones left. check_in and check_span hold the results
// against the bounds in Text. Before that, round_trip puts the same text through the writer and
// the readers in messages of its own.
const char *const names[] = {"a", "id", "list", "grp", "name", "x:y", "", "null"};

struct Text {
  const char *start;
  const char *end;  // the terminating NUL, which begins the zero word after the text
};

// Null passes, so a lookup may come back with nothing. For a text of 10 characters the accepted
// offsets are 0 to 14, the last being just past the zero word.
void check_in(const Text &t, const char *p) {
  if (p)
    FUZZ_CHECK(p >= t.start && p <= t.end + 4, "position %td outside the text of %td", p - t.start,
               t.end - t.start);
}

// A span of the text; an empty one may be a constant "" outside it.
void check_span(const Text &t, const char *p, uint32_t length) {
  // Callers start length at 0, so a reader that leaves it unset counts as an empty span here.
  if (p && length) {
    check_in(t, p);
    check_in(t, p + length);
  }
}

void run_one(FuzzedDataProvider &in, STPMessage *m, const Text &t, std::vector<const char *> &saved) {
  // The range must match the eight entries of names; a name is drawn even for calls that take
  // none.
  const char *name = names[in.ConsumeIntegralInRange<size_t>(0, 7)];
  uint32_t length = 0;
  const char *name_position = nullptr;
  switch (in.ConsumeIntegralInRange<int>(0, 21)) {
    case 0:
      check_span(t, asciiPeekWord(m, &length), length);
      break;
    case 1:
      check_span(t, asciiNextWord(m, &length), length);
      break;
    case 2:
      check_in(t, asciiFindField(m, name));
      break;
    case 3:
      asciiGetU4(m, name);
      break;
    case 4:
      asciiGetU8(m, name);
      break;
    case 5:
      gen_free_fn(asciiGetString(m, name));
      break;
    case 6:
      check_span(t, asciiGetToken(m, name, &length), length);
      break;
    case 7:
      check_span(t, asciiGetQuoted(m, name, &length), length);
      break;
    case 8:
      check_span(t, asciiNextQuoted(m, &length), length);
      break;
    case 9:
      check_in(t, asciiNextField(m, &name_position));
      check_in(t, name_position);
      break;
    case 10:
      check_in(t, asciiNextValue(m));
      break;
    case 11:
    case 12:
      if (saved.size() < 32) {
        // The slot is pushed first so the reader has somewhere to store its state. The limit of 32
        // equals the reserve in LLVMFuzzerTestOneInput, so the vector never reallocates and slot
        // addresses stay valid.
        saved.push_back(nullptr);
        if (in.ConsumeBool())
          asciiEnterArray(m, &saved.back(), name);
        else
          asciiEnterArrayHere(m, &saved.back());
      }
      break;
    case 13:
    case 14:
      if (saved.size() < 32) {
        saved.push_back(nullptr);
        if (in.ConsumeBool())
          asciiEnterStruct(m, &saved.back(), name);
        else
          asciiEnterStructHere(m, &saved.back());
      }
      break;
    case 15:
      asciiEnterStructHere(m);
      break;
    case 16:
      if (!saved.empty()) {
        // The kind of leave is drawn afresh, so an array may be left as a struct and the reverse;
        // only the newest-first order is kept.
        if (in.ConsumeBool())
          asciiLeaveArray(m, saved.back());
        else
          asciiLeaveStruct(m, saved.back());
        saved.pop_back();
      }
      break;
    case 17:
      check_in(t, asciiSkipValue(m, asciiReadPos(m)));
      break;
    case 18:
      asciiParseU4(m);
      break;
    case 19:
      asciiParseU8(m);
      break;
    case 20:
      gen_free_fn(asciiParseString(m));
      break;
    default:
      check_in(t, stp_ascii_skip_label(asciiReadPos(m)));
      break;
  }
  check_in(t, asciiReadPos(m));
  check_in(t, m->asciiCursor);
}

// A string written by the ascii writer reads back unchanged.
void round_trip(const std::string &text) {
  STPMessage *m = asciiNewMessage("MSG");
  asciiPutU4(m, "n", 7);
  asciiPutString(m, "s", text.c_str());
  asciiPutU4(m, "after", 9);
  uint32_t header = 0, body = 0;
  m->finalizeHeader();
  const uint8_t *packet = m->getPacket(&header, &body);
  uint32_t used = m->buffer.writePos();
  STPMessage *r = STPMessage::fromBytes(packet, STP_HEADER_LENGTH, used - STP_HEADER_LENGTH);
  // The received message is read after this delete, so it must not depend on the writer's buffer.
  delete m;
  FUZZ_CHECK(r, "received copy");
  asciiNextWord(r, nullptr);  // the message name
  char *back = asciiGetString(r, "s");
  FUZZ_CHECK(back && text == back, "string %zu bytes read back as %s", text.size(),
             back ? "other text" : "null");
  // Shows that reading the string did not upset the lookup of the item behind it, even if the text
  // itself contains quotes or item names.
  FUZZ_CHECK(asciiGetU4(r, "after") == 9, "the item after the string");
  gen_free_fn(back);
  delete r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  size_t steps = in.ConsumeIntegralInRange<size_t>(0, 64);
  std::string text = in.ConsumeRandomLengthString(4096);
  text = text.c_str();  // the readers see the text up to its first NUL
  round_trip(text);
  STPMessage *m = fromAsciiText(text.c_str());
  Text t = {asciiBody(m), asciiBody(m) + text.size()};
  std::vector<const char *> saved;
  saved.reserve(32);
  // Stops once the input is used up, since an empty provider would only repeat the lowest choices.
  for (size_t i = 0; i < steps && in.remaining_bytes() > 0; ++i)
    run_one(in, m, t, saved);
  delete m;
  return 0;
}
