// Ascii encoding of STP bodies, and the local-time stamp of the time-stamped logs.
//
// A body is a flat list of items "name:value" separated by blanks, optionally headed by the
// message name and a blank. Written forms:
//   32-bit number   "0x%x "          lower-case hex without leading zeros
//   64-bit number   "0x%x%08x "      high word without leading zeros, low word as 8 digits
//   string          "\"...\" "       backslash and double quote escaped with a backslash,
//                                    newline as backslash-n; a null string is "null "
//   raw quoted      "\"...\" "       the text unchanged
//   token           "text "          a null or empty token writes only the blank
//   group           "{ " items " } "
//   list            ["(0x%x )"] "[ " values " ] "   the count only when it is not negative
// Field names are compared byte for byte.
//
// The readers walk a received message with two cursors: the buffer's read position ("the
// cursor") and message->asciiCursor (start of the next item of the current level not yet
// consumed). The text runs from the first body byte to the buffer's write end; a NUL byte or
// the write end ends it, and no reader looks past it. A malformed list or group (a format error)
// parks both cursors at the end of the text, on the trailing zero word when there is one, so
// that later lookups find nothing, numbers read as 0 and strings as null.
//
// All operations take the message they work on; positions are pointers into its buffer.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "stp/stp_message.h"

// ---- writers (append at the buffer's write end, unaligned) ----
void asciiPutU4(STPMessage *message, const char *name, uint32_t value);
void asciiPutU8(STPMessage *message, const char *name, uint64_t value);
void asciiPutBareU8(STPMessage *message, uint64_t value);
void asciiPutHex(STPMessage *message, uint32_t value);
void asciiPutString(STPMessage *message, const char *name, const char *text);
void asciiPutQuoted(STPMessage *message, const char *text);
void asciiPutToken(STPMessage *message, const char *name, const char *token);
void asciiPutBareToken(STPMessage *message, const char *token);
void asciiPutRawQuoted(STPMessage *message, const char *name, const char *text);
void asciiPutBareRawQuoted(STPMessage *message, const char *text);
// The text as it is, when not null and not empty.
void asciiPutRaw(STPMessage *message, const char *text);
// The bytes as they are, when not null, count > 0 and the first byte is not 0 (never preceded
// by an element-size byte, whatever the buffer's word order).
void asciiPutRawBytes(STPMessage *message, const void *bytes, uint32_t count);
// A negative count writes no "(count)".
void asciiBeginNamedArray(STPMessage *message, const char *name, int32_t count);
void asciiBeginArray(STPMessage *message, int32_t count);
void asciiEndArray(STPMessage *message);
void asciiBeginStruct(STPMessage *message);
void asciiBeginNamedStruct(STPMessage *message, const char *name);
void asciiEndStruct(STPMessage *message);

// ---- set-up ----
// A message to be built with an ascii body: header words 0 except headerLength 44, write
// position 44, low word first off; the name and a blank when the name is neither null nor
// empty. The text is followed by a zero word that does not count as written. Owned by the caller.
STPMessage *asciiNewMessage(const char *messageName);
// A message without header whose buffer holds the text and a zero word, both cursors at its
// first byte, so that the readers can parse text that did not come in a packet.
STPMessage *fromAsciiText(const char *text);
// The first body byte (null for a message without a block) and the cursor.
const char *asciiBody(const STPMessage *message);
const char *asciiReadPos(const STPMessage *message);

// ---- readers ----
// The first blank-delimited word at the cursor and its length (length may be null).
// Peek: asciiCursor moves past the word and its blanks, the cursor stays. Next: both move.
const char *asciiPeekWord(STPMessage *message, uint32_t *length);
const char *asciiNextWord(STPMessage *message, uint32_t *length);
// The value position of the item of the current level, at or after asciiCursor; null when
// absent. The cursor is set to the value; the item is consumed (asciiCursor moves past it)
// only when it is the next one in order.
const char *asciiFindField(STPMessage *message, const char *name);
// The item's number; 0 when absent.
uint32_t asciiGetU4(STPMessage *message, const char *name);
uint64_t asciiGetU8(STPMessage *message, const char *name);
// A new heap copy of the item's string (free with gen_free_fn); null when the item is absent,
// when its value is "null " or neither that nor a quoted string.
char *asciiGetString(STPMessage *message, const char *name);
// The item's value as a word, not copied and not terminated; "" and 0 when absent. Both cursors
// move past the word and its blanks.
const char *asciiGetToken(STPMessage *message, const char *name, uint32_t *length);
// The characters between the item's double quotes, not copied nor unescaped; "" and 0 when
// absent or not quoted. Both cursors move past the closing quote and its blanks.
const char *asciiGetQuoted(STPMessage *message, const char *name, uint32_t *length);
// The same for a quoted value at the cursor.
const char *asciiNextQuoted(STPMessage *message, uint32_t *length);
// The next item of the current level: the value position, and its name position (ending at its
// colon) in *name; null and a null name at "]", "}" or the end. The cursor goes to the value,
// asciiCursor past it.
const char *asciiNextField(STPMessage *message, const char **name);
// The next value of the current level; null at "]", "}" or the end. The cursor goes to it,
// asciiCursor past it.
const char *asciiNextValue(STPMessage *message);
// Enter the list of the item (or the one at the cursor): *saved receives asciiCursor, to be
// handed to asciiLeaveArray. Returns the count ("(n)" read with base 0); a list without count
// gives 0 (with a warning when it holds elements). On success both cursors stand after "[".
// An absent item, another value or a count not followed by "[" is a format error.
int32_t asciiEnterArray(STPMessage *message, const char **saved, const char *name);
int32_t asciiEnterArrayHere(STPMessage *message, const char **saved);
// Enter the group of the item (or the one at the cursor): both cursors after "{"; anything
// else is a format error.
void asciiEnterStruct(STPMessage *message, const char **saved, const char *name);
void asciiEnterStructHere(STPMessage *message, const char **saved);
// Without a saved position: when "{" follows the blanks at the cursor, both cursors move past
// it; otherwise nothing changes.
void asciiEnterStructHere(STPMessage *message);
// Pass what is left of the level up to its closing bracket (or brace), which the cursor then
// passes, and put asciiCursor back to the saved position. Reaching the end of the text instead
// is a format error, after which asciiCursor is also set to the saved position.
void asciiLeaveArray(STPMessage *message, const char *saved);
void asciiLeaveStruct(STPMessage *message, const char *saved);
// The position after the value at `position` and the blanks that follow it.
const char *asciiSkipValue(STPMessage *message, const char *position);
// The number or string at the cursor. Numbers: blanks, an optional sign, "0x" and hex digits or
// decimal digits; the cursor stops at the first other character; the value wraps and is negated
// after "-"; no digits give 0. Strings: as for asciiGetString; the cursor passes the closing quote.
uint32_t asciiParseU4(STPMessage *message);
uint64_t asciiParseU8(STPMessage *message);
char *asciiParseString(STPMessage *message);

// The position after the first colon of a NUL-terminated text and the blanks after it, or its
// terminating NUL when it has no colon.
const char *stp_ascii_skip_label(const char *text);

// ---- local time stamp: "%02d:%02d:%02d.%06d%s" (hour, minute, second, microseconds, suffix) ----
// The wall clock is read through ut_time_us (util/ut_time.h), which tests can drive.
// Returns the length of the full text, as gen_snprintf does.
int stp_format_local_time(char *buffer, size_t size, const char *suffix);
// A new zeroed 16-byte heap block (free with gen_free_fn) with the stamp and no suffix.
char *stp_local_time_alloc(void);
// The same in a process-wide 16-byte buffer, overwritten by each call.
const char *stp_local_time_static(void);

enum : uint32_t {
  STP_TIME_STAMP_CHARS = 15,  // length of a stamp without suffix
};
