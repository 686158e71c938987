// Macro table and program hooks of the configuration reader.
#include "util/ut_pp_macros.h"

#include "general/gen_viewpath.h"

void ut_macro_table::define(const char *name, const char *value) {
  UTString key(name ? name : "");
  UTString text = value ? UTString(value) : UTString();
  if (auto *entry = m_map.find(key))
    entry->value = text;
  else
    m_map.insert(key, text);
}

void ut_macro_table::define(const char *name, int nameLength, const char *value, int valueLength) {
  UTString key(name ? name : "", nameLength);
  UTString text = value ? UTString(value, valueLength) : UTString();
  define(key.c_str(), value ? text.c_str() : nullptr);
}

void ut_macro_table::undefine(const char *name) {
  if (auto *entry = m_map.find(UTString(name ? name : "")))
    m_map.erase(entry);
}

void ut_macro_table::undefine(const char *name, int length) {
  undefine(UTString(name ? name : "", length).c_str());
}

const char *ut_macro_table::lookup(const char *name) {
  auto *entry = m_map.find(UTString(name ? name : ""));
  if (!entry)
    return nullptr;
  return entry->value.isNull() ? "" : entry->value.c_str();
}

const char *ut_macro_table::lookup(const char *name, int length) {
  return lookup(UTString(name ? name : "", length).c_str());
}

void ut_macro_table::importAll(ut_macro_table &other) {
  if (&other == this)
    return;
  for (auto it = other.m_map.begin(); it != other.m_map.end(); ++it)
    if (!m_map.find(it->key))
      m_map.insert(it->key, it->value);
}

ut_pp_callbacks::ut_pp_callbacks(void *context, destroy_fn destroy, has_var_fn hasVar, get_var_fn getVar,
                                 eval_cmd_fn evalCmd, include_filter_fn includeFilter, open_fn open,
                                 node_written_fn nodeWritten)
    : context(context), destroyHook(destroy), hasVarHook(hasVar), getVarHook(getVar), evalCmdHook(evalCmd),
      includeFilterHook(includeFilter), openHook(open), nodeWrittenHook(nodeWritten) {}

ut_pp_callbacks::~ut_pp_callbacks() {
  if (destroyHook)
    destroyHook(context);
}

bool ut_pp_callbacks::has_var(const ut_pp_callbacks *callbacks, const char *name) {
  return callbacks && callbacks->hasVarHook && callbacks->hasVarHook(callbacks->context, name);
}

const char *ut_pp_callbacks::get_var(const ut_pp_callbacks *callbacks, const char *name) {
  return callbacks && callbacks->getVarHook ? callbacks->getVarHook(callbacks->context, name) : nullptr;
}

char *ut_pp_callbacks::eval_cmd(const ut_pp_callbacks *callbacks, const char *command) {
  return callbacks && callbacks->evalCmdHook ? callbacks->evalCmdHook(callbacks->context, command) : nullptr;
}

bool ut_pp_callbacks::include_filter(const ut_pp_callbacks *callbacks, const char *including,
                                     const char *path, int depth) {
  if (!callbacks || !callbacks->includeFilterHook)
    return true;
  return callbacks->includeFilterHook(callbacks->context, including, path, depth);
}

FILE *ut_pp_callbacks::open(const ut_pp_callbacks *callbacks, const char *path, const char *mode) {
  if (callbacks && callbacks->openHook)
    return callbacks->openHook(callbacks->context, path, mode);
  return gen_vp_fopen(path, mode);
}

void ut_pp_callbacks::node_written(const ut_pp_callbacks *callbacks) {
  if (callbacks && callbacks->nodeWrittenHook)
    callbacks->nodeWrittenHook(callbacks->context);
}
