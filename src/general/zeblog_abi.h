/* Binary interface between the trace-logging client and the host that owns the trace buffers.
 *
 * The host registers a ZEBLogRegistration; the client then writes records into the calling
 * thread's record area, described by a ZEBLogThreadBuffer in host memory. Pointers and callbacks
 * are pointer-sized; everything inside the record area is 32-bit little-endian words.
 *
 * Records (oldest word first; the last word of every record is its kind):
 *   1, 2    function entry/exit: time stamp; code address low word; code address high word; kind
 *   3       time-stamp high word changed: previous high word; 3 (no time stamp of its own)
 *   4, 5    text: time stamp; category; message; length word; kind
 *   6-11    32-bit number: time stamp; category; value; category bytes; kind
 *   12-17   64-bit number: time stamp; category; value low word; value high word; category bytes; kind
 *   18, 19  stack push/pop: time stamp; stream name; message; length word; depth; kind
 *   20, 21  state on/off: time stamp; state id; kind
 *   other   laid out like kind 4
 *
 * Time stamp: the low word of the 64-bit time-stamp counter. The control block keeps the high word
 * of the newest record; whenever it changes, a kind-3 record with the previous high word is written
 * first. A reader walking backwards starts from the control block's high word and takes each
 * kind-3 value for the records older than it.
 *
 * Texts (category, message): the bytes and their NUL packed into consecutive words, padded with
 * zero bytes; the last byte of the final word is always 0. A category keeps at most 255
 * characters (64 words), a message at most 16383 (4096 words). A null message takes no words;
 * an empty text takes one. The length word is (message bytes << 16) | category bytes, both whole
 * numbers of words.
 *
 * Code addresses (kinds 1 and 2) are the full 64-bit address in two words, low word first.
 *
 * The largest record is ZEBLOG_MAX_RECORD_WORDS words, including a preceding kind-3 record; a
 * record may begin at the limit, so the host keeps that much room after it.
 */
#ifndef ZEBLOG_ABI_H
#define ZEBLOG_ABI_H
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZEBLOG_EXPORT __attribute__((visibility("default")))

enum {
  ZEBLOG_KIND_FUNCTION_ENTER = 1,
  ZEBLOG_KIND_FUNCTION_EXIT = 2,
  ZEBLOG_KIND_TIME_HIGH = 3,
  ZEBLOG_KIND_TEXT = 4,
  ZEBLOG_KIND_TEXT5 = 5,
  ZEBLOG_KIND_NUMBER32_FIRST = 6,
  ZEBLOG_KIND_NUMBER32_LAST = 11,
  ZEBLOG_KIND_NUMBER64_FIRST = 12,
  ZEBLOG_KIND_NUMBER64_LAST = 17,
  ZEBLOG_KIND_STACK_PUSH = 18,
  ZEBLOG_KIND_STACK_POP = 19,
  ZEBLOG_KIND_STATE_ON = 20,
  ZEBLOG_KIND_STATE_OFF = 21
};

enum { ZEBLOG_MAX_CATEGORY_CHARS = 255, ZEBLOG_MAX_MESSAGE_CHARS = 16383, ZEBLOG_MAX_RECORD_WORDS = 4166 };

/* Per-thread control block, in host memory; the client reads and writes it in place. */
typedef struct ZEBLogThreadBuffer {
  uint32_t *write;    /* next word to write */
  uint8_t busy;       /* 1 while a record is being written */
  uint8_t unused[7];  /* not touched */
  uint32_t *start;    /* first word of the record area */
  uint32_t *limit;    /* last address at which a record may begin */
  uint32_t time_high; /* time-stamp high word of the newest record */
  uint32_t reserved;  /* not touched */
  uint32_t *wrap;     /* the write pointer as it stood when the area last wrapped */
} ZEBLogThreadBuffer;

/* Thread-slot number and its getter (the calling thread's value of the slot). */
typedef uint32_t ZEBLogSlotIndex;
typedef void *(*ZEBLogSlotGetter)(ZEBLogSlotIndex index);

/* The calling thread's control block, or null. */
typedef ZEBLogThreadBuffer *(*ZEBLogGetThreadBufferFn)(void);
/* Stores the address of the host's slot-number variable and a slot getter (or null: the
 * platform's own thread-slot lookup is used) whose value for a thread is its control block. */
typedef void (*ZEBLogGetTlsInfoFn)(ZEBLogSlotIndex **index_address, ZEBLogSlotGetter *getter);
typedef void (*ZEBLogFreeFn)(void *block);
/* A zeroed block of count * size bytes of the host's heap, or null. */
typedef void *(*ZEBLogAllocFn)(size_t count, size_t size);
/* Takes over every event. payload: the text for kinds 4, 5, 18, 19 (and unknown kinds); the
 * address of the value for kinds 6-11 (uint32_t), 12-17 (uint64_t), 20-21 (uint32_t id); the
 * address of the code address (uintptr_t) for kinds 1 and 2. */
typedef void (*ZEBLogEventWriterFn)(const char *category, const void *payload, int32_t kind, int32_t depth);

/* Registration record, read once per registration call. */
typedef struct ZEBLogRegistration {
  uint8_t version; /* the bytes after it are not read */
  ZEBLogGetThreadBufferFn get_thread_buffer;
  ZEBLogGetTlsInfoFn get_tls_info;
  unsigned char *hooks_used; /* set to 1 by the function-instrumentation hooks */
  ZEBLogFreeFn free_block;
  ZEBLogAllocFn alloc_block;
  uintptr_t reserved;               /* not read */
  ZEBLogEventWriterFn event_writer; /* read only when version >= 3 */
} ZEBLogRegistration;

/* Copies the callbacks; the event writer only when version >= 3. May be called again. */
ZEBLOG_EXPORT void OSPRY_SharedLibraryRegistrationCallbackV2(const ZEBLogRegistration *reg);
/* Returns 4. */
ZEBLOG_EXPORT int OSPRY_GetSharedLibraryLoggingVersion(void);

#ifdef __cplusplus
}
#endif
#endif
