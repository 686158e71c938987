// `armsvc backtrace SNAPSHOT [--check]`: walks a recorded stop through the hosted service
// (SetCntx, then NextFrame until the end of the stack) with the stop as the debugger's target,
// one line per frame; --check also compares the walk with the recording debugger's frames.
#pragma once
#include <stdio.h>

#include "armsvc_session.h"
#include "host/arm_snapshot.h"

namespace armsvc {

// 0 when the walk reached the end of the stack (and, with check, agrees with the reference);
// 1 otherwise.
int backtraceSnapshot(Session &session, const ArmSnapshot &snap, bool check, FILE *out);

}  // namespace armsvc
