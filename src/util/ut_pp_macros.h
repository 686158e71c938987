// Macro table and program hooks of the configuration reader.
//
// ut_macro_table maps names to values, one entry per name. A macro defined without a value is
// still defined and looks up as "". Looked-up texts stay valid until the name is defined again,
// undefined, or the table is destroyed.
//
// ut_pp_callbacks: the hooks through which a program supplies variables, commands, an include
// filter, a file opener and a write hook. Every hook may be null, and so may the record itself
// for the static accessors, which then apply the defaults: has_var false, get_var and eval_cmd
// null, include_filter true, open through the view paths, destroy and node_written nothing.
#pragma once
#include <stdio.h>

#include "util/ut_splay.h"
#include "util/ut_string.h"

class ut_macro_table {
public:
  void define(const char *name, const char *value);  // null value: defined without one
  void define(const UTString &name, const UTString &value) { define(name.c_str(), value.c_str()); }
  void define(const char *name, int nameLength, const char *value, int valueLength);
  void undefine(const char *name);
  void undefine(const UTString &name) { undefine(name.c_str()); }
  void undefine(const char *name, int length);
  const char *lookup(const char *name);
  const char *lookup(const UTString &name) { return lookup(name.c_str()); }
  const char *lookup(const char *name, int length);
  // Copies every macro of other whose name is not defined here.
  void importAll(ut_macro_table &other);
  int count() const { return m_map.count(); }

private:
  ut_splay_map<UTString> m_map;
};

struct ut_pp_callbacks {
  typedef void (*destroy_fn)(void *context);
  typedef bool (*has_var_fn)(void *context, const char *name);
  typedef const char *(*get_var_fn)(void *context, const char *name);
  typedef char *(*eval_cmd_fn)(void *context, const char *command);  // new text, freed by the caller
  typedef bool (*include_filter_fn)(void *context, const char *including, const char *path, int depth);
  typedef FILE *(*open_fn)(void *context, const char *path, const char *mode);
  typedef void (*node_written_fn)(void *context);

  void *context = nullptr;
  destroy_fn destroyHook = nullptr;
  has_var_fn hasVarHook = nullptr;
  get_var_fn getVarHook = nullptr;
  eval_cmd_fn evalCmdHook = nullptr;
  include_filter_fn includeFilterHook = nullptr;
  open_fn openHook = nullptr;
  node_written_fn nodeWrittenHook = nullptr;

  ut_pp_callbacks() = default;
  ut_pp_callbacks(void *context, destroy_fn destroy, has_var_fn hasVar, get_var_fn getVar,
                  eval_cmd_fn evalCmd, include_filter_fn includeFilter, open_fn open,
                  node_written_fn nodeWritten);
  ~ut_pp_callbacks();
  ut_pp_callbacks(const ut_pp_callbacks &) = delete;
  ut_pp_callbacks &operator=(const ut_pp_callbacks &) = delete;

  static bool has_var(const ut_pp_callbacks *callbacks, const char *name);
  static const char *get_var(const ut_pp_callbacks *callbacks, const char *name);
  static char *eval_cmd(const ut_pp_callbacks *callbacks, const char *command);
  static bool include_filter(const ut_pp_callbacks *callbacks, const char *including, const char *path,
                             int depth);
  static FILE *open(const ut_pp_callbacks *callbacks, const char *path, const char *mode);
  static void node_written(const ut_pp_callbacks *callbacks);
};
