/* Binary interface between the trace-logging client and its host (pointer-sized fields). */
#ifndef ZEBLOG_ABI_H
#define ZEBLOG_ABI_H
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZEBLogThreadBuffer ZEBLogThreadBuffer;

#ifdef __cplusplus
}
#endif
#endif
