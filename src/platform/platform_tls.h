// Thread-local slots: one value per thread under a process-wide slot number.
#pragma once
#include <stdint.h>

typedef uint32_t platform_tls_slot;

// Stores a new slot in *slot and returns 0, or returns -1 (no slot left).
int platform_tls_alloc(platform_tls_slot *slot);
void platform_tls_free(platform_tls_slot slot);
// The calling thread's value of the slot; null when none was set.
void *platform_tls_get(platform_tls_slot slot);
// Returns 0, or -1 when the slot is not valid.
int platform_tls_set(platform_tls_slot slot, void *value);
