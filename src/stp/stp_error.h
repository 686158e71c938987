// The result record of transport and message-group operations. The text is constant, never freed;
// "" with code 0 means no error. Operations that take an STPError pointer copy the transport's
// record into it when they end (null: nothing is copied).
#pragma once

struct STPError {
  const char *text = "";
  int code = 0;
};

enum : int {
  STP_ERROR_NONE = 0,
  STP_ERROR_IO = 1,     // input/output or connection failure
  STP_ERROR_STATE = 3,  // bad state or bad argument
  STP_ERROR_DOWN = 5,   // peer closed the connection or the connection is down
  STP_ERROR_TIMEOUT = 7,
  STP_ERROR_UNSUPPORTED = 8,  // message not supported by the peer
};

inline void stp_error_set(STPError *error, int code, const char *text) {
  if (error) {
    error->code = code;
    error->text = text;
  }
}
inline void stp_error_clear(STPError *error) { stp_error_set(error, STP_ERROR_NONE, ""); }
inline void stp_error_copy(STPError *to, const STPError *from) {
  if (to && to != from)
    *to = *from;
}
