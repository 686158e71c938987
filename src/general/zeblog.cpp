// Placeholder until the trace-logging client lands: events are dropped.
#include "general/zeblog.h"

ZEBLogStream ZEBLog_StackStream = {const_cast<char *>("Stack"), 0};

ZEBLogThreadBuffer *ZEBLog_ThreadBuffer(void) { return nullptr; }
int ZEBLogC_Message(const char *, const char *) { return 0; }
void ZEBLogC_StackPush(ZEBLogStream *stream, const char *) { ++stream->depth; }
void ZEBLogC_StackPop(ZEBLogStream *stream) {
  if (stream->depth > 0)
    --stream->depth;
}
