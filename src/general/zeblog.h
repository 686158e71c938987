// Trace-logging client: events written into the hosting debugger's per-thread buffers.
// Until a host registers, events write nothing; stream depths still count.
#pragma once
#include <stdarg.h>
#include <stdint.h>

#include "general/gen_core.h"
#include "general/zeblog_abi.h"

struct ZEBLogStream {
  char *name;
  int32_t depth;  // open pushes
};

// The process-wide stream "Stack".
extern ZEBLogStream ZEBLog_StackStream;

// Source of the records' time stamps: the processor's time-stamp counter. Tests replace it.
extern uint64_t (*ZEBLog_timestamp_fn)(void);

// Entry points. The F forms take a format and its arguments, the V forms an argument list.
void ZEBLogC_Number6(const char *category, uint32_t value);
void ZEBLogC_Number7(const char *category, uint32_t value);
void ZEBLogC_Number8(const char *category, uint32_t value);
void ZEBLogC_Number9(const char *category, uint32_t value);
void ZEBLogC_Number10(const char *category, uint32_t value);
void ZEBLogC_Number11(const char *category, uint32_t value);
void ZEBLogC_Number12(const char *category, uint64_t value);
void ZEBLogC_Number13(const char *category, uint64_t value);
void ZEBLogC_Number14(const char *category, uint64_t value);
void ZEBLogC_Number15(const char *category, uint64_t value);
void ZEBLogC_Number16(const char *category, uint64_t value);
void ZEBLogC_Number17(const char *category, uint64_t value);
// Returns 0: no event reports an error.
int ZEBLogC_Message(const char *category, const char *text);
void ZEBLogC_MessageF(const char *category, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLogC_MessageV(const char *category, const char *format, va_list args);
void ZEBLogC_Message5(const char *category, const char *text);
void ZEBLogC_Message5F(const char *category, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLogC_Message5V(const char *category, const char *format, va_list args);
// Kind 20 when on is non-zero, else 21.
void ZEBLogC_State(uint32_t id, int on);
void ZEBLogC_StackPush(ZEBLogStream *stream, const char *label);
void ZEBLogC_StackPushF(ZEBLogStream *stream, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLogC_StackPushV(ZEBLogStream *stream, const char *format, va_list args);
void ZEBLogC_StackPop(ZEBLogStream *stream);
void ZEBLogC_StackPopText(ZEBLogStream *stream, const char *text);
void ZEBLogC_StackPopF(ZEBLogStream *stream, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLogC_StackPopV(ZEBLogStream *stream, const char *format, va_list args);
void ZEBLogC_NoOp(void);

// Implementations behind the entry points.
void ZEBLog_Number6(const char *category, uint32_t value);
void ZEBLog_Number7(const char *category, uint32_t value);
void ZEBLog_Number8(const char *category, uint32_t value);
void ZEBLog_Number9(const char *category, uint32_t value);
void ZEBLog_Number10(const char *category, uint32_t value);
void ZEBLog_Number11(const char *category, uint32_t value);
void ZEBLog_Number12(const char *category, uint64_t value);
void ZEBLog_Number13(const char *category, uint64_t value);
void ZEBLog_Number14(const char *category, uint64_t value);
void ZEBLog_Number15(const char *category, uint64_t value);
void ZEBLog_Number16(const char *category, uint64_t value);
void ZEBLog_Number17(const char *category, uint64_t value);
int ZEBLog_Message(const char *category, const char *text);
void ZEBLog_MessageF(const char *category, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLog_MessageV(const char *category, const char *format, va_list args);
void ZEBLog_Message5(const char *category, const char *text);
void ZEBLog_Message5F(const char *category, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLog_Message5V(const char *category, const char *format, va_list args);
void ZEBLog_State(uint32_t id, int on);
// Push: raises the depth, then writes the new depth. Null stream: nothing.
void ZEBLog_StackPush(ZEBLogStream *stream, const char *label);
void ZEBLog_StackPushF(ZEBLogStream *stream, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLog_StackPushV(ZEBLogStream *stream, const char *format, va_list args);
// Pop: writes the current depth, then lowers it. Null stream or depth 0: nothing.
void ZEBLog_StackPop(ZEBLogStream *stream);
void ZEBLog_StackPopText(ZEBLogStream *stream, const char *text);
void ZEBLog_StackPopF(ZEBLogStream *stream, const char *format, ...) GEN_PRINTF(2, 3);
void ZEBLog_StackPopV(ZEBLogStream *stream, const char *format, va_list args);

// A stream {copy of name, depth 0} on the host's heap; null for a null name, without a host
// or when the host's allocation fails.
ZEBLogStream *ZEBLog_NewStream(const char *name);
// Gives the name and the stream back to the host's heap.
void ZEBLog_FreeStream(ZEBLogStream *stream);

// Function-instrumentation hooks: set the host's hooks-used byte and write a kind 1 or 2 record
// with the caller's code address. FunctionExitAt writes kind 2 with the given address.
void ZEBLog_FunctionEnter(void);
void ZEBLog_FunctionExit(void);
void ZEBLog_FunctionExitAt(uintptr_t address);

// Sets only the two buffer callbacks.
void ZEBLog_RegisterCallbacks(ZEBLogGetThreadBufferFn get_thread_buffer, ZEBLogGetTlsInfoFn get_tls_info);

// The calling thread's control block, or null without a host.
ZEBLogThreadBuffer *ZEBLog_ThreadBuffer(void);

// Whether an event written now can be kept: the host gave an event writer or a thread-buffer
// getter, or thread-slot information it gave earlier still finds blocks. Without a reader the
// events are dropped, so callers need not build their texts.
bool ZEBLog_Recording(void);
// Every event goes through here: the host's event writer when it gave one, else ZEBLog_WriteEvent.
void ZEBLog_Event(const char *category, const void *payload, int32_t kind, int32_t depth);
// The client's own writer into the thread's buffer.
void ZEBLog_WriteEvent(const char *category, const void *payload, int32_t kind, int32_t depth);
// Formats the text of an F or V form and sends it through ZEBLog_Event; formats nothing when
// no event is recorded.
void ZEBLog_WriteV(const char *category, int32_t kind, int32_t depth, const char *format, va_list args);

// Test support: forgets the host (callbacks, hooks-used byte, fetched slot information).
void ZEBLog_TestReset(void);
