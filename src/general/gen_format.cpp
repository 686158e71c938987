// Placeholder engine over the C library until the real engine lands.
#include "general/gen_format.h"

#include <stdio.h>

int gen_vformat(void *context, gen_sink_fn sink, const char *format, va_list args) {
  char buffer[8192];
  int n = vsnprintf(buffer, sizeof buffer, format, args);
  if (sink)
    for (int i = 0; i < n && i < (int)sizeof buffer - 1; ++i)
      sink(buffer[i], context);
  return n;
}

int gen_vsnprintf(char *buffer, size_t size, const char *format, va_list args) {
  return vsnprintf(buffer, size, format, args);
}

int gen_sprintf(char *buffer, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = vsprintf(buffer, format, args);
  va_end(args);
  return n;
}
