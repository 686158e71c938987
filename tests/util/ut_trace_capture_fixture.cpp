/*
 * Records trace events and printer messages in memory so that tests can inspect them. The
 * callbacks carry no context argument, so they find the active capture object through file-level
 * pointers that its constructor sets and its destructor clears. One capture of each kind can
 * therefore be active at a time.
 */
#include "ut_trace_capture_fixture.h"

#include <string.h>

#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/zeblog.h"
#include "support/scoped_hook.h"

namespace utcap {
namespace {

TraceCapture *trace_capture;
MessageCapture *message_capture;
gen_message_fn_t saved_message_fn;

void write_event(const char *category, const void *payload, int32_t kind, int32_t depth) {
  if (!trace_capture)
    return;
  CapturedEvent event;
  event.category = category ? category : "";
  event.kind = kind;
  event.depth = depth;
  if (kind >= ZEBLOG_KIND_NUMBER32_FIRST && kind <= ZEBLOG_KIND_NUMBER32_LAST) {
    // Goes through a 32-bit variable because the payload has only four bytes, while number is 64
    // bits wide; memcpy also makes no demand on alignment.
    uint32_t value;
    memcpy(&value, payload, sizeof value);
    event.number = value;
  } else if (kind >= ZEBLOG_KIND_NUMBER64_FIRST && kind <= ZEBLOG_KIND_NUMBER64_LAST) {
    memcpy(&event.number, payload, sizeof event.number);
  } else if (kind != ZEBLOG_KIND_STATE_ON && kind != ZEBLOG_KIND_STATE_OFF &&
             kind != ZEBLOG_KIND_FUNCTION_ENTER && kind != ZEBLOG_KIND_FUNCTION_EXIT && payload) {
    // The text is copied into the event, so it stays valid after the payload is gone.
    event.text = static_cast<const char *>(payload);
  }
  trace_capture->events.push_back(event);
}

int record_message(int kind, const char *format, va_list args) {
  (void)kind;
  char text[4096];
  gen_vsnprintf(text, sizeof text, format, args);
  if (message_capture)
    message_capture->messages.push_back(text);
  return 0;
}

}  // namespace

TraceCapture::TraceCapture() {
  ZEBLogRegistration registration{};
  registration.version = 4;
  registration.event_writer = write_event;
  OSPRY_SharedLibraryRegistrationCallbackV2(&registration);
  // Set last: events written during registration find no capture and are dropped.
  trace_capture = this;
}

TraceCapture::~TraceCapture() {
  // Cleared before the reset, so an event written during it is not added to an object being
  // destroyed.
  trace_capture = nullptr;
  ZEBLog_TestReset();
}

std::vector<std::string> TraceCapture::texts(const std::string &category) const {
  std::vector<std::string> result;
  for (const CapturedEvent &event : events) {
    if (event.category == category && (event.kind == ZEBLOG_KIND_TEXT || event.kind == ZEBLOG_KIND_TEXT5))
      result.push_back(event.text);
  }
  return result;
}

MessageCapture::MessageCapture() : hook_(gen_message_fn, record_message) {
  saved_message_fn = hook_.saved();
  message_capture = this;
}

// The pointer is cleared before hook_ is destroyed, as members go after the body; a message in
// between is dropped.
MessageCapture::~MessageCapture() { message_capture = nullptr; }

}  // namespace utcap
