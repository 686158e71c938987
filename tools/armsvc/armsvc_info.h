// `armsvc info`: what an opened service announces, the implemented requests by FUNC_ id from its
// function table and the capability attributes of its ExchangeAttrs answer, printed to `out`.
#pragma once
#include <stdio.h>

#include "armsvc_session.h"

namespace armsvc {

// The request name of a FUNC_ id; null for ids without one (22, 25, 66, 76-79) and out of range.
const char *cpuFunctionName(int id);
// 0, or 1 with a message on `err` when the service did not answer.
int printInfo(Session &session, FILE *out, FILE *err);

}  // namespace armsvc
