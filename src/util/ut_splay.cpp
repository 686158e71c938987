#include "util/ut_splay.h"

// The two set instances the system uses.
template class ut_splay_set<int32_t>;
template class ut_splay_set<uint32_t>;
