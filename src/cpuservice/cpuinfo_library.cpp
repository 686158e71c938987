#include "cpuservice/cpuinfo_library.h"

#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_shlib.h"
#include "general/gen_string.h"

namespace {

// What a path looked like when a load from it failed; a later load with the same state fails
// without opening the file again.
struct FileState {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime = {0, 0};

  bool operator==(const FileState &o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
           mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

FileState file_state(const char *path) {
  FileState s;
  struct stat st;
  if (stat(path, &st) == 0) {
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
  }
  return s;
}

cpuinfo_entry cpuinfolst;
bool constructed;
// The query of a library below version 6, called through query_adapter.
cpuinfo_query1_fn keptQuery;
// The last failed load: its path, the name and program directory it was built from (all owned)
// and the file's state then. A repeated load from them does not build the path again.
char *failedPath;
char *failedName;
char *failedDir;
FileState failedState;
// The program's directory was unknown at a load (reported once).
bool noDirectoryReported;
// Codes whose refusal of an asserted query was reported.
uint32_t reportedRefusals;

void preset_entry(void) {
  memset(&cpuinfolst, 0, sizeof cpuinfolst);
  cpuinfolst.version = CPUINFO_VERSION;
  cpuinfolst.size = CPUINFO_ENTRY_SIZE;
  cpuinfolst.set_simulator_code = default_set_simulator_code;
  cpuinfolst.address_mask = ~0ull;
}

// Frees what the entry owns and closes its library; the entry is preset again.
void clear_entry(void) {
  if (cpuinfolst.handle)
    zeb_close_shared_library(cpuinfolst.handle);
  gen_free_fn(const_cast<char *>(cpuinfolst.path));
  gen_free_fn(const_cast<char *>(cpuinfolst.name));
  keptQuery = nullptr;
  preset_entry();
}

bool query_adapter(int code, ...) {
  va_list args;
  va_start(args, code);
  intptr_t value = va_arg(args, intptr_t);
  va_end(args);
  return keptQuery && keptQuery(code, value);
}

// query(code, &out) for an "out" code; false leaves *out untouched.
bool query_out(int code, int *out) {
  return cpuinfo_query(&cpuinfolst, code, reinterpret_cast<intptr_t>(out));
}

const char *file_name_of(const cpuinfo_entry &e) { return e.path ? gen_basename(e.path) : "(null)"; }

bool length_in_range(int64_t n) { return n >= 1 && n <= CPUINFO_MAX_LENGTH; }

// The lengths and mask that libraries below version 5 answer through queries.
bool adapt_lengths(void) {
  int maxLen = 0, fetchLen = 0, bits = 0;
  if (!query_out(cpuinfo_get_max_dis_length, &maxLen))
    return false;
  bool fetchKnown = query_out(cpuinfo_get_fetch_max_len, &fetchLen);
  cpuinfolst.fetch_max_len = fetchKnown && fetchLen >= maxLen ? fetchLen : maxLen;
  if (!query_out(cpuinfo_get_address_bits, &bits))
    bits = 0;
  cpuinfolst.address_mask = ~static_cast<uint64_t>(static_cast<int64_t>(bits));
  return true;
}

// Versions 4-6 get adapters, 7 and above are taken as they are; false when the library is refused
// (reported, apart from a failed length query).
bool adapt_version(const char *name) {
  int64_t version = cpuinfolst.version;
  int64_t incompatibilities = version < CPUINFO_VERSION ? CPUINFO_VERSION - version : 0;
  if (version < 7 && strcmp(name, "sh") != 0)
    --incompatibilities;
  if (version < 6) {
    if (cpuinfolst.query) {
      // The slot holds the library's one-argument query under the variadic type.
      keptQuery = reinterpret_cast<cpuinfo_query1_fn>(reinterpret_cast<void (*)(void)>(cpuinfolst.query));
      cpuinfolst.query = query_adapter;
    }
    --incompatibilities;
  }
  if (version < 5) {
    if (!adapt_lengths())
      return false;
    --incompatibilities;
  }
  if (version < 3)
    --incompatibilities;
  // Below 2 the old disassemble entry point would need an adapter too; such a library is always
  // refused below, so it never runs.
  if (version < 2)
    --incompatibilities;
  if (incompatibilities != 0) {
    gen_error("\"%s\" has version %d, which is no longer supported", file_name_of(cpuinfolst),
              static_cast<int>(version));
    return false;
  }
  if (!length_in_range(cpuinfolst.fetch_max_len)) {
    gen_error("\"%s\" fetches %lld bytes per instruction, not 1 to %d", file_name_of(cpuinfolst),
              static_cast<long long>(cpuinfolst.fetch_max_len), CPUINFO_MAX_LENGTH);
    return false;
  }
  return true;
}

// Binds the library's interface into the entry; false when it offers none.
bool bind_interface(void) {
  void *handle = cpuinfolst.handle;
  auto init =
      reinterpret_cast<cpuinfo_initialize_fn>(zeb_get_shared_library_func_ptr(handle, "initialize_cpuinfo"));
  if (init)
    return init(&cpuinfolst);
  cpuinfolst.version = 1;
  cpuinfolst.size = CPUINFO_ENTRY_SIZE;
  cpuinfolst.query = reinterpret_cast<cpuinfo_query_fn>(zeb_get_shared_library_func_ptr(handle, "query"));
  cpuinfolst.disassemble =
      reinterpret_cast<cpuinfo_disassemble_fn>(zeb_get_shared_library_func_ptr(handle, "disassemble"));
  cpuinfolst.get_relocation_str = reinterpret_cast<cpuinfo_relocation_str_fn>(
      zeb_get_shared_library_func_ptr(handle, "get_relocation_str"));
  return cpuinfolst.disassemble != nullptr;
}

// Opens and accepts the library at the entry's path; false leaves a library to be closed.
bool load_into_entry(const char *name) {
  cpuinfolst.handle = zeb_open_shared_library(cpuinfolst.path);
  if (!cpuinfolst.handle) {
    gen_error("Error loading CpuInfo library \"%s\": %s\n", cpuinfolst.path, zeb_shared_library_error());
    return false;
  }
  cpuinfolst.progname = gen_progname();
  return bind_interface() && adapt_version(name) && cpuinfolst.query;
}

void remember_failure(const char *path, const char *name, const char *dir, const FileState &state) {
  failedPath = gen_strdup_free(failedPath, path);
  failedName = gen_strdup_free(failedName, name);
  failedDir = gen_strdup_free(failedDir, dir);
  failedState = state;
}

void forget_failure() {
  gen_free_fn(failedPath);
  gen_free_fn(failedName);
  gen_free_fn(failedDir);
  failedPath = failedName = failedDir = nullptr;
  failedState = FileState();
}

bool is_failed_source(const char *name, const char *dir) {
  return failedPath && strcmp(failedName, name) == 0 && strcmp(failedDir, dir) == 0;
}

// The refusal of an asserted query, reported once per code.
void refused(cpuinfo_entry *entry, int code, const char *text) {
  uint32_t bit = 1u << (code & 31);
  if (reportedRefusals & bit)
    return;
  reportedRefusals |= bit;
  gen_error("\"%s\" refused %s", entry ? file_name_of(*entry) : "(no CpuInfo library)", text);
}

int asserted_get(cpuinfo_entry *entry, int code, const char *text) {
  int value = 0;
  if (!cpuinfo_query(entry, code, reinterpret_cast<intptr_t>(&value))) {
    refused(entry, code, text);
    return 0;
  }
  return value;
}

void asserted_set(cpuinfo_entry *entry, int code, intptr_t value, const char *text) {
  if (!cpuinfo_query(entry, code, value))
    refused(entry, code, text);
}

}  // namespace

cpuinfo_entry *load_cpuinfo_library(const char *name) {
  if (!name)
    return nullptr;
  if (!constructed) {
    preset_entry();
    constructed = true;
  }
  if (cpuinfolst.name) {
    if (strcmp(cpuinfolst.name, name) == 0)
      return &cpuinfolst;
    gen_error("CpuInfo library \"cpu_%s.so\" not loaded: \"%s\" is loaded already", name,
              file_name_of(cpuinfolst));
    return nullptr;
  }
  const char *dir = gen_getprogdir();
  if (!dir) {
    if (!noDirectoryReported)
      gen_error("Error loading CpuInfo library \"cpu_%s.so\": the program's directory is unknown\n", name);
    noDirectoryReported = true;
    return nullptr;
  }
  // The state before the open, so that a file that appears meanwhile is not taken for the failed one.
  // A retry of the failed load allocates nothing until the file has changed.
  char *path = nullptr;
  FileState state;
  if (is_failed_source(name, dir)) {
    state = file_state(failedPath);
    if (state == failedState)
      return nullptr;
    path = gen_strdup(failedPath);
  } else {
    char *file = gen_strcat3("cpu_", name, ".so");
    path = gen_path_join(dir, file);
    gen_free_fn(file);
    state = file_state(path);
    if (failedPath && strcmp(failedPath, path) == 0 && state == failedState) {
      gen_free_fn(path);
      return nullptr;
    }
  }
  clear_entry();
  cpuinfolst.path = path;
  if (!load_into_entry(name)) {
    remember_failure(path, name, dir, state);
    clear_entry();  // a refused library goes
    return nullptr;
  }
  forget_failure();
  cpuinfolst.name = gen_strdup(name);
  return &cpuinfolst;
}

bool cpuinfo_query(cpuinfo_entry *entry, int code, intptr_t value) {
  return entry && entry->query && entry->query(code, value);
}

const char *cpuinfo_relocation_str(cpuinfo_entry *entry, uint32_t address) {
  if (!entry || !entry->get_relocation_str)
    return nullptr;
  return entry->get_relocation_str(
      static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(address))));
}

int get_last_error(cpuinfo_entry *entry) {
  return asserted_get(entry, cpuinfo_get_last_error, "query(cpuinfo_get_last_error, &ret)");
}

int get_min_dis_length(cpuinfo_entry *entry) {
  return asserted_get(entry, cpuinfo_get_min_dis_length, "query(cpuinfo_get_min_dis_length, &ret)");
}

int get_max_dis_length(cpuinfo_entry *entry) {
  return asserted_get(entry, cpuinfo_get_max_dis_length, "query(cpuinfo_get_max_dis_length, &ret)");
}

void set_talvo_cpu_id(cpuinfo_entry *entry, int id) {
  asserted_set(entry, cpuinfo_set_talvo_cpu_id, id, "query(cpuinfo_set_talvo_cpu_id, id)");
}

void set_elf_flags(cpuinfo_entry *entry, uint32_t flags) {
  bool ok = entry && entry->query &&
            entry->query(cpuinfo_set_elf_flags, static_cast<intptr_t>(0), static_cast<intptr_t>(flags));
  if (!ok)
    refused(entry, cpuinfo_set_elf_flags, "query(cpuinfo_set_elf_flags, 0, flags)");
}

void set_talvo_coproc_id(cpuinfo_entry *entry, int id) {
  asserted_set(entry, cpuinfo_set_talvo_coproc_id, id, "query(cpuinfo_set_talvo_coproc_id, id)");
}

int default_set_simulator_code(intptr_t /*code*/) {
  gen_error("Cannot set simulator code using an old CpuInfo library");
  return -1;
}

void cpuinfo_reset_for_tests(void) {
  clear_entry();
  forget_failure();
  reportedRefusals = 0;
  noDirectoryReported = false;
  constructed = false;
}
