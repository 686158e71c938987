// Test helpers: trace events and printer messages recorded in memory.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

#include "general/gen_msg.h"
#include "support/scoped_hook.h"

namespace utcap {

struct CapturedEvent {
  std::string category;
  int32_t kind = 0;
  std::string text;     // text and stack kinds
  uint64_t number = 0;  // number kinds
  int32_t depth = 0;
};

// Registers as the trace host's event writer for its lifetime.
class TraceCapture {
public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture &) = delete;
  TraceCapture &operator=(const TraceCapture &) = delete;

  // Texts of the text events of one category, oldest first.
  std::vector<std::string> texts(const std::string &category) const;

  std::vector<CapturedEvent> events;
};

// Replaces the message printer for its lifetime; each message is kept as formatted.
class MessageCapture {
public:
  MessageCapture();
  ~MessageCapture();
  MessageCapture(const MessageCapture &) = delete;
  MessageCapture &operator=(const MessageCapture &) = delete;

  std::vector<std::string> messages;

private:
  ScopedHook<gen_message_fn_t> hook_;
};

}  // namespace utcap
