// Sorting and searching with a caller context. (Character lengths in the locale: general/gen_mb.h.)
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "general/gen_mb.h"

// Comparator (context, a, b): negative, zero or positive. For gen_bsearch: (context, key, element).
typedef int (*gen_compare_fn)(void *context, const void *a, const void *b);
// Exchanges two elements of the given size.
typedef void (*gen_swap_fn)(void *a, void *b, size_t size);

// Exchanges 4-byte words when both addresses and the size are divisible by 4, else single bytes.
void gen_swap_bytes(void *a, void *b, size_t size);

// In-place quicksort with an explicit stack; a null swapper means gen_swap_bytes. No allocation.
void gen_qsort(void *context, void *base, size_t count, size_t size, gen_compare_fn compare,
               gen_swap_fn swap);
// The same sort with ties broken by input position, so equal elements keep their order.
// Allocates an index array only for more than 64 elements.
void gen_qsort_stable(void *context, void *base, size_t count, size_t size, gen_compare_fn compare,
                      gen_swap_fn swap);
// Binary search of a sorted array; null when no element compares equal to the key.
void *gen_bsearch(void *context, const void *key, const void *base, size_t count, size_t size,
                  gen_compare_fn compare);
// Comparator for arrays of string pointers.
int gen_qsort_strcmp(void *context, const void *a, const void *b);
