/* The host boundary of an in-process STP transport pair: the types through which the two ends
 * (the service library and the debugger that loaded it, or two transports of one module) reach
 * into each other's write buffer. Shared, as a C header, by the library and every host.
 *
 * A writer appends packets to its buffer's data at start + used and then calls the reader's read
 * function with the reader's transport id; the reader copies `used` bytes from data + start into
 * its own read buffer, sets the writer's `used` and `start` to 0 and processes what it took. The
 * pointers stay owned by the side that handed them out and are valid while its transport lives;
 * a null read function means the reader pulls the bytes when it next reads. Sizes are bytes. */
#ifndef STP_INPROC_H
#define STP_INPROC_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Reads what the peer has written, for the transport registered under transport_id. */
typedef void (*STPPeerReadFn)(intptr_t transport_id);
/* The host's pump, called by the library when it has output pending. */
typedef void (*STPHostDriveFn)(intptr_t host_id);

/* One buffer of a transport: bytes [start, start + used) of data are unconsumed. */
typedef struct STPPairBuffer {
  uint32_t start;
  uint32_t used;
  uint32_t initialSize; /* capacity given at construction */
  uint32_t capacity;
  uint8_t *data; /* zero-filled at allocation; owned by its transport */
} STPPairBuffer;

/* The six words one end gives the other, in this order. */
typedef struct LoopbackPairWords {
  uint32_t *start;
  uint32_t *used;
  uint32_t *capacity;
  uint8_t **data;
  STPPeerReadFn read;
  intptr_t transport_id;
} LoopbackPairWords;

#ifdef __cplusplus
}
#endif

#endif /* STP_INPROC_H */
