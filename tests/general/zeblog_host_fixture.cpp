/*
 * Plays the host that lends trace buffers to ZEBLog, and decodes what is written into them.
 * Construction resets ZEBLog, takes a thread slot and replaces the clock; register_client then
 * hands over a table of static callbacks, which reach the object through current_, so only one
 * host can be in use at a time. A thread gets its own area on first use, words() copies the part
 * written so far, and read_records turns those words into records. Decoding runs from the end
 * backwards, because the kind that tells a record's layout is its last word.
 */
#include "zeblog_host_fixture.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "general/zeblog.h"
#include "platform/platform_time.h"
#include "platform/platform_tls.h"

FakeTraceHost *FakeTraceHost::current_ = nullptr;
uint64_t FakeTraceHost::counter = 0;
uint64_t FakeTraceHost::counter_step = 0;

FakeTraceHost::FakeTraceHost() : FakeTraceHost(Options()) {}

FakeTraceHost::FakeTraceHost(const Options &options) : options_(options) {
  ZEBLog_TestReset();
  EXPECT_EQ(platform_tls_alloc(&slot_), 0);
  // A known start with step 0 gives records the same time until a test sets a step.
  counter = 0x1000;
  counter_step = 0;
  ZEBLog_timestamp_fn = read_counter;
  current_ = this;
}

FakeTraceHost::~FakeTraceHost() {
  // ZEBLog is reset while the slot and the blocks still exist, and only then are they given back.
  // The loop at the end frees what was allocated but not returned through free_block.
  ZEBLog_TestReset();
  ZEBLog_timestamp_fn = platform_timestamp_counter;
  current_ = nullptr;
  platform_tls_free(slot_);
  for (void *block : live_blocks_)
    free(block);
}

ZEBLogRegistration FakeTraceHost::registration() const {
  ZEBLogRegistration reg;
  // Fields that are not set below stay zero.
  memset(&reg, 0, sizeof reg);
  reg.version = options_.version;
  reg.get_thread_buffer = get_thread_buffer;
  reg.get_tls_info = options_.tls_info ? get_tls_info : nullptr;
  reg.hooks_used = const_cast<unsigned char *>(&hooks_used);
  reg.free_block = free_block;
  reg.alloc_block = options_.alloc ? alloc_block : nullptr;
  reg.event_writer = options_.writer;
  return reg;
}

void FakeTraceHost::register_client() {
  ZEBLogRegistration reg = registration();
  OSPRY_SharedLibraryRegistrationCallbackV2(&reg);
}

FakeTraceHost::Area &FakeTraceHost::area_of_this_thread() {
  // The lock covers the map only. The area is held by pointer, so the reference returned stays
  // valid when other threads add theirs.
  std::lock_guard<std::mutex> lock(mutex_);
  std::unique_ptr<Area> &area = areas_[std::this_thread::get_id()];
  if (!area) {
    area = std::make_unique<Area>();
    // The storage goes on past limit by the size of the largest record, so one that starts just
    // before the limit still lands inside the vector. The fill value makes words that were not
    // written stand out.
    area->words.assign(options_.area_words + ZEBLOG_MAX_RECORD_WORDS, 0xDEADBEEF);
    area->block.start = area->words.data();
    area->block.write = area->block.start;
    area->block.limit = area->block.start + options_.area_words;
    // The slot holds a value per thread, so it is set here, on the thread that owns the area.
    platform_tls_set(slot_, &area->block);
  }
  return *area;
}

ZEBLogThreadBuffer *FakeTraceHost::block() { return &area_of_this_thread().block; }

std::vector<uint32_t> FakeTraceHost::words() {
  ZEBLogThreadBuffer *b = block();
  return std::vector<uint32_t>(b->start, b->write);
}

std::vector<uint32_t> FakeTraceHost::words_after(size_t skip) {
  std::vector<uint32_t> all = words();
  // Without this check the begin iterator would lie past the end.
  if (skip > all.size())
    return {};
  return std::vector<uint32_t>(all.begin() + static_cast<ptrdiff_t>(skip), all.end());
}

void FakeTraceHost::clear() {
  Area &area = area_of_this_thread();
  std::fill(area.words.begin(), area.words.end(), 0xDEADBEEF);
  area.block.write = area.block.start;
}

ZEBLogThreadBuffer *FakeTraceHost::get_thread_buffer() {
  current_->thread_buffer_calls++;
  // Overwrites errno, as the other two lookups do with values of their own. A test can thus see
  // whether the caller's errno survives a trace call, and if not, which callback changed it.
  errno = EBADF;
  if (current_->refuse_buffers)
    return nullptr;
  return current_->block();
}

void FakeTraceHost::get_tls_info(ZEBLogSlotIndex **index_address, ZEBLogSlotGetter *getter) {
  current_->tls_info_calls++;
  errno = EINVAL;
  *index_address = &current_->slot_;
  *getter = current_->options_.getter ? slot_getter : nullptr;
}

void *FakeTraceHost::slot_getter(ZEBLogSlotIndex index) {
  current_->getter_calls++;
  errno = ENOENT;
  return platform_tls_get(index);
}

void FakeTraceHost::free_block(void *block) {
  current_->frees.push_back(block);
  std::vector<void *> &live = current_->live_blocks_;
  // Forgets the block before it is freed, or the destructor would free it a second time.
  live.erase(std::remove(live.begin(), live.end(), block), live.end());
  free(block);
}

void *FakeTraceHost::alloc_block(size_t count, size_t size) {
  FakeTraceHost *host = current_;
  host->allocations.push_back(count * size);
  // The request is recorded first, so the index counts from 0 and fail_alloc_at = 0 refuses the
  // first one. Refused requests stay in the list as well.
  if (static_cast<int>(host->allocations.size()) - 1 == host->fail_alloc_at)
    return nullptr;
  void *block = calloc(count, size);
  host->live_blocks_.push_back(block);
  return block;
}

uint64_t FakeTraceHost::read_counter() {
  // Returns the value before the step: from 0x1000 with step 16 the readings are 0x1000, 0x1010
  // and so on.
  uint64_t value = counter;
  counter += counter_step;
  return value;
}

std::vector<uint32_t> packed_text(const std::string &text) {
  // The extra word guarantees a zero byte at the end: 3 characters take one word, 4 take two. The
  // first character goes into the lowest byte, so "abcd" becomes 0x64636261 and 0. The cast to
  // unsigned char keeps bytes from 0x80 up from spreading into the higher ones.
  std::vector<uint32_t> words(text.size() / 4 + 1, 0);
  for (size_t i = 0; i < text.size(); ++i)
    words[i / 4] |= static_cast<uint32_t>(static_cast<unsigned char>(text[i])) << (8 * (i % 4));
  return words;
}

namespace {

// Reads `bytes` bytes of packed text at `at`; the final byte must be 0.
std::string unpack_text(const std::vector<uint32_t> &words, size_t at, uint32_t bytes) {
  std::string text;
  for (uint32_t i = 0; i < bytes; ++i)
    text.push_back(static_cast<char>(words[at + i / 4] >> (8 * (i % 4))));
  if (bytes == 0 || bytes % 4 != 0 || text.back() != 0)
    ADD_FAILURE() << "malformed text of " << bytes << " bytes at word " << at;
  // The byte count includes the zero padding, so the text is cut at its first zero.
  return text.substr(0, strnlen(text.c_str(), text.size()));
}

}  // namespace

std::vector<TraceRecord> read_records(const std::vector<uint32_t> &words, uint32_t time_high) {
  std::vector<TraceRecord> records;
  size_t end = words.size();
  while (end > 0) {
    TraceRecord r;
    r.kind = static_cast<int32_t>(words[end - 1]);
    // This marker holds the upper half of the time for the records that lie before it. The
    // argument time_high applies to the newest records, until the walk back meets a marker.
    if (r.kind == ZEBLOG_KIND_TIME_HIGH) {
      if (end < 2) {
        ADD_FAILURE() << "truncated kind-3 record";
        break;
      }
      time_high = words[end - 2];
      end -= 2;
      continue;
    }
    size_t size;
    size_t category_at = 0;
    uint32_t category_bytes = 0, message_bytes = 0;
    if (r.kind == ZEBLOG_KIND_FUNCTION_ENTER || r.kind == ZEBLOG_KIND_FUNCTION_EXIT) {
      size = 4;
    } else if (r.kind == ZEBLOG_KIND_STATE_ON || r.kind == ZEBLOG_KIND_STATE_OFF) {
      size = 3;
    } else if (r.kind >= ZEBLOG_KIND_NUMBER32_FIRST && r.kind <= ZEBLOG_KIND_NUMBER64_LAST) {
      category_bytes = end >= 2 ? words[end - 2] : 0;
      // Time, category, a value of one or two words, category length and kind. A 32-bit number
      // with a 4-byte category takes 1 + 1 + 1 + 2 = 5 words.
      size = 1 + category_bytes / 4 + (r.kind >= ZEBLOG_KIND_NUMBER64_FIRST ? 2 : 1) + 2;
    } else {
      bool stack = r.kind == ZEBLOG_KIND_STACK_PUSH || r.kind == ZEBLOG_KIND_STACK_POP;
      // Stack records have the depth between length and kind, so the length lies one word further
      // back. Its lower half counts category bytes and its upper half message bytes: 0x00080004
      // means 4 and 8, which without a depth makes 1 + 1 + 2 + 2 = 6 words.
      size_t length_at = end - (stack ? 3 : 2);
      uint32_t length = end >= (stack ? 3u : 2u) ? words[length_at] : 0;
      category_bytes = length & 0xFFFF;
      message_bytes = length >> 16;
      size = 1 + category_bytes / 4 + message_bytes / 4 + (stack ? 3 : 2);
    }
    // Must come before the first read at begin, since end - size would wrap around. The records
    // decoded up to here are still returned.
    if (size > end) {
      ADD_FAILURE() << "record of kind " << r.kind << " runs past the area start";
      break;
    }
    size_t begin = end - size;
    r.time = static_cast<uint64_t>(time_high) << 32 | words[begin];
    category_at = begin + 1;
    switch (r.kind) {
      case ZEBLOG_KIND_FUNCTION_ENTER:
      case ZEBLOG_KIND_FUNCTION_EXIT:
        // The lower word is stored first.
        r.value = static_cast<uint64_t>(words[begin + 2]) << 32 | words[begin + 1];
        break;
      case ZEBLOG_KIND_STATE_ON:
      case ZEBLOG_KIND_STATE_OFF:
        r.value = words[begin + 1];
        break;
      default:
        r.category = unpack_text(words, category_at, category_bytes);
        if (r.kind >= ZEBLOG_KIND_NUMBER64_FIRST && r.kind <= ZEBLOG_KIND_NUMBER64_LAST) {
          r.value = static_cast<uint64_t>(words[end - 3]) << 32 | words[end - 4];
        } else if (r.kind >= ZEBLOG_KIND_NUMBER32_FIRST && r.kind <= ZEBLOG_KIND_NUMBER32_LAST) {
          r.value = words[end - 3];
        } else {
          // A length of 0 means no message was given. An empty message still takes one word for
          // its terminator, so the two can be told apart.
          r.has_message = message_bytes != 0;
          if (r.has_message)
            r.message = unpack_text(words, category_at + category_bytes / 4, message_bytes);
          if (r.kind == ZEBLOG_KIND_STACK_PUSH || r.kind == ZEBLOG_KIND_STACK_POP)
            r.depth = static_cast<int32_t>(words[end - 2]);
        }
    }
    records.push_back(r);
    end = begin;
  }
  // The walk collected the newest record first; callers get them in the order they were written.
  std::reverse(records.begin(), records.end());
  return records;
}
