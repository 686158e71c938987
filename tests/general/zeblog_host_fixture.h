// A fake trace host: hands out per-thread record areas, counts its callbacks and reads the
// records back, walking backwards from the newest one as a debugger does.
#pragma once
#include <stdint.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "general/zeblog_abi.h"

class FakeTraceHost {
public:
  struct Options {
    uint8_t version = 4;
    bool tls_info = true;  // give get_tls_info
    bool getter = true;    // give a slot getter (else the platform lookup is used)
    bool alloc = true;     // give the allocation function
    ZEBLogEventWriterFn writer = nullptr;
    size_t area_words = 1 << 16;  // record area up to the limit
  };

  FakeTraceHost();  // default options
  explicit FakeTraceHost(const Options &options);
  ~FakeTraceHost();  // forgets the registration in the client

  // Calls the client's registration export with a record built from the options.
  void register_client();
  ZEBLogRegistration registration() const;

  // The calling thread's block (made on first use, as get_thread_buffer would).
  ZEBLogThreadBuffer *block();
  // The calling thread's words from start to the write pointer.
  std::vector<uint32_t> words();
  // Words written after the first `skip` ones.
  std::vector<uint32_t> words_after(size_t skip);
  // Empties the area; unwritten words read 0xDEADBEEF.
  void clear();

  // The counter the client reads; each read returns it and then adds `counter_step`.
  static uint64_t counter;
  static uint64_t counter_step;

  std::atomic<int> thread_buffer_calls{0};
  std::atomic<int> tls_info_calls{0};
  std::atomic<int> getter_calls{0};
  bool refuse_buffers = false;      // get_thread_buffer returns null
  int fail_alloc_at = -1;           // index of the allocation that fails
  std::vector<size_t> allocations;  // bytes of each allocation asked for
  std::vector<void *> frees;        // blocks given back, in order
  unsigned char hooks_used = 0;

private:
  struct Area {
    ZEBLogThreadBuffer block{};
    std::vector<uint32_t> words;
  };
  static ZEBLogThreadBuffer *get_thread_buffer();
  static void get_tls_info(ZEBLogSlotIndex **index_address, ZEBLogSlotGetter *getter);
  static void *slot_getter(ZEBLogSlotIndex index);
  static void free_block(void *block);
  static void *alloc_block(size_t count, size_t size);
  static uint64_t read_counter();
  Area &area_of_this_thread();

  Options options_;
  ZEBLogSlotIndex slot_ = 0;
  std::mutex mutex_;
  std::map<std::thread::id, std::unique_ptr<Area>> areas_;
  std::vector<void *> live_blocks_;
  static FakeTraceHost *current_;
};

// Packs a text as a record holds it (NUL and zero padding to a whole word).
std::vector<uint32_t> packed_text(const std::string &text);

// One record as read backwards by the host.
struct TraceRecord {
  int32_t kind = 0;
  uint64_t time = 0;  // the full 64-bit counter value (kind 3 records are folded in)
  std::string category;
  bool has_message = false;
  std::string message;
  uint64_t value = 0;  // numbers, state ids and code addresses
  int32_t depth = 0;
};

// Walks the words from the newest record to the oldest, starting with the block's high word;
// returns the records oldest first. Fails the current test on a malformed record.
std::vector<TraceRecord> read_records(const std::vector<uint32_t> &words, uint32_t time_high);
