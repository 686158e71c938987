// Descriptor selection sets: add descriptors with the readiness wanted, wait once, then look
// up per descriptor what came true. Lists and the ready table are reused across waits.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/time.h>

enum {
  GEN_SELECT_READ = 1,
  GEN_SELECT_WRITE = 2,
  GEN_SELECT_EXCEPT = 4,
};

struct gen_select_list {
  uint32_t count;
  uint32_t capacity;
  int *sockets;
};

struct gen_select_entry {
  int socket;
  unsigned bits;
  gen_select_entry *next;
};

// Hash set of the descriptors found ready by the last wait.
struct gen_select_table {
  uint32_t bucket_count;  // a power of two, or 0 before the first entry
  uint32_t entry_count;
  gen_select_entry **buckets;
  gen_select_entry *free_list;
};

struct pollfd;

struct gen_select_set {
  int socket_count;  // highest descriptor added plus one; 0 when none was added
  gen_select_list read;
  gen_select_list write;
  gen_select_list except;
  gen_select_table *ready;
  // Work area of the wait, kept for the next one.
  struct pollfd *polls;
  size_t poll_capacity;
};

// A set starts zeroed (gen_select_set set = {};) and is reset before each round of adds.
void gen_select_reset(gen_select_set *set);
// A descriptor added twice is listed twice.
void gen_select_add(int socket, gen_select_set *set, unsigned mask);
// The number of ready (descriptor, kind) pairs, 0 on time-out, -1 with errno on failure
// (EBADF when a listed descriptor is not open). With nothing added it sleeps for the
// timeout (without end for null) and returns 0.
int gen_select_wait(gen_select_set *set, const struct timeval *timeout);
// The readiness bits of socket found by the last wait, masked with mask.
unsigned gen_select_isset(int socket, const gen_select_set *set, unsigned mask);
// Releases everything the set holds; the set can be reset and used again.
void gen_select_free(gen_select_set *set);

// Thomas Wang's 32-bit integer hash, which places descriptors in the ready table.
uint32_t gen_select_hash(uint32_t key);

// Waits until one of the descriptors (entries of -1 are skipped) can be read or ms have
// passed; returns the milliseconds waited: ms on time-out, else the elapsed time (at least 1).
int gen_select_sleep(int ms, int count, const int *descriptors);
