// Switch registry: named on/off switches, each guarding one behaviour change.
//
// A switch is a static record defined with ZSWITCH_DEFINE in the source (or header) that tests it;
// a pointer to every record sits in the ELF section "zswitch" of its module, so each module (the
// program or a shared library) walks its own table. A switch's live value is settled from, in
// rising precedence: the compiled-in default, the environment variable "ZEB_ZSW_" + name ("0" or
// "1"), the ".zsw" file beside the module, and the arguments "-ZEBX"/"-ZEBZ" + name (or the
// forwarded forms "-ZEBArgX"/"-ZEBArgZ" + name). Names compare without ASCII case.
//
// Records of one name defined several times in one file and line (a header included by several
// translation units) share one live value: flags and value are read through real_switch_ptr.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct ZSwitch {
  const char *name;
  unsigned char value;          // live value, 0 or 1 (meaningful in the record real_switch_ptr names)
  unsigned char default_value;  // compiled-in value; restored by ZSwitch_TestReset
  unsigned char reserved1[6];
  ZSwitch *real_switch_ptr;  // the first record registered under this name; null until registered
  unsigned char used;        // read after initialization
  unsigned char registered;  // this record has gone through registration
  unsigned char used_before_init;
  unsigned char reserved2;
  int32_t how_set;   // ZSW_HOW_*: how the live value was last changed
  const char *file;  // defining source file
  int32_t line;      // line of the definition
  int32_t reserved3;
};

enum {
  ZSW_HOW_COMPILED_IN = 0,
  ZSW_HOW_ENVIRONMENT = 1,
  ZSW_HOW_ZSW_FILE = 2,
  ZSW_HOW_COMMAND_LINE = 3,
  ZSW_HOW_COMMAND_LINE_ARG = 4,
  ZSW_HOW_RUNTIME = 5,
};

// Defines the static record `name` (default 0 or 1) and places its address in section "zswitch".
#define ZSWITCH_DEFINE(name, default_on)                                                                     \
  static ZSwitch name = {                                                                                    \
      #name, (default_on) ? 1 : 0, (default_on) ? 1 : 0, {}, nullptr, 0, 0, 0, 0, 0, __FILE__, __LINE__, 0}; \
  static ZSwitch *const zswitch_entry_##name __attribute__((used, section("zswitch"))) = &name

// The live value. Before initialization completes the record is registered first (static records
// before it) and marked used before init; after that an unregistered record is an error and reads 1.
int ZSwitch_IsOn(ZSwitch *zsw);

// One-time initialization: registers the static records, reads the ".zsw" file, warns about its
// unclaimed settings, then applies and removes the switch arguments of argv (scan stops at "--").
// Removed elements close up; *argc drops and the slot after the last becomes null. Later calls do
// nothing.
void ZSwitch_ProcessArgs(int *argc, char **argv);

// Exported by every module that carries the registry: the loading program passes its forwarded
// settings. Runs once per module on a private copy [program_name, argv[1] .. argv[argc-1]].
extern "C" __attribute__((visibility("default"))) void
ZSwitch_SORegistrationCallback(const char *program_name, int argc, char **argv);
typedef void (*ZSwitch_SORegistrationFn)(const char *program_name, int argc, char **argv);

// Hands this module's forwarded settings to a freshly loaded shared library (a dlopen handle).
void ZSwitch_RegisterSharedLibrary(const char *library_path, void *module_handle);

// Changes from the program (how_set 5 when the value changes).
void ZSwitch_Set(ZSwitch *zsw, int value);
// After initialization only; records the setting for forwarding. Unknown names: a warning and
// false, or with quiet the setting is recorded and the answer is true.
bool ZSwitch_SetByName(const char *name, int value, bool quiet);

// Forwarded settings: "-ZEBArgX" / "-ZEBArgZ" + name, in the order recorded.
struct ZSwitchArg {
  char *text;
  ZSwitchArg *next;
};
// Appends the argument form to the forwarded list and sets "ZEB_ZSW_" + name to "1" or "0" in the
// environment, so that child programs inherit it.
void ZSwitch_RecordArg(const char *name, int value);
const ZSwitchArg *ZSwitch_ForwardedArgs(void);
// Replaces the vector by [old 0, copies of the forwarded arguments, old 1 .. argc-1, null]; *argc
// grows by their number. The old array (not its strings) is freed when free_old is set.
// Requires *argc >= 1 and a non-null element 0.
void ZSwitch_InsertForwardedArgs(int *argc, char ***argv, bool free_old);

// The registered (live) record of a name, or null.
ZSwitch *ZSwitch_Find(const char *name);
// Adds the number of registered names to *num_switches and returns in *zsw_array a new array of
// their live records, in bucket order (chain order within a bucket); null when there are none.
void ZSwitch_GetAll(int *num_switches, ZSwitch ***zsw_array);
// "Compiled In", "Environment Variable", "ZSW File", "Command Line", "Command Line Arg",
// "Runtime", else "Unknown".
const char *ZSwitch_HowSetText(int how_set);

// ---- Registry internals ----
enum { ZSW_BUCKETS = 8419 };
struct zsw_entry {
  uint64_t key;  // ZSwitch_Hash of the name
  ZSwitch *zsw;  // first record registered under the name
  zsw_entry *next;
};
struct zsw_db {
  zsw_entry *buckets[ZSW_BUCKETS];
};

// h = h * 37 + tolower(c) over the name's characters taken as signed bytes, from 0.
uint64_t ZSwitch_Hash(const char *name);
ZSwitch *ZSwitch_Lookup(zsw_db *db, const char *name);
void ZSwitch_Insert(zsw_db *db, ZSwitch *zsw);
// Registers one record (once); duplicate definitions in different files or on different lines of
// one file, and registration after initialization, stop the process with exit code 1.
void ZSwitch_Register(ZSwitch *zsw);
// Reads the module's ".zsw" file once; settings wait in the pending list until their switch registers.
void ZSwitch_ReadFile(void);
// Path of the module (program or shared library) that holds this registry; cached.
const char *ZSwitch_ModuleFileName(void);
// Start (or end, with want_end) of this module's table of record pointers for the section name;
// null for any name but "zswitch" or when the module has no records.
ZSwitch *const *ZSwitch_FindOwnSection(const char *section, bool want_end);
void ZSwitch_RegisterStatic(void);
// Equal texts, letters without case, '/' and '\\' alike; null counts as "".
bool ZSwitch_SameFile(const char *a, const char *b);

// Frees the registry's entries and lists when the module that holds them goes (the service
// library's unload); the records and the environment are left as they are.
void ZSwitch_ReleaseRegistry(void);

// ---- Test support ----
// Forgets all registry state: records of the table and of the section return to their compiled-in
// state; pending and forwarded lists are freed (the "ZEB_ZSW_" variables they set are removed);
// once-flags and the module name cache are cleared. Other records the caller must reset itself.
void ZSwitch_TestReset(void);
// Uses path as the module's file name (null: find it again).
void ZSwitch_TestSetModuleFileName(const char *path);
