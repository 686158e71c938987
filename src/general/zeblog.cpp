#include "general/zeblog.h"

#include <errno.h>
#include <string.h>

#include "general/gen_format.h"
#include "platform/platform_time.h"
#include "platform/platform_tls.h"

static_assert(offsetof(ZEBLogRegistration, get_thread_buffer) == sizeof(void *), "registration layout");
static_assert(offsetof(ZEBLogRegistration, event_writer) == 7 * sizeof(void *), "registration layout");
static_assert(offsetof(ZEBLogThreadBuffer, busy) == sizeof(void *), "control block layout");
static_assert(sizeof(ZEBLogSlotIndex) == sizeof(platform_tls_slot), "slot numbers");

ZEBLogStream ZEBLog_StackStream = {const_cast<char *>("Stack"), 0};
uint64_t (*ZEBLog_timestamp_fn)(void) = platform_timestamp_counter;

namespace {

enum {
  kCategoryWordsMax = (ZEBLOG_MAX_CATEGORY_CHARS + 1) / 4,
  kMessageWordsMax = (ZEBLOG_MAX_MESSAGE_CHARS + 1) / 4,
  kStackText = 128,  // formatted texts shorter than this never touch the heap
  kHeapTextMax = 16384,
};

// Callbacks copied from the host's registration.
ZEBLogGetThreadBufferFn host_get_thread_buffer;
ZEBLogGetTlsInfoFn host_get_tls_info;
ZEBLogFreeFn host_free;
ZEBLogAllocFn host_alloc;
ZEBLogEventWriterFn host_event_writer;
unsigned char own_hooks_used;
unsigned char *hooks_used = &own_hooks_used;

// Thread-slot information, fetched once from the host.
bool slot_info_fetched;
ZEBLogSlotIndex *slot_index_address;
ZEBLogSlotGetter slot_getter;

inline void put_word(uint32_t *at, uint32_t value) {
#if __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
  value = __builtin_bswap32(value);
#endif
  memcpy(at, &value, sizeof value);
}

// Whether a block can be found for an event: through the host, or through the slot it led to.
inline bool finds_blocks() { return host_get_thread_buffer || (slot_info_fetched && slot_index_address); }

ZEBLogThreadBuffer *slot_lookup() {
  if (!slot_info_fetched || !slot_index_address)
    return nullptr;
  void *value = slot_getter ? slot_getter(*slot_index_address) : platform_tls_get(*slot_index_address);
  return static_cast<ZEBLogThreadBuffer *>(value);
}

// Asks the host for the thread's block; the first block obtained fetches the slot information.
ZEBLogThreadBuffer *host_lookup() {
  if (!host_get_thread_buffer)
    return nullptr;
  ZEBLogThreadBuffer *block = host_get_thread_buffer();
  if (block && !slot_info_fetched && host_get_tls_info) {
    int saved_errno = errno;
    host_get_tls_info(&slot_index_address, &slot_getter);
    errno = saved_errno;
    slot_info_fetched = true;
  }
  return block;
}

// Finds the thread's block, marks it busy (fast path only), wraps the area, writes a kind-3
// record when the time-stamp high word changed and the low word of the new record. Returns the
// block with *cursor just past the time stamp, or null to drop the event.
ZEBLogThreadBuffer *begin_record(uint32_t **cursor) {
  ZEBLogThreadBuffer *block = slot_lookup();
  if (block) {
    if (block->busy)
      return nullptr;
    block->busy = 1;
  } else {
    block = host_lookup();
    if (!block)
      return nullptr;
  }
  if (block->write > block->limit) {
    block->wrap = block->write;
    block->write = block->start;
  }
  uint64_t stamp = ZEBLog_timestamp_fn();
  uint32_t high = static_cast<uint32_t>(stamp >> 32);
  if (high != block->time_high) {
    put_word(block->write, block->time_high);
    put_word(block->write + 1, ZEBLOG_KIND_TIME_HIGH);
    block->write += 2;
    block->time_high = high;
  }
  put_word(block->write, static_cast<uint32_t>(stamp));
  *cursor = block->write + 1;
  return block;
}

void end_record(ZEBLogThreadBuffer *block, uint32_t *cursor) {
  block->write = cursor;
  block->busy = 0;
}

// Packs text and its NUL into words, cut at max_words * 4 - 1 characters; the padding is zero.
// Returns the cursor past the text and its length in bytes in *bytes.
uint32_t *pack_text(uint32_t *cursor, const char *text, size_t max_words, uint32_t *bytes) {
  size_t length = strnlen(text, max_words * 4 - 1);
  size_t words = length / 4 + 1;
  put_word(cursor + words - 1, 0);
  memcpy(cursor, text, length);
  *bytes = static_cast<uint32_t>(words * 4);
  return cursor + words;
}

uint32_t read_u32(const void *payload) {
  uint32_t value = 0;
  if (payload)
    memcpy(&value, payload, sizeof value);
  return value;
}

uint64_t read_u64(const void *payload) {
  uint64_t value = 0;
  if (payload)
    memcpy(&value, payload, sizeof value);
  return value;
}

void put_u64(uint32_t *cursor, uint64_t value) {
  put_word(cursor, static_cast<uint32_t>(value));
  put_word(cursor + 1, static_cast<uint32_t>(value >> 32));
}

void write_record(const char *category, const void *payload, int32_t kind, int32_t depth) {
  uint32_t *w;
  ZEBLogThreadBuffer *block = begin_record(&w);
  if (!block)
    return;
  if (kind == ZEBLOG_KIND_STATE_ON || kind == ZEBLOG_KIND_STATE_OFF) {
    put_word(w++, read_u32(payload));
  } else if (kind == ZEBLOG_KIND_FUNCTION_ENTER || kind == ZEBLOG_KIND_FUNCTION_EXIT) {
    uintptr_t address = 0;
    if (payload)
      memcpy(&address, payload, sizeof address);
    put_u64(w, address);
    w += 2;
  } else {
    uint32_t category_bytes;
    w = pack_text(w, category ? category : "", kCategoryWordsMax, &category_bytes);
    if (kind >= ZEBLOG_KIND_NUMBER64_FIRST && kind <= ZEBLOG_KIND_NUMBER64_LAST) {
      put_u64(w, read_u64(payload));
      w += 2;
      put_word(w++, category_bytes);
    } else if (kind >= ZEBLOG_KIND_NUMBER32_FIRST && kind <= ZEBLOG_KIND_NUMBER32_LAST) {
      put_word(w++, read_u32(payload));
      put_word(w++, category_bytes);
    } else {
      uint32_t message_bytes = 0;
      if (payload)
        w = pack_text(w, static_cast<const char *>(payload), kMessageWordsMax, &message_bytes);
      put_word(w++, message_bytes << 16 | category_bytes);
      if (kind == ZEBLOG_KIND_STACK_PUSH || kind == ZEBLOG_KIND_STACK_POP)
        put_word(w++, static_cast<uint32_t>(depth));
    }
  }
  put_word(w++, static_cast<uint32_t>(kind));
  end_record(block, w);
}

void stack_pop(ZEBLogStream *stream, const char *text) {
  if (!stream || stream->depth <= 0)
    return;
  ZEBLog_Event(stream->name, text, ZEBLOG_KIND_STACK_POP, stream->depth);
  --stream->depth;
}

}  // namespace

void ZEBLog_WriteEvent(const char *category, const void *payload, int32_t kind, int32_t depth) {
  // Kind 3 marks time-stamp changes; a record of that kind would mislead a reader walking back.
  if (kind == ZEBLOG_KIND_TIME_HIGH)
    return;
  int saved_errno = errno;
  write_record(category, payload, kind, depth);
  errno = saved_errno;
}

bool ZEBLog_Recording(void) { return host_event_writer || finds_blocks(); }

void ZEBLog_Event(const char *category, const void *payload, int32_t kind, int32_t depth) {
  if (host_event_writer) {
    int saved_errno = errno;
    host_event_writer(category, payload, kind, depth);
    errno = saved_errno;
  } else if (finds_blocks()) {
    ZEBLog_WriteEvent(category, payload, kind, depth);
  }
}

void ZEBLog_WriteV(const char *category, int32_t kind, int32_t depth, const char *format, va_list args) {
  if (!ZEBLog_Recording())
    return;
  if (!format) {
    ZEBLog_Event(category, "(null)", kind, depth);
    return;
  }
  if (strcmp(format, "%s") == 0) {
    ZEBLog_Event(category, va_arg(args, const char *), kind, depth);
    return;
  }
  int saved_errno = errno;
  char small[kStackText];
  va_list again;
  va_copy(again, args);
  int length = gen_vsnprintf(small, sizeof small, format, args);
  small[sizeof small - 1] = 0;
  char *block = nullptr;
  if (length >= kStackText && host_alloc && host_free) {
    size_t size = static_cast<size_t>(length < kHeapTextMax ? length : kHeapTextMax);
    block = static_cast<char *>(host_alloc(size + 1, 1));
    if (block) {
      gen_vsnprintf(block, size + 1, format, again);
      block[size] = 0;
    }
  }
  va_end(again);
  ZEBLog_Event(category, block ? block : small, kind, depth);
  if (block)
    host_free(block);
  errno = saved_errno;
}

// Number events, one function per kind.
#define ZEBLOG_NUMBER(kind, type)                                                                            \
  void ZEBLog_Number##kind(const char *category, type value) { ZEBLog_Event(category, &value, kind, 0); }    \
  void ZEBLogC_Number##kind(const char *category, type value) { ZEBLog_Number##kind(category, value); }
ZEBLOG_NUMBER(6, uint32_t)
ZEBLOG_NUMBER(7, uint32_t)
ZEBLOG_NUMBER(8, uint32_t)
ZEBLOG_NUMBER(9, uint32_t)
ZEBLOG_NUMBER(10, uint32_t)
ZEBLOG_NUMBER(11, uint32_t)
ZEBLOG_NUMBER(12, uint64_t)
ZEBLOG_NUMBER(13, uint64_t)
ZEBLOG_NUMBER(14, uint64_t)
ZEBLOG_NUMBER(15, uint64_t)
ZEBLOG_NUMBER(16, uint64_t)
ZEBLOG_NUMBER(17, uint64_t)
#undef ZEBLOG_NUMBER

int ZEBLog_Message(const char *category, const char *text) {
  ZEBLog_Event(category, text, ZEBLOG_KIND_TEXT, 0);
  return 0;
}

void ZEBLog_MessageV(const char *category, const char *format, va_list args) {
  ZEBLog_WriteV(category, ZEBLOG_KIND_TEXT, 0, format, args);
}

void ZEBLog_MessageF(const char *category, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_MessageV(category, format, args);
  va_end(args);
}

void ZEBLog_Message5(const char *category, const char *text) {
  ZEBLog_Event(category, text, ZEBLOG_KIND_TEXT5, 0);
}

void ZEBLog_Message5V(const char *category, const char *format, va_list args) {
  ZEBLog_WriteV(category, ZEBLOG_KIND_TEXT5, 0, format, args);
}

void ZEBLog_Message5F(const char *category, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_Message5V(category, format, args);
  va_end(args);
}

void ZEBLog_State(uint32_t id, int on) {
  ZEBLog_Event(nullptr, &id, on ? ZEBLOG_KIND_STATE_ON : ZEBLOG_KIND_STATE_OFF, 0);
}

void ZEBLog_StackPush(ZEBLogStream *stream, const char *label) {
  if (!stream)
    return;
  ++stream->depth;
  ZEBLog_Event(stream->name, label, ZEBLOG_KIND_STACK_PUSH, stream->depth);
}

void ZEBLog_StackPushV(ZEBLogStream *stream, const char *format, va_list args) {
  if (!stream)
    return;
  ++stream->depth;
  ZEBLog_WriteV(stream->name, ZEBLOG_KIND_STACK_PUSH, stream->depth, format, args);
}

void ZEBLog_StackPushF(ZEBLogStream *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_StackPushV(stream, format, args);
  va_end(args);
}

void ZEBLog_StackPop(ZEBLogStream *stream) { stack_pop(stream, nullptr); }

void ZEBLog_StackPopText(ZEBLogStream *stream, const char *text) { stack_pop(stream, text); }

void ZEBLog_StackPopV(ZEBLogStream *stream, const char *format, va_list args) {
  if (!stream || stream->depth <= 0)
    return;
  ZEBLog_WriteV(stream->name, ZEBLOG_KIND_STACK_POP, stream->depth, format, args);
  --stream->depth;
}

void ZEBLog_StackPopF(ZEBLogStream *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_StackPopV(stream, format, args);
  va_end(args);
}

// Entry points.
int ZEBLogC_Message(const char *category, const char *text) { return ZEBLog_Message(category, text); }
void ZEBLogC_MessageV(const char *category, const char *format, va_list args) {
  ZEBLog_MessageV(category, format, args);
}
void ZEBLogC_MessageF(const char *category, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_MessageV(category, format, args);
  va_end(args);
}
void ZEBLogC_Message5(const char *category, const char *text) { ZEBLog_Message5(category, text); }
void ZEBLogC_Message5V(const char *category, const char *format, va_list args) {
  ZEBLog_Message5V(category, format, args);
}
void ZEBLogC_Message5F(const char *category, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_Message5V(category, format, args);
  va_end(args);
}
void ZEBLogC_State(uint32_t id, int on) { ZEBLog_State(id, on); }
void ZEBLogC_StackPush(ZEBLogStream *stream, const char *label) { ZEBLog_StackPush(stream, label); }
void ZEBLogC_StackPushV(ZEBLogStream *stream, const char *format, va_list args) {
  ZEBLog_StackPushV(stream, format, args);
}
void ZEBLogC_StackPushF(ZEBLogStream *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_StackPushV(stream, format, args);
  va_end(args);
}
void ZEBLogC_StackPop(ZEBLogStream *stream) { ZEBLog_StackPop(stream); }
void ZEBLogC_StackPopText(ZEBLogStream *stream, const char *text) { ZEBLog_StackPopText(stream, text); }
void ZEBLogC_StackPopV(ZEBLogStream *stream, const char *format, va_list args) {
  ZEBLog_StackPopV(stream, format, args);
}
void ZEBLogC_StackPopF(ZEBLogStream *stream, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ZEBLog_StackPopV(stream, format, args);
  va_end(args);
}
void ZEBLogC_NoOp(void) {}

ZEBLogStream *ZEBLog_NewStream(const char *name) {
  if (!name || !host_alloc)
    return nullptr;
  ZEBLogStream *stream = static_cast<ZEBLogStream *>(host_alloc(1, sizeof(ZEBLogStream)));
  if (!stream)
    return nullptr;
  size_t length = strlen(name);
  char *copy = static_cast<char *>(host_alloc(length + 1, 1));
  if (!copy) {
    if (host_free)
      host_free(stream);
    return nullptr;
  }
  memcpy(copy, name, length + 1);
  stream->name = copy;
  stream->depth = 0;
  return stream;
}

void ZEBLog_FreeStream(ZEBLogStream *stream) {
  if (!stream || !host_free)
    return;
  host_free(stream->name);
  host_free(stream);
}

__attribute__((noinline, no_instrument_function)) void ZEBLog_FunctionEnter(void) {
  *hooks_used = 1;
  uintptr_t address = reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)));
  ZEBLog_Event(nullptr, &address, ZEBLOG_KIND_FUNCTION_ENTER, 0);
}

__attribute__((noinline, no_instrument_function)) void ZEBLog_FunctionExit(void) {
  *hooks_used = 1;
  uintptr_t address = reinterpret_cast<uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)));
  ZEBLog_Event(nullptr, &address, ZEBLOG_KIND_FUNCTION_EXIT, 0);
}

__attribute__((no_instrument_function)) void ZEBLog_FunctionExitAt(uintptr_t address) {
  ZEBLog_Event(nullptr, &address, ZEBLOG_KIND_FUNCTION_EXIT, 0);
}

void ZEBLog_RegisterCallbacks(ZEBLogGetThreadBufferFn get_thread_buffer, ZEBLogGetTlsInfoFn get_tls_info) {
  host_get_thread_buffer = get_thread_buffer;
  host_get_tls_info = get_tls_info;
}

ZEBLogThreadBuffer *ZEBLog_ThreadBuffer(void) {
  int saved_errno = errno;
  ZEBLogThreadBuffer *block = slot_lookup();
  if (!block) {
    block = host_lookup();
    if (block)
      block->busy = 0;
  }
  errno = saved_errno;
  return block;
}

void OSPRY_SharedLibraryRegistrationCallbackV2(const ZEBLogRegistration *reg) {
  if (!reg)
    return;
  host_get_thread_buffer = reg->get_thread_buffer;
  host_get_tls_info = reg->get_tls_info;
  hooks_used = reg->hooks_used ? reg->hooks_used : &own_hooks_used;
  host_free = reg->free_block;
  host_alloc = reg->alloc_block;
  if (reg->version >= 3)
    host_event_writer = reg->event_writer;
}

int OSPRY_GetSharedLibraryLoggingVersion(void) { return 4; }

void ZEBLog_TestReset(void) {
  host_get_thread_buffer = nullptr;
  host_get_tls_info = nullptr;
  host_free = nullptr;
  host_alloc = nullptr;
  host_event_writer = nullptr;
  own_hooks_used = 0;
  hooks_used = &own_hooks_used;
  slot_info_fetched = false;
  slot_index_address = nullptr;
  slot_getter = nullptr;
}
