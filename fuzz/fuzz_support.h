// Shared set-up of the fuzz targets: any stop of the process is a finding, so the exit hook aborts
// (the message is already printed), and diagnostics are not printed at all unless asked for.
#pragma once
#include <stdlib.h>

#include <string>

#include "general/gen_core.h"
#include "general/gen_msg.h"

inline void fuzz_setup() {
  static bool done = false;
  if (done)
    return;
  done = true;
  gen_exit_fn = [](int) { abort(); };
  if (!getenv("FUZZ_VERBOSE"))
    gen_message_fn = [](int kind, const char *, va_list) {
      if (kind == GEN_MSG_FATAL || kind == GEN_MSG_DISASTER)
        abort();
      return 0;
    };
}

// The input up to its first NUL, as the NUL-terminated text the readers take.
inline std::string fuzz_text(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  return text.substr(0, text.find('\0'));
}
