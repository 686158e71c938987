// The "CPUService" group of a debugger whose field names and ids are not the service's: the
// catalogue's names with three more, so field numbers differ from the service's and not by one
// constant, and ids counted from 100, so they are not the service's row numbers.
#pragma once
#include "host/debug_host.h"

// `lacking`: a call the host does not list (null: none).
debughost::HostGroup skewedHostGroup(const char *lacking = nullptr);
