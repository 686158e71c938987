// Trace-logging client: events written into the hosting debugger's per-thread buffers.
#pragma once
#include <stdarg.h>
#include <stdint.h>

#include "general/zeblog_abi.h"

struct ZEBLogStream {
  char *name;
  int32_t depth;
};

extern ZEBLogStream ZEBLog_StackStream;

ZEBLogThreadBuffer *ZEBLog_ThreadBuffer(void);
int ZEBLogC_Message(const char *category, const char *text);
void ZEBLogC_StackPush(ZEBLogStream *stream, const char *label);
void ZEBLogC_StackPop(ZEBLogStream *stream);
