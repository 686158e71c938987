/*
 * Keeps a module's hash table of named on/off records and settles each value from several sources
 * in turn. Registering a record enters it in the table, applies the environment, loads the
 * settings file on first need and claims that record's lines from the pending list. Argument
 * processing then warns about unclaimed lines, applies the switch arguments and ends
 * initialization, after which registering another record is fatal. Settings made by argument or by
 * name also join a forwarded list and the environment, from which loaded libraries and child
 * programs take them.
 */
#include "general/gen_switch.h"

#include <dlfcn.h>
#include <link.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "general/gen_core.h"
#include "general/gen_env.h"
#include "general/gen_msg.h"
#include "general/gen_path.h"
#include "general/gen_string.h"
#include "general/gen_text.h"
#include "general/gen_viewpath.h"

// Puts at least one pointer in this module's section, even if no other source linked into it
// defines a switch.
ZSWITCH_DEFINE(SampleZSwitch, 0);

// The linker's bounds of this module's "zswitch" section; hidden, so every module sees its own.
extern "C" ZSwitch *const __start_zswitch[] __attribute__((weak, visibility("hidden")));
extern "C" ZSwitch *const __stop_zswitch[] __attribute__((weak, visibility("hidden")));

namespace {

// One accepted line of the settings file, waiting for a record of that name. The entry owns its
// name copy; value is already reduced to 0 or 1.
struct PendingSetting {
  char *name;
  unsigned char value;
  PendingSetting *next;
};

zsw_db registry;
PendingSetting *pending_head = nullptr;
PendingSetting *pending_tail = nullptr;
// Kept in recording order, because a receiver applies the arguments from left to right and the
// last one for a name wins.
ZSwitchArg *forwarded_head = nullptr;
ZSwitchArg *forwarded_tail = nullptr;

// The array also serves as an address inside this module, by which the loader is asked which file
// the module came from.
char module_name[4096];
bool module_name_known = false;

// Once-flags. Each is set on entry to its step, so a step that ends early, such as one that finds
// no settings file, is not tried again.
bool statics_registered = false;
bool file_read = false;
bool args_processed = false;
bool callback_done = false;
bool init_complete = false;

const char kEnvPrefix[] = "ZEB_ZSW_";

// ASCII only and independent of the locale: 'A' (65) becomes 97, while bytes outside A to Z pass
// unchanged.
int fold(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Testing only a for the end is enough: if one name is shorter, its terminator differs from the
// other's character and the first test fails.
bool same_name(const char *a, const char *b) {
  for (;; ++a, ++b) {
    if (fold(static_cast<signed char>(*a)) != fold(static_cast<signed char>(*b)))
      return false;
    if (!*a)
      return true;
  }
}

// Changes the live value through the record's real record; how_set only moves with the value.
void apply_value(ZSwitch *zsw, int value, int how) {
  // An unregistered record has no real record yet and stands for itself.
  ZSwitch *real = zsw->real_switch_ptr ? zsw->real_switch_ptr : zsw;
  unsigned char v = value ? 1 : 0;
  // A source that repeats the current value does not claim it: a switch compiled in as 1 and set
  // to "1" in the environment still reports "Compiled In".
  if (real->value == v)
    return;
  real->value = v;
  real->how_set = how;
}

// The ".zsw" file is read in text mode through the view paths: one in a lower node serves too.
FILE *open_switch_file(const char *path) { return gen_vp_fopen(path, "rt"); }

// Copies the name, so the caller keeps its own string. Appending at the tail preserves file order,
// which makes the later of two lines for one name win. Nothing here sets next, so the list's end
// relies on gen_new_array returning cleared memory.
void add_pending(const char *name, size_t length, int value) {
  PendingSetting *entry = gen_new_array<PendingSetting>(1);
  entry->name = gen_strndup(name, length);
  entry->value = value ? 1 : 0;
  if (pending_tail)
    pending_tail->next = entry;
  else
    pending_head = entry;
  pending_tail = entry;
}

void free_pending(PendingSetting *entry) {
  gen_free_fn(entry->name);
  gen_free_fn(entry);
}

// Applies and removes the pending settings of one name, in file order.
void claim_pending(ZSwitch *zsw) {
  PendingSetting *previous = nullptr;
  for (PendingSetting *entry = pending_head; entry;) {
    // Saved first, since a matching entry is freed before the loop moves on.
    PendingSetting *next = entry->next;
    if (same_name(entry->name, zsw->name)) {
      // With the lines "Foo 1" and "Foo 0" both are applied in turn and Foo ends as 0.
      apply_value(zsw, entry->value, ZSW_HOW_ZSW_FILE);
      if (previous)
        previous->next = next;
      else
        pending_head = next;
      // Removing the last entry must move the tail back, or the next append would write through a
      // freed entry.
      if (pending_tail == entry)
        pending_tail = previous;
      free_pending(entry);
    } else {
      previous = entry;
    }
    entry = next;
  }
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
// Printable ASCII without the space. A byte outside that range ends a name, and the line is then
// rejected because no blank follows.
bool is_graph(char c) { return c > ' ' && c < 127; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Accepts a name, blank space, then 0 or 1; empty lines and lines starting with '#' are skipped
// silently. A comment after the value is not accepted: "Foo 1 # note" leaves '#' unread and draws
// the trailing garbage warning. A rejected line adds nothing to the pending list, and reading goes
// on with the next line.
void parse_switch_line(const char *line, int number) {
  const char *p = line;
  while (is_blank(*p))
    ++p;
  if (!*p || *p == '#')
    return;
  const char *name = p;
  while (is_graph(*p))
    ++p;
  size_t name_length = static_cast<size_t>(p - name);
  if (!is_blank(*p)) {
    gen_warning("Invalid switch format on line %d: %s\n", number, line);
    return;
  }
  char *name_copy = gen_strndup(name, name_length);
  while (is_blank(*p))
    ++p;
  // The value: optional sign and decimal digits.
  const char *q = p;
  bool negative = false;
  if (*q == '+' || *q == '-')
    negative = *q++ == '-';
  if (!is_digit(*q)) {
    gen_warning("Invalid switch value format on line %d for switch %s\n", number, name_copy);
    gen_free_fn(name_copy);
    return;
  }
  // Digits stop being added once the magnitude reaches 2^31, so it stays below about 2.2e10 and
  // cannot overflow however long the number is. 9999999999 is then clamped, and the warning shows
  // 2147483647.
  long long magnitude = 0;
  for (; is_digit(*q); ++q)
    if (magnitude < 0x80000000LL)
      magnitude = magnitude * 10 + (*q - '0');
  long long signed_value = negative ? -magnitude : magnitude;
  if (signed_value > 0x7FFFFFFFLL)
    signed_value = 0x7FFFFFFFLL;
  if (signed_value < -0x80000000LL)
    signed_value = -0x80000000LL;
  int value = static_cast<int>(signed_value);
  // The test is on the number, not its spelling, so "01" passes as 1.
  if (value != 0 && value != 1) {
    gen_warning("Invalid switch value %d on line %d for switch %s\n", value, number, name_copy);
    gen_free_fn(name_copy);
    return;
  }
  // Only the digits and blank space may follow the name's blank space; a sign is left over here.
  while (is_digit(*p))
    ++p;
  while (is_blank(*p))
    ++p;
  if (*p) {
    gen_warning("Trailing garbage after switch on line %d for switch %s\n", number, name_copy);
    gen_free_fn(name_copy);
    return;
  }
  add_pending(name_copy, name_length, value);
  gen_free_fn(name_copy);
}

void register_once_statics_for_use() {
  if (!statics_registered)
    ZSwitch_RegisterStatic();
}

// The name, file and line are part of the definition and stay. Clearing registered and
// real_switch_ptr lets the record go through registration again.
void reset_record(ZSwitch *zsw) {
  zsw->value = zsw->default_value;
  zsw->real_switch_ptr = nullptr;
  zsw->used = 0;
  zsw->registered = 0;
  zsw->used_before_init = 0;
  zsw->how_set = ZSW_HOW_COMPILED_IN;
}

// Frees a vector's strings and the vector itself.
void free_vector(char **vector, int count) {
  for (int i = 0; i < count; ++i)
    gen_free_fn(vector[i]);
  gen_free_fn(vector);
}

}  // namespace

// ---- Hashing and the table ----

uint64_t ZSwitch_Hash(const char *name) {
  // Folding case here must match same_name, or two spellings of one name would land in different
  // buckets. "Ab" gives 97 * 37 + 98 = 3687; long names wrap modulo 2^64.
  uint64_t h = 0;
  for (const char *p = name; *p; ++p)
    h = h * 37 + static_cast<uint64_t>(static_cast<int64_t>(fold(static_cast<signed char>(*p))));
  return h;
}

// The full key is compared before the text, which skips most other names sharing the bucket; the
// text comparison then settles equal hashes.
ZSwitch *ZSwitch_Lookup(zsw_db *db, const char *name) {
  if (!name)
    return nullptr;
  uint64_t key = ZSwitch_Hash(name);
  for (zsw_entry *entry = db->buckets[key % ZSW_BUCKETS]; entry; entry = entry->next)
    if (entry->key == key && same_name(entry->zsw->name, name))
      return entry->zsw;
  return nullptr;
}

// Does not look for duplicates, so the caller must look the name up first. The entry refers to the
// record without owning it, and goes to the end of its chain.
void ZSwitch_Insert(zsw_db *db, ZSwitch *zsw) {
  zsw_entry *entry = gen_new_array<zsw_entry>(1);
  entry->key = ZSwitch_Hash(zsw->name);
  entry->zsw = zsw;
  zsw_entry **slot = &db->buckets[entry->key % ZSW_BUCKETS];
  while (*slot)
    slot = &(*slot)->next;
  *slot = entry;
}

// "src\A.h" and "src/a.h" count as one file, so a header reached through differently spelled paths
// is not taken for two definitions.
bool ZSwitch_SameFile(const char *a, const char *b) {
  if (!a)
    a = "";
  if (!b)
    b = "";
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    bool equal = x == y || fold(static_cast<signed char>(x)) == fold(static_cast<signed char>(y)) ||
                 ((x == '/' || x == '\\') && (y == '/' || y == '\\'));
    if (!equal)
      return false;
    if (!x)
      return true;
  }
}

// ---- Registration ----

void ZSwitch_Register(ZSwitch *zsw) {
  // Makes repeated calls cheap and harmless, which ZSwitch_IsOn and ZSwitch_Set need, as they
  // register on every call before initialization ends.
  if (zsw->registered)
    return;
  if (init_complete)
    gen_fatal(1, "Switch %s being registered after initialization is complete.\n", zsw->name);
  zsw->registered = 1;
  ZSwitch *first = ZSwitch_Lookup(&registry, zsw->name);
  if (first) {
    // The same file and line means one header definition compiled into several translation units,
    // which is allowed; a different line or file is a real clash of names.
    if (ZSwitch_SameFile(first->file, zsw->file)) {
      if (first->line != zsw->line)
        gen_fatal(1, "Error: ZSwitch %s is defined on multiple lines of the same file: %s#(%d,%d)\n",
                  zsw->name, first->file, zsw->line, first->line);
    } else {
      gen_fatal(1, "Error: ZSwitch %s is defined in multiple files (%s, %s)\n", zsw->name, zsw->file,
                first->file);
    }
    // The duplicate's own value is not settled; readers follow this pointer to the first record,
    // which already took its settings.
    zsw->real_switch_ptr = first;
    return;
  }
  ZSwitch_Insert(&registry, zsw);
  zsw->real_switch_ptr = zsw;
  char *variable = gen_strcat2(kEnvPrefix, zsw->name);
  const char *setting = getenv(variable);
  gen_free_fn(variable);
  // Only the exact texts "0" and "1" count; a setting such as "yes" is ignored without a warning.
  if (setting && (strcmp(setting, "0") == 0 || strcmp(setting, "1") == 0))
    apply_value(zsw, setting[0] == '1', ZSW_HOW_ENVIRONMENT);
  // Comes after the environment so that the file overrides it. The first registration loads the
  // file, and later ones just claim their lines from the pending list.
  ZSwitch_ReadFile();
  claim_pending(zsw);
}

ZSwitch *const *ZSwitch_FindOwnSection(const char *section, bool want_end) {
  if (!section || strlen(section) > 8 || strcmp(section, "zswitch") != 0)
    return nullptr;
  return want_end ? __stop_zswitch : __start_zswitch;
}

void ZSwitch_RegisterStatic(void) {
  if (statics_registered)
    return;
  statics_registered = true;
  ZSwitch *const *start = ZSwitch_FindOwnSection("zswitch", false);
  ZSwitch *const *end = ZSwitch_FindOwnSection("zswitch", true);
  // The section bounds are weak symbols, so both are null when the module has no such section.
  if (!start || !end)
    return;
  // Table order decides which of several records with one name becomes the live one: the first to
  // be registered.
  for (ZSwitch *const *p = start; p < end; ++p)
    ZSwitch_Register(*p);
}

// ---- The ".zsw" file beside the module ----

const char *ZSwitch_ModuleFileName(void) {
  if (module_name_known)
    return module_name;
  module_name_known = true;
  Dl_info info;
  struct link_map *map = nullptr;
  // Asks the loader for the object that contains module_name, so a shared library finds its own
  // file and not the program's.
  if (!dladdr1(static_cast<void *>(module_name), &info, reinterpret_cast<void **>(&map), RTLD_DL_LINKMAP)) {
    snprintf(module_name, sizeof module_name, "%s", "UNABLE_TO_LOAD_MODULE_FILENAME");
    return module_name;
  }
  if (map && map->l_name && map->l_name[0]) {
    snprintf(module_name, sizeof module_name, "%s", map->l_name);
    return module_name;
  }
  // The main program: the loader has no name for it.
  ssize_t n = readlink("/proc/self/exe", module_name, sizeof module_name - 1);
  if (n <= 0) {
    gen_error("Unable to determine module filename.\n");
    module_name[0] = 0;
    return module_name;
  }
  // readlink writes no terminator. The size passed to it leaves one byte spare, so n is at most
  // 4095 and this store stays inside the array.
  module_name[n] = 0;
  return module_name;
}

void ZSwitch_ReadFile(void) {
  if (file_read)
    return;
  file_read = true;
  const char *module = ZSwitch_ModuleFileName();
  if (!*module)
    return;
  char *path = gen_path_replace_ext(module, ".zsw");
  FILE *stream = open_switch_file(path);
  gen_free_fn(path);
  if (!stream)
    return;
  // gen_getline reuses this buffer from line to line, which is why the parser copies the name it
  // keeps. Line numbers start at 1 and include blank and comment lines.
  char *buffer = nullptr;
  int capacity = 0;
  int number = 0;
  while (char *line = gen_getline(stream, &buffer, &capacity))
    parse_switch_line(line, ++number);
  gen_free_fn(buffer);
  fclose(stream);
}

// ---- Reading and changing ----

int ZSwitch_IsOn(ZSwitch *zsw) {
  // An early read sees the default, the environment and the file, but not the arguments, which are
  // not processed yet. The mark left on the live record lets a later ZSwitch_Set warn that code
  // already acted on the old value.
  if (!init_complete) {
    register_once_statics_for_use();
    ZSwitch_Register(zsw);
    zsw->real_switch_ptr->used_before_init = 1;
    return zsw->real_switch_ptr->value;
  }
  if (!zsw->registered) {
    gen_error("Unregistered switch %s is being used after switch initialization is complete.\n", zsw->name);
    return 1;
  }
  ZSwitch *real = zsw->real_switch_ptr;
  // Set on the live record, so a read through one duplicate makes changes through another one warn
  // too.
  real->used = 1;
  return real->value;
}

void ZSwitch_Set(ZSwitch *zsw, int value) {
  if (!init_complete) {
    register_once_statics_for_use();
    ZSwitch_Register(zsw);
  } else if (!zsw->registered) {
    gen_error("Unregistered switch %s is being modified after switch initialization is complete.\n",
              zsw->name);
    return;
  }
  ZSwitch *real = zsw->real_switch_ptr;
  // Both warnings are advisory; the value still changes below.
  if (real->used_before_init)
    gen_warning("Attempting to modify switch %s that was used before being initialized.\n", zsw->name);
  if (real->used)
    gen_warning("Changing switch %s which has been used in the past.\n", zsw->name);
  apply_value(real, value, ZSW_HOW_RUNTIME);
}

bool ZSwitch_SetByName(const char *name, int value, bool quiet) {
  if (!init_complete) {
    gen_error("Attempted to modify switch by name before initialization is done.\n");
    return false;
  }
  if (!name || !*name)
    return false;
  ZSwitch *zsw = ZSwitch_Lookup(&registry, name);
  if (!zsw) {
    if (!quiet) {
      gen_warning("Unknown switch name %s, ignoring.\n", name);
      return false;
    }
    // A name unknown here may belong to a library loaded later or to a child program, so it is
    // still forwarded.
    ZSwitch_RecordArg(name, value);
    return true;
  }
  if (zsw->used)
    gen_warning("Changing switch %s which has been used in the past.\n", zsw->name);
  apply_value(zsw, value, ZSW_HOW_RUNTIME);
  // Recorded even if the value did not change, since a receiver may have another default.
  ZSwitch_RecordArg(name, value);
  return true;
}

ZSwitch *ZSwitch_Find(const char *name) { return ZSwitch_Lookup(&registry, name); }

// Counts in a first pass to size the array, then fills it in a second. The caller owns the array
// but not the records in it, and must give *num_switches a starting value because the count is
// added to it.
void ZSwitch_GetAll(int *num_switches, ZSwitch ***zsw_array) {
  size_t count = 0;
  for (zsw_entry *head : registry.buckets)
    for (zsw_entry *entry = head; entry; entry = entry->next)
      ++count;
  ZSwitch **all = gen_new_array<ZSwitch *>(count);
  size_t i = 0;
  for (zsw_entry *head : registry.buckets)
    for (zsw_entry *entry = head; entry; entry = entry->next)
      all[i++] = entry->zsw;
  *num_switches += static_cast<int>(count);
  *zsw_array = all;
}

const char *ZSwitch_HowSetText(int how_set) {
  // Indexed by the ZSW_HOW_* values, so the two orders must stay the same: 2 gives "ZSW File".
  static const char *const texts[] = {"Compiled In",  "Environment Variable", "ZSW File",
                                      "Command Line", "Command Line Arg",     "Runtime"};
  if (how_set < 0 || how_set >= static_cast<int>(sizeof texts / sizeof texts[0]))
    return "Unknown";
  return texts[how_set];
}

// ---- Arguments and forwarding ----

void ZSwitch_RecordArg(const char *name, int value) {
  ZSwitchArg *entry = gen_new_array<ZSwitchArg>(1);
  // Name "Foo" with value 1 becomes "-ZEBArgXFoo". A nonzero value other than 1 is forwarded as
  // on.
  entry->text = gen_strcat2(value ? "-ZEBArgX" : "-ZEBArgZ", name);
  if (forwarded_tail)
    forwarded_tail->next = entry;
  else
    forwarded_head = entry;
  forwarded_tail = entry;
  char *variable = gen_strcat2(kEnvPrefix, name);
  gen_setenv(variable, value ? "1" : "0");
  gen_free_fn(variable);
}

const ZSwitchArg *ZSwitch_ForwardedArgs(void) { return forwarded_head; }

void ZSwitch_InsertForwardedArgs(int *argc, char ***argv, bool free_old) {
  GEN_ASSERT(*argc >= 1 && *argv && (*argv)[0]);
  int n = 0;
  for (const ZSwitchArg *arg = forwarded_head; arg; arg = arg->next)
    ++n;
  // With {prog, a} and one forwarded x, the result is {prog, x, a, null} and *argc goes from 2 to
  // 3. The forwarded arguments come first, so the caller's own argument for the same switch is
  // scanned later and wins. Old strings are moved by pointer and not copied.
  char **old = *argv;
  char **grown = gen_new_array<char *>(static_cast<size_t>(*argc) + static_cast<size_t>(n) + 1);
  int k = 0;
  grown[k++] = old[0];
  for (const ZSwitchArg *arg = forwarded_head; arg; arg = arg->next)
    grown[k++] = gen_strdup(arg->text);
  for (int i = 1; i < *argc; ++i)
    grown[k++] = old[i];
  grown[k] = nullptr;
  *argc = k;
  *argv = grown;
  if (free_old)
    gen_free_fn(old);
}

void ZSwitch_ProcessArgs(int *argc, char **argv) {
  if (args_processed)
    return;
  args_processed = true;
  ZSwitch_RegisterStatic();
  // Registration normally triggers this; the call covers a module where no record was registered,
  // so that its file's lines still get their warnings.
  ZSwitch_ReadFile();
  // Only after the static records have claimed their lines can the leftovers be called unknown.
  while (PendingSetting *entry = pending_head) {
    gen_warning("Unknown switch specified in .zsw file: %s\n", entry->name);
    pending_head = entry->next;
    free_pending(entry);
  }
  pending_tail = nullptr;

  struct Prefix {
    const char *text;
    int value;
    bool forwarded;
  };
  static const Prefix prefixes[] = {
      {"-ZEBArgX", 1, true}, {"-ZEBArgZ", 0, true}, {"-ZEBX", 1, false}, {"-ZEBZ", 0, false}};
  // i stays put after a removal, because the next argument has moved into its place.
  for (int i = 0; argc && argv && i < *argc;) {
    const char *arg = argv[i];
    // The "--" itself is left in the vector for the caller.
    if (!arg || strcmp(arg, "--") == 0)
      break;
    const Prefix *form = nullptr;
    for (const Prefix &prefix : prefixes)
      if (strncmp(arg, prefix.text, strlen(prefix.text)) == 0) {
        form = &prefix;
        break;
      }
    if (!form) {
      ++i;
      continue;
    }
    const char *name = arg + strlen(form->text);
    if (!*name) {
      gen_warning("No ZEB XSwitch name specified, ignoring argument.\n");
    } else {
      // A forwarded name missing here draws no warning, as the sender may have switches this
      // module lacks. It is still recorded below and passed further on.
      if (ZSwitch *zsw = ZSwitch_Lookup(&registry, name))
        apply_value(zsw, form->value, form->forwarded ? ZSW_HOW_COMMAND_LINE_ARG : ZSW_HOW_COMMAND_LINE);
      else if (!form->forwarded)
        gen_warning("No ZEB switch found for %s, ignoring\n", name);
      ZSwitch_RecordArg(name, form->value);
    }
    // With {prog, -ZEBXFoo, a} and i = 1, a moves to index 1, *argc drops to 2 and index 2 becomes
    // null.
    for (int j = i; j + 1 < *argc; ++j)
      argv[j] = argv[j + 1];
    --*argc;
    argv[*argc] = nullptr;
  }
  // Set last: registration of the static records above would be fatal once this is true.
  init_complete = true;
}

extern "C" void ZSwitch_SORegistrationCallback(const char *program_name, int argc, char **argv) {
  if (callback_done)
    return;
  callback_done = true;
  if (argc < 1)
    argc = 1;
  char **owned = gen_new_array<char *>(static_cast<size_t>(argc) + 1);
  // The caller's argv[0] is ignored; program_name takes its place.
  owned[0] = gen_strdup(program_name ? program_name : "");
  for (int i = 1; i < argc; ++i)
    owned[i] = gen_strdup(argv ? argv[i] : nullptr);
  // The scan removes elements from the vector it is given; the owned copy frees them all.
  char **vector = gen_new_array<char *>(static_cast<size_t>(argc) + 1);
  memcpy(vector, owned, sizeof(char *) * static_cast<size_t>(argc));
  // A separate count, because the scan lowers it while argc must still cover all the owned strings
  // when they are freed.
  int count = argc;
  ZSwitch_ProcessArgs(&count, vector);
  gen_free_fn(vector);
  free_vector(owned, argc);
}

void ZSwitch_RegisterSharedLibrary(const char *library_path, void *module_handle) {
  if (!module_handle) {
    gen_error("ZSwitch_RegisterSharedLibrary:No shared object handle passed in.\n");
    return;
  }
  void *symbol = dlsym(module_handle, "ZSwitch_SORegistrationCallback");
  // A library without the registry does not export the callback, which is no error.
  if (!symbol)
    return;
  ZSwitch_SORegistrationFn callback = reinterpret_cast<ZSwitch_SORegistrationFn>(symbol);
  int argc = 1;
  char **argv = gen_new_array<char *>(2);
  argv[0] = gen_strdup(ZSwitch_ModuleFileName());
  // Frees the two-slot array but not its string, which now belongs to the grown vector. The
  // callback works on copies, so the vector can be freed right after the call.
  ZSwitch_InsertForwardedArgs(&argc, &argv, true);
  callback(library_path, argc, argv);
  free_vector(argv, argc);
}

// ---- Release ----

namespace {

// Frees the registry's entries and its pending and forwarded lists; with `forget`, the records
// return to their compiled-in state and the variables the forwarded arguments set are removed.
void free_registry(bool forget) {
  // Taken by reference so the bucket itself is emptied after its chain is freed.
  for (zsw_entry *&head : registry.buckets) {
    for (zsw_entry *entry = head; entry;) {
      zsw_entry *next = entry->next;
      if (forget)
        reset_record(entry->zsw);
      gen_free_fn(entry);
      entry = next;
    }
    head = nullptr;
  }
  while (PendingSetting *entry = pending_head) {
    pending_head = entry->next;
    free_pending(entry);
  }
  pending_tail = nullptr;
  while (ZSwitchArg *arg = forwarded_head) {
    forwarded_head = arg->next;
    if (forget) {
      // "-ZEBArgX" and "-ZEBArgZ" have the same length.
      char *variable = gen_strcat2(kEnvPrefix, arg->text + strlen("-ZEBArgX"));
      unsetenv(variable);
      gen_free_fn(variable);
    }
    gen_free_fn(arg->text);
    gen_free_fn(arg);
  }
  forwarded_tail = nullptr;
}

}  // namespace

void ZSwitch_ReleaseRegistry(void) { free_registry(false); }

// ---- Test support ----

void ZSwitch_TestReset(void) {
  free_registry(true);
  ZSwitch *const *start = ZSwitch_FindOwnSection("zswitch", false);
  ZSwitch *const *end = ZSwitch_FindOwnSection("zswitch", true);
  // The table holds only the first record of a name; this walk also resets static duplicates and
  // records that were not registered.
  for (ZSwitch *const *p = start; start && end && p < end; ++p)
    reset_record(*p);
  module_name_known = false;
  module_name[0] = 0;
  statics_registered = file_read = args_processed = callback_done = init_complete = false;
}

// Has to come before the settings file is first read, since that happens once. Paths over 4095
// characters are cut.
void ZSwitch_TestSetModuleFileName(const char *path) {
  if (!path) {
    module_name_known = false;
    module_name[0] = 0;
    return;
  }
  snprintf(module_name, sizeof module_name, "%s", path);
  module_name_known = true;
}
