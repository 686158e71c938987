// Architecture rows, lookups with lazy loading, adding records and the core check.
#include <stdarg.h>
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_format.h"
#include "general/gen_msg.h"
#include "general/gen_string.h"
#include "target/cpumapping_builtin.h"
#include "target/cpumapping_table.h"

namespace {

cpumapping_data g_arch[] = {
    {0, "ppc", nullptr, nullptr, 0, 0, 0, 0, 0},   {1, "arm", nullptr, nullptr, 0, 0, 0, 0, 0},
    {2, "arm64", nullptr, nullptr, 0, 0, 0, 0, 0}, {3, "coldfire", nullptr, nullptr, 0, 0, 0, 0, 0},
    {5, "86", nullptr, nullptr, 0, 0, 0, 0, 0},    {4, "mips", nullptr, nullptr, 0, 0, 0, 0, 0},
    {6, "v800", nullptr, nullptr, 0, 0, 0, 0, 0},  {7, "riscv", nullptr, nullptr, 0, 0, 0, 0, 0},
};

// Grows an array indexed by `index` from 0 to 1 and then by doubling; new entries get `empty`.
// False, with nothing changed, when the capacity would pass 32 bits (after the stop, should a
// replaced exit hook return).
template <typename T>
bool grow_to(T **array, int32_t *capacity, int32_t index, T empty, const char *too_large) {
  if (index < *capacity)
    return true;
  int64_t grown = *capacity;
  while (index >= grown) {
    grown = grown ? grown * 2 : 1;
    if (grown > INT32_MAX) {
      gen_fatal(1, "%s", too_large);
      return false;
    }
  }
  *array = gen_resize_array(*array, static_cast<size_t>(grown));
  for (int64_t i = *capacity; i < grown; i++)
    (*array)[i] = empty;
  *capacity = static_cast<int32_t>(grown);
  return true;
}

// A problem with a record: fatal for the builtin table (origin null), an error line naming the
// file and line for a record from a processor file.
void report(const cpumapping_origin *origin, const char *format, ...) GEN_PRINTF(2, 3);
void report(const cpumapping_origin *origin, const char *format, ...) {
  va_list args;
  va_start(args, format);
  char *text = gen_vasprintf(format, args);
  va_end(args);
  if (!origin)
    gen_fatal(1, "%s", text);
  else
    gen_error("%s:%d: %s", origin->file, origin->line, text);
  gen_free_fn(text);
}

bool same_definition(const cpumapping_proc *a, const cpumapping_proc *b) {
  return strcmp(a->shortname, b->shortname) == 0 && strcmp(a->longname, b->longname) == 0 &&
         a->core_num == b->core_num && a->next_core == b->next_core && a->is_core == b->is_core;
}

const cpumapping_proc *by_name(const cpumapping_data *data, const char *name) {
  for (int32_t id = 0; id < data->proc_capacity; id++)
    if (data->procs[id] && gen_strequal(data->procs[id]->shortname, name))
      return data->procs[id];
  return nullptr;
}

// The record that already holds what a new record wants (its core number or its short name).
const cpumapping_proc *holder_of(const cpumapping_data *data, const cpumapping_proc *record) {
  if (record->is_core && data->core_index[record->core_num] >= 0)
    return data->procs[data->core_index[record->core_num]];
  return by_name(data, record->shortname);
}

// The record's own numbers; false (reported) when one is out of bounds.
bool valid_numbers(const cpumapping_proc *record, const cpumapping_origin *origin) {
  const char *problem = nullptr;
  if (record->proc_num < 0)
    problem = "Negative processor ID number is not allowed";
  else if (record->core_num < 0)
    problem = "Negative core ID number is not allowed";
  else if (record->is_core && record->core_num == 0)
    problem = "Core must have a valid core ID";
  else if (record->next_core < 0)
    problem = "Negative core fallback ID is not allowed";
  if (problem)
    report(origin, "%s", problem);
  return !problem;
}

// Whether the chain from record runs longer than there are records, which only a loop can do.
bool chain_loops(const cpumapping_data *data, const cpumapping_proc *record) {
  int32_t steps = 0;
  for (const cpumapping_proc *r = record; r && r->next_core;
       r = cpumapping_find(data, -1, r->next_core, nullptr))
    if (++steps > data->record_count)
      return true;
  return false;
}

void free_records(cpumapping_data &data) {
  for (int32_t id = 0; id < data.proc_capacity; id++) {
    cpumapping_proc *record = data.procs[id];
    if (record && !record->is_builtin) {
      gen_free_fn(const_cast<char *>(record->shortname));
      gen_free_fn(const_cast<char *>(record->longname));
    }
    gen_free_fn(record);
  }
  gen_free_fn(data.procs);
  gen_free_fn(data.core_index);
}

}  // namespace

cpumapping_data *cpumapping_arch_data(uint32_t arch) {
  for (cpumapping_data &data : g_arch)
    if (data.arch == arch)
      return &data;
  gen_fatal(1, "Could not find CPUs for the requested architecture.");
  return nullptr;
}

cpumapping_data *cpumapping_loaded_data(uint32_t arch) {
  cpumapping_data *data = cpumapping_arch_data(arch);
  if (data && !data->did_init_from_precompiled)
    cpumapping_init_from_precompiled(data);
  return data;
}

const cpumapping_proc *cpumapping_find(const cpumapping_data *data, int32_t proc, int32_t core,
                                       const char *name) {
  if (proc != -1)
    return proc >= 0 && proc < data->proc_capacity ? data->procs[proc] : nullptr;
  if (core != 0) {
    if (core < 0 || core >= data->core_capacity || data->core_index[core] < 0)
      return nullptr;
    return data->procs[data->core_index[core]];
  }
  if (name)
    return by_name(data, name);
  gen_fatal(1, "Internal processor lookup error");
  return nullptr;
}

const cpumapping_proc *cpumapping_lookup(uint32_t arch, int32_t proc, int32_t core, const char *name) {
  bool got_key = proc != -1;
  if (core != 0) {
    GEN_ASSERT(!got_key);
    got_key = true;
  }
  if (name) {
    GEN_ASSERT(!got_key);
    got_key = true;
  }
  if (!got_key || proc < -1 || core < 0)
    return nullptr;
  cpumapping_data *data = cpumapping_loaded_data(arch);
  if (!data)
    return nullptr;
  const cpumapping_proc *found = cpumapping_find(data, proc, core, name);
  if (found || data->did_init_dynamic)
    return found;
  cpumapping_init_dynamic(data);
  return cpumapping_find(data, proc, core, name);
}

void cpumapping_init_from_precompiled(cpumapping_data *data) {
  GEN_ASSERT(!data->did_init_from_precompiled);
  GEN_ASSERT(!data->did_init_dynamic);
  data->did_init_from_precompiled = 1;
  for (int i = 0; i < cpumapping_builtin_count; i++) {
    const cpumapping_builtin_row &row = cpumapping_builtin_rows[i];
    if (row.arch != data->arch)
      continue;
    cpumapping_proc record = {row.proc_num,
                              row.shortname,
                              row.longname,
                              row.core_num,
                              row.next_core,
                              row.is_core,
                              1,
                              nullptr,
                              0,
                              0};
    cpumapping_add_proc(data, &record, nullptr);
  }
}

bool cpumapping_add_proc(cpumapping_data *data, const cpumapping_proc *record,
                         const cpumapping_origin *origin) {
  if (!valid_numbers(record, origin))
    return false;
  if (!grow_to(&data->procs, &data->proc_capacity, record->proc_num, static_cast<cpumapping_proc *>(nullptr),
               "Processor ID too large"))
    return false;
  if (record->is_core &&
      !grow_to(&data->core_index, &data->core_capacity, record->core_num, -1, "Core ID too large"))
    return false;
  const cpumapping_proc *stored = data->procs[record->proc_num];
  if (stored) {
    if (!same_definition(stored, record))
      report(origin, "CPU definition conflict for CPU %s", stored->shortname);
    return false;
  }
  // A new id must not take over a core number or a short name that another record holds.
  if (const cpumapping_proc *holder = holder_of(data, record)) {
    report(origin, "CPU definition conflict for CPU %s", holder->shortname);
    return false;
  }
  cpumapping_proc *copy = static_cast<cpumapping_proc *>(gen_calloc_fn(1, sizeof(cpumapping_proc)));
  *copy = *record;
  copy->file = origin ? origin->file : nullptr;
  copy->line = origin ? origin->line : 0;
  data->procs[record->proc_num] = copy;
  if (record->is_core)
    data->core_index[record->core_num] = record->proc_num;
  data->record_count++;
  return true;
}

void cpumapping_check_cores(cpumapping_data *data) {
  for (int32_t id = 0; id < data->proc_capacity; id++) {
    cpumapping_proc *r = data->procs[id];
    if (!r)
      continue;
    cpumapping_origin origin = {r->file, r->line};
    const cpumapping_origin *where = r->is_builtin ? nullptr : &origin;
    bool failed = true;
    if (r->next_core && !cpumapping_find(data, -1, r->next_core, nullptr))
      report(where, "Processor \"%s\" maps to core %d, but no such core exists", r->shortname, r->next_core);
    else if (!r->is_builtin && !r->next_core)
      report(where, "Processor \"%s\" must map to a core", r->shortname);
    else if (chain_loops(data, r))
      report(where, "Processor \"%s\" fallback chain loops", r->shortname);
    else
      failed = false;
    r->failed_check = failed;
  }
}

void cpumapping_reset(void) {
  for (cpumapping_data &data : g_arch) {
    free_records(data);
    data = {data.arch, data.name, nullptr, nullptr, 0, 0, 0, 0, 0};
  }
  cpumapping_forget_files();
}
