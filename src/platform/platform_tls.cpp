#include "platform/platform_tls.h"

#include <pthread.h>

#include <type_traits>

static_assert(std::is_integral<pthread_key_t>::value && sizeof(pthread_key_t) <= sizeof(platform_tls_slot),
              "a pthread key must fit a slot number");

int platform_tls_alloc(platform_tls_slot *slot) {
  pthread_key_t key;
  if (pthread_key_create(&key, nullptr) != 0)
    return -1;
  *slot = static_cast<platform_tls_slot>(key);
  return 0;
}

void platform_tls_free(platform_tls_slot slot) { pthread_key_delete(static_cast<pthread_key_t>(slot)); }

void *platform_tls_get(platform_tls_slot slot) {
  return pthread_getspecific(static_cast<pthread_key_t>(slot));
}

int platform_tls_set(platform_tls_slot slot, void *value) {
  return pthread_setspecific(static_cast<pthread_key_t>(slot), value) == 0 ? 0 : -1;
}
