// `armsvc classify IMAGE`: the service's reading of every instruction of a code image, with the
// image as the debugger's knowledge of the target (no current context, so every decision is
// static). One line per instruction of the image's code ranges, in order:
//
//   ADDRESS SIZE [call|return|tail-call] [-> 0xDEST]
//
// ADDRESS is 8 hex digits, SIZE InstLenFAdr's answer, the kind the first of FAtTailCall, FAtCall
// and FAtReturn that answers 1 (in that order), DEST FSafeInst's destination when it gives one.
#pragma once
#include <stdio.h>

#include "armsvc_session.h"
#include "host/arm_image.h"

namespace armsvc {

// 0, or 1 with a message on `err` when the service stops answering.
int classifyImage(Session &session, const ArmImage &image, FILE *out, FILE *err);

}  // namespace armsvc
