// Host names of this machine.
//
// Results are cached texts that the caller must not free.
#pragma once

// Fully qualified host name (cached when use_cache is set and one exists) and the plain name.
const char *gen_hostname(bool use_cache);
const char *gen_gethostname_raw(void);
