#include "general/gen_select.h"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <time.h>

#include "general/gen_core.h"
#include "platform/platform_process.h"

namespace {

const uint32_t initial_list_capacity = 64;
const uint32_t initial_bucket_count = 16;

void list_reset(gen_select_list *list) {
  if (list->capacity == 0) {
    list->sockets = gen_new_array<int>(initial_list_capacity);
    list->capacity = initial_list_capacity;
  }
  list->count = 0;
}

void list_append(gen_select_list *list, int socket) {
  if (list->count == list->capacity) {
    uint32_t grown = list->capacity ? list->capacity * 2 : initial_list_capacity;
    list->sockets = gen_resize_array(list->sockets, grown);
    list->capacity = grown;
  }
  list->sockets[list->count++] = socket;
}

void list_free(gen_select_list *list) {
  gen_free_fn(list->sockets);
  *list = gen_select_list{0, 0, nullptr};
}

// Moves every entry to the free list.
void table_empty(gen_select_table *table) {
  for (uint32_t b = 0; b < table->bucket_count; ++b) {
    gen_select_entry *e = table->buckets[b];
    while (e) {
      gen_select_entry *next = e->next;
      e->next = table->free_list;
      table->free_list = e;
      e = next;
    }
    table->buckets[b] = nullptr;
  }
  table->entry_count = 0;
}

void chain_append(gen_select_table *table, gen_select_entry *entry) {
  gen_select_entry **link =
      &table->buckets[gen_select_hash(static_cast<uint32_t>(entry->socket)) & (table->bucket_count - 1)];
  while (*link)
    link = &(*link)->next;
  entry->next = nullptr;
  *link = entry;
}

void table_grow(gen_select_table *table) {
  uint32_t old_count = table->bucket_count;
  gen_select_entry **old = table->buckets;
  table->bucket_count = old_count ? old_count * 2 : initial_bucket_count;
  table->buckets = gen_new_array<gen_select_entry *>(table->bucket_count);
  for (uint32_t b = 0; b < old_count; ++b) {
    gen_select_entry *e = old[b];
    while (e) {
      gen_select_entry *next = e->next;
      chain_append(table, e);
      e = next;
    }
  }
  gen_free_fn(old);
}

void table_add(gen_select_table *table, int socket, unsigned bits) {
  if (table->entry_count == table->bucket_count)
    table_grow(table);
  gen_select_entry **link =
      &table->buckets[gen_select_hash(static_cast<uint32_t>(socket)) & (table->bucket_count - 1)];
  while (*link && (*link)->socket != socket)
    link = &(*link)->next;
  if (!*link) {
    gen_select_entry *entry = table->free_list;
    if (entry)
      table->free_list = entry->next;
    else
      entry = gen_new_array<gen_select_entry>(1);
    *entry = gen_select_entry{socket, 0, nullptr};
    *link = entry;
    ++table->entry_count;
  }
  (*link)->bits |= bits;
}

gen_select_table *ensure_table(gen_select_set *set) {
  if (!set->ready)
    set->ready = gen_new_array<gen_select_table>(1);
  return set->ready;
}

const gen_select_entry *table_find(const gen_select_table *table, int socket) {
  if (!table || table->bucket_count == 0)
    return nullptr;
  const gen_select_entry *e =
      table->buckets[gen_select_hash(static_cast<uint32_t>(socket)) & (table->bucket_count - 1)];
  while (e && e->socket != socket)
    e = e->next;
  return e;
}

// The poll events that make a descriptor count as ready for each kind, as select decides.
const short read_events = POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR;
const short write_events = POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR;
const short except_events = POLLPRI;

struct KindList {
  gen_select_list *list;
  short wanted;
  short ready;
  unsigned bit;
};

}  // namespace

uint32_t gen_select_hash(uint32_t key) {
  key += ~(key << 15);
  key ^= key >> 10;
  key += key << 3;
  key ^= key >> 6;
  key += ~(key << 11);
  key ^= key >> 16;
  return key;
}

void gen_select_reset(gen_select_set *set) {
  set->socket_count = 0;
  list_reset(&set->read);
  list_reset(&set->write);
  list_reset(&set->except);
  table_empty(ensure_table(set));
}

void gen_select_add(int socket, gen_select_set *set, unsigned mask) {
  if (socket + 1 > set->socket_count)
    set->socket_count = socket + 1;
  if (mask & GEN_SELECT_READ)
    list_append(&set->read, socket);
  if (mask & GEN_SELECT_WRITE)
    list_append(&set->write, socket);
  if (mask & GEN_SELECT_EXCEPT)
    list_append(&set->except, socket);
}

int gen_select_wait(gen_select_set *set, const struct timeval *timeout) {
  KindList kinds[3] = {{&set->read, POLLIN, read_events, GEN_SELECT_READ},
                       {&set->write, POLLOUT, write_events, GEN_SELECT_WRITE},
                       {&set->except, POLLPRI, except_events, GEN_SELECT_EXCEPT}};
  size_t total = 0;
  for (const KindList &k : kinds)
    total += k.list->count;
  gen_select_table *table = ensure_table(set);

  if (total == 0) {
    table_empty(table);
    if (!timeout)
      platform_sleep_forever();
    uint64_t ms = static_cast<uint64_t>(timeout->tv_sec < 0 ? 0 : timeout->tv_sec) * 1000u +
                  static_cast<uint64_t>(timeout->tv_usec < 0 ? 0 : timeout->tv_usec) / 1000u;
    platform_sleep_ms(ms);
    return 0;
  }

  // One poll entry per listed descriptor: the entry index maps back to its list.
  if (set->poll_capacity < total) {
    gen_free_fn(set->polls);
    set->polls = gen_new_array<struct pollfd>(total);
    set->poll_capacity = total;
  }
  size_t n = 0;
  for (const KindList &k : kinds)
    for (uint32_t i = 0; i < k.list->count; ++i)
      set->polls[n++] = pollfd{k.list->sockets[i], k.wanted, 0};

  struct timespec limit;
  struct timespec *limit_ptr = nullptr;
  if (timeout) {
    if (timeout->tv_sec < 0 || timeout->tv_usec < 0) {
      table_empty(table);
      errno = EINVAL;
      return -1;
    }
    limit.tv_sec = timeout->tv_sec + timeout->tv_usec / 1000000;
    limit.tv_nsec = (timeout->tv_usec % 1000000) * 1000;
    limit_ptr = &limit;
  }
  int polled = ppoll(set->polls, n, limit_ptr, nullptr);
  table_empty(table);
  if (polled < 1)
    return polled;

  n = 0;
  for (const KindList &k : kinds) {
    for (uint32_t i = 0; i < k.list->count; ++i, ++n) {
      const struct pollfd &p = set->polls[n];
      if (p.revents & POLLNVAL) {
        // select refuses a set that holds a descriptor which is not open.
        table_empty(table);
        errno = EBADF;
        return -1;
      }
      if (p.revents & k.ready)
        table_add(table, p.fd, k.bit);
    }
  }
  int ready = 0;
  for (uint32_t b = 0; b < table->bucket_count; ++b)
    for (const gen_select_entry *e = table->buckets[b]; e; e = e->next)
      ready += __builtin_popcount(e->bits);
  return ready;
}

unsigned gen_select_isset(int socket, const gen_select_set *set, unsigned mask) {
  const gen_select_entry *e = table_find(set->ready, socket);
  return e ? e->bits & mask : 0;
}

void gen_select_free(gen_select_set *set) {
  list_free(&set->read);
  list_free(&set->write);
  list_free(&set->except);
  if (set->ready) {
    table_empty(set->ready);
    gen_select_entry *e = set->ready->free_list;
    while (e) {
      gen_select_entry *next = e->next;
      gen_free_fn(e);
      e = next;
    }
    gen_free_fn(set->ready->buckets);
    gen_free_fn(set->ready);
    set->ready = nullptr;
  }
  gen_free_fn(set->polls);
  set->polls = nullptr;
  set->poll_capacity = 0;
  set->socket_count = 0;
}
