// Queries about the machine and the operating system.
//
// Texts returned are cached and must not be freed.
#pragma once
#include <stdint.h>
#include <time.h>

// The operating system's name and release ("Linux 6.1.0" style), cached; variant 0 or 1, else null.
const char *gen_os_name(int variant);
// Windows version tests: this host is no old Windows and counts as a later platform.
bool gen_is_win98(void);
bool gen_is_winxp_or_later(void);
bool gen_is_vista_or_later(void);
bool gen_is_win8_or_later(void);
// Bytes available to the caller on the volume of path, 0 when it cannot be told.
uint64_t gen_disk_free(const char *path);
uint64_t gen_physical_memory(void);
int gen_processor_count(void);
// The file system holding path is of type "mvfs".
bool gen_is_mvfs_volume(const char *path);
// Seconds since 1970, also stored through out when it is not null.
int64_t gen_time(time_t *out);
intptr_t gen_identity(intptr_t value);
// Memory priority of the process: nothing to set on this host.
void gen_normalize_memory_priority(void);
