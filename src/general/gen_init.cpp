#include "general/gen_init.h"

#include <errno.h>
#include <limits.h>
#include <mntent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_file.h"
#include "general/gen_fileops.h"
#include "general/gen_installdir.h"
#include "general/gen_msg.h"
#include "general/gen_owned.h"
#include "general/gen_path.h"
#include "general/gen_rootlist.h"
#include "general/gen_string.h"
#include "general/gen_switch.h"
#include "general/gen_tempname.h"
#include "general/gen_text.h"
#include "general/gen_viewpath.h"
#include "general/zeblog.h"

unsigned char gen_log_started = 0;

void (*gen_init_viewpathing_hook)(int mode) = gen_viewpathing;
void (*gen_init_file_hook)(const char *program_path, int file_flag) = gen_file_init_hook;
void (*gen_destruct_zeb_hook)(void) = gen_destruct_zeb;
void (*gen_destruct_vp_cleanup_hook)(void) = gen_vp_cleanup;

namespace {

unsigned char switches_processed = 0;
unsigned char destructed = 0;

const char kTraceCategory[] = "indgeninit";
const char kRemoveMarker[] = "-remove_atatfile";

void trace(const char *text) { ZEBLogC_Message(kTraceCategory, text); }

// Argument files are deleted through the file layer: one seen in a lower view-path node stays.
// errno is kept for the message that may follow.
void remove_file(const char *path) {
  int saved = errno;
  gen_remove_file(path);
  errno = saved;
}

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_leading_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

}  // namespace

char *gen_executable_path(void) {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0)
    return nullptr;
  buffer[n] = 0;
  return gen_strdup(buffer);
}

// ---- Start-up and shut-down ----

void gen_init_common(int is_program, int *argc, char **argv, int file_flag, int viewpath_mode) {
  (void)is_program;
  gen_normalize_memory_priority();
  // Sockets need no library start-up here, and files are always untranslated.
  const char *first = argv && argc && *argc >= 1 ? argv[0] : nullptr;
  char *path = first && gen_path_is_absolute(first) ? gen_strdup(first) : gen_executable_path();
  if (!path)
    path = gen_strdup(first);
  gen_set_program_path(path);
  if (!switches_processed) {
    int counted = 0;
    if (!argc) {
      while (argv && argv[counted])
        ++counted;
      argc = &counted;
    }
    ZSwitch_ProcessArgs(argc, argv);
    switches_processed = 1;
  }
  if (!gen_log_started)
    gen_log_start();
  gen_log_started = 1;
  if (gen_init_viewpathing_hook)
    gen_init_viewpathing_hook(viewpath_mode);
  if (gen_init_file_hook)
    gen_init_file_hook(path, file_flag);
  gen_free_fn(path);
}

void gen_init(int *argc, char **argv, int file_flag, int viewpath_mode) {
  gen_init_common(1, argc, argv, file_flag, viewpath_mode);
}

void gen_init_service(const char *program_path, int file_flag, int viewpath_mode) {
  char *vector[2] = {const_cast<char *>(program_path), nullptr};
  int count = 1;
  gen_init_common(0, &count, vector, file_flag, viewpath_mode);
}

void gen_destruct(void) {
  trace("gen_destruct: entered");
  if (destructed) {
    trace("gen_destruct: returning early");
    return;
  }
  destructed = 1;
  trace("gen_destruct: calling gen_destruct_zeb");
  if (gen_destruct_zeb_hook)
    gen_destruct_zeb_hook();
  trace("gen_destruct: returned from gen_destruct_zeb");
  gen_rootlist_clear();
  gen_installdir_shutdown();
  if (gen_destruct_vp_cleanup_hook)
    gen_destruct_vp_cleanup_hook();
  trace("gen_destruct: returning");
}

void gen_init_test_reset(void) {
  switches_processed = 0;
  destructed = 0;
  gen_log_started = 0;
}

// ---- Argument files ----

char **gen_read_atat_file(const char *file, char **argv, int *index, int *argc) {
  char *text = nullptr;
  size_t length = 0;
  if (!file || gen_read_file_ex(file, &text, &length) != 0)
    return nullptr;
  bool remove = false;
  char **lines = nullptr;
  int line_count = 0;
  for (size_t i = 0; i < length;) {
    size_t start = i;
    while (i < length && !is_line_end(text[i]))
      ++i;
    size_t end = i;
    if (i < length)
      ++i;  // every CR and every LF ends a line
    while (start < end && is_leading_blank(text[start]))
      ++start;
    if (start == end)
      continue;
    // The line is kept up to its first NUL: compare that same text with the marker.
    size_t n = strnlen(text + start, end - start);
    if (n == strlen(kRemoveMarker) && memcmp(text + start, kRemoveMarker, n) == 0) {
      remove = true;
      continue;
    }
    gen_strarray_append_n(&lines, &line_count, text + start, n);
  }
  gen_free_fn(text);

  char **result = gen_new_array<char *>(static_cast<size_t>(*argc) + static_cast<size_t>(line_count) + 1);
  int k = 0;
  auto keep = [&](char *arg) {
    if (arg && strcmp(arg, kRemoveMarker) == 0)
      remove = true;
    else
      result[k++] = arg;
  };
  for (int i = 0; i < *index; ++i)
    keep(argv[i]);
  for (int i = 0; i < line_count; ++i)
    result[k++] = lines[i];
  int last_inserted = k - 1;
  for (int i = *index + 1; i < *argc; ++i)
    keep(argv[i]);
  result[k] = nullptr;
  gen_free_fn(lines);
  if (remove)
    remove_file(file);
  *argc = k;
  *index = last_inserted;
  return result;
}

char **gen_expand_atat_args(char **argv, int argc, int *new_argc) {
  char **vector = argv;
  int count = argc;
  for (int i = 1; i < count; ++i) {
    if (!vector[i] || strncmp(vector[i], "@@", 2) != 0)
      continue;
    int index = i;
    char **expanded = gen_read_atat_file(vector[i] + 2, vector, &index, &count);
    if (!expanded)
      continue;
    if (vector != argv)
      gen_free_fn(vector);
    vector = expanded;
    i = index;
  }
  if (new_argc)
    *new_argc = count;
  return vector;
}

const char *gen_write_atat_file(char **list, size_t limit) {
  size_t total = 0;
  for (char **p = list; *p; ++p)
    total += strlen(*p) + 1;
  // An empty list has nothing to write and no second slot for the terminator of "@@" + name.
  if (total < limit || !list[0])
    return nullptr;
  GenText path;
  GenFd fd(gen_create_temp_file_in(nullptr, "tmp", path.out()));
  if (!fd.valid()) {
    gen_fatal(1, "Can't even make a name for @@file\n");
    return nullptr;
  }
  FILE *stream = fdopen(fd.get(), "w");
  if (!stream) {
    fd.reset();
    remove_file(path.get());
    gen_fatal(1, "Can't open %s for writing\n", path.get());
    return nullptr;
  }
  fd.release();  // the stream owns it now
  bool written = fprintf(stream, "%s\n", kRemoveMarker) > 0;
  for (char **p = list; *p && written; ++p)
    written = fprintf(stream, "%s\n", *p) >= 0;
  if (fclose(stream) != 0)
    written = false;
  if (!written) {
    remove_file(path.get());
    gen_perror_exit(1, "Error writing to '%s'", path.get());
    return nullptr;
  }
  for (char **p = list; *p; ++p) {
    gen_free_fn(*p);
    *p = nullptr;
  }
  list[0] = gen_strcat2("@@", path.get());
  list[1] = nullptr;
  return list[0];
}

// ---- Queries ----

const char *gen_os_name(int variant) {
  static char *cached[2];
  if (variant != 0 && variant != 1)
    return nullptr;
  if (!cached[variant]) {
    struct utsname names;
    if (uname(&names) == 0)
      cached[variant] = gen_strcat3(names.sysname, " ", names.release);
    else
      cached[variant] = gen_strdup("Linux");
  }
  return cached[variant];
}

bool gen_is_win98(void) { return false; }
bool gen_is_winxp_or_later(void) { return true; }
bool gen_is_vista_or_later(void) { return true; }
bool gen_is_win8_or_later(void) { return true; }

uint64_t gen_disk_free(const char *path) {
  struct statvfs volume;
  if (!path || statvfs(path, &volume) != 0)
    return 0;
  return static_cast<uint64_t>(volume.f_bavail) * volume.f_frsize;
}

uint64_t gen_physical_memory(void) {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  return pages > 0 && size > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(size) : 0;
}

int gen_processor_count(void) {
  long n = sysconf(_SC_NPROCESSORS_CONF);
  return n > 0 ? static_cast<int>(n) : 1;
}

bool gen_is_mvfs_volume(const char *path) {
  if (!path)
    return false;
  char *full = gen_fullpath(path);
  FILE *mounts = setmntent("/proc/self/mounts", "r");
  bool mvfs = false;
  size_t best = 0;
  if (mounts) {
    while (struct mntent *entry = getmntent(mounts)) {
      size_t n = strlen(entry->mnt_dir);
      bool holds = strncmp(full, entry->mnt_dir, n) == 0 &&
                   (full[n] == '/' || full[n] == 0 || (n > 0 && entry->mnt_dir[n - 1] == '/'));
      if (holds && n >= best) {
        best = n;
        mvfs = strcmp(entry->mnt_type, "mvfs") == 0;
      }
    }
    endmntent(mounts);
  }
  gen_free_fn(full);
  return mvfs;
}

int32_t gen_file_size(const char *path) {
  gen_stat_rec status;
  if (!path || gen_vp_stat(path, &status) != 0)
    return -1;
  // A size beyond 31 bits saturates rather than reading as failure.
  return status.size64 > INT32_MAX ? INT32_MAX : static_cast<int32_t>(status.size64);
}

int64_t gen_time(time_t *out) {
  time_t now = time(nullptr);
  if (out)
    *out = now;
  return static_cast<int64_t>(now);
}

intptr_t gen_identity(intptr_t value) { return value; }

void gen_normalize_memory_priority(void) {}
