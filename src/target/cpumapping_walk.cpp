// Lookups by key, fallback walks, usable processors of a list, iteration and the unusable ids.
#include <string.h>

#include "general/gen_core.h"
#include "general/gen_string.h"
#include "target/cpumapping_table.h"

namespace {

// Ids of builtin processors without a core, per architecture, as inclusive ranges.
struct IdRange {
  int32_t first, last;
};
struct UnusableIds {
  uint32_t arch;
  const IdRange *ranges;
  int count;
};

const IdRange kPpcUnusable[] = {{6, 6}, {23, 23}, {45, 45}};
const IdRange kArmUnusable[] = {{0, 1},   {5, 5},   {8, 8},   {12, 30}, {32, 36},
                                {38, 40}, {42, 43}, {46, 47}, {53, 53}};
const IdRange kMipsUnusable[] = {{2, 2}, {4, 4}, {50, 51}, {61, 62}, {71, 71}, {79, 79}};

const UnusableIds kUnusable[] = {
    {0, kPpcUnusable, 3},  {1, kArmUnusable, 9}, {2, nullptr, 0}, {3, nullptr, 0},
    {4, kMipsUnusable, 6}, {5, nullptr, 0},      {6, nullptr, 0}, {7, nullptr, 0},
};

// The first record from `start` along its chain for which `wanted` holds; null when there is none
// or the chain runs longer than the architecture has records (a loop).
template <typename Wanted>
const cpumapping_proc *walk(uint32_t arch, const cpumapping_proc *start, Wanted wanted) {
  int32_t steps = 0;
  for (const cpumapping_proc *r = start; r; r = cpumapping_chain_next(arch, r)) {
    if (wanted(r))
      return r;
    if (++steps > cpumapping_arch_data(arch)->record_count)  // start is a record, so arch is known
      return nullptr;
  }
  return nullptr;
}

bool builtin(const cpumapping_proc *r) { return r->is_builtin; }

// The builtin core for a record: from itself when it is a core, else from the core it maps to.
const cpumapping_proc *builtin_core(uint32_t arch, const cpumapping_proc *record) {
  if (!record)
    return nullptr;
  return walk(arch, record->is_core ? record : cpumapping_chain_next(arch, record), builtin);
}

// Calls `piece` with each comma-separated name of the list until it gives a record.
template <typename Piece> const cpumapping_proc *each_piece(const char *list, Piece piece) {
  for (const char *p = list; p;) {
    const char *comma = strchr(p, ',');
    char *name = gen_strndup(p, comma ? static_cast<size_t>(comma - p) : strlen(p));
    const cpumapping_proc *found = piece(name);
    gen_free_fn(name);
    if (found)
      return found;
    p = comma ? comma + 1 : nullptr;
  }
  return nullptr;
}

}  // namespace

const cpumapping_proc *cpumapping_proc_by_num(uint32_t arch, int32_t proc) {
  return cpumapping_lookup(arch, proc, 0, nullptr);
}

const cpumapping_proc *cpumapping_proc_by_core(uint32_t arch, int32_t core) {
  return cpumapping_lookup(arch, -1, core, nullptr);
}

const cpumapping_proc *cpumapping_proc_by_shortname(uint32_t arch, const char *name) {
  return name ? cpumapping_lookup(arch, -1, 0, name) : nullptr;
}

const cpumapping_proc *cpumapping_chain_next(uint32_t arch, const cpumapping_proc *record) {
  return record->next_core ? cpumapping_proc_by_core(arch, record->next_core) : nullptr;
}

int32_t cpumapping_builtin_proc_num(uint32_t arch, int32_t proc) {
  const cpumapping_proc *found = walk(arch, cpumapping_proc_by_num(arch, proc), builtin);
  return found ? found->proc_num : -1;
}

int32_t cpumapping_builtin_core_num(uint32_t arch, int32_t proc) {
  const cpumapping_proc *core = builtin_core(arch, cpumapping_proc_by_num(arch, proc));
  return core ? core->core_num : 0;
}

const char *cpumapping_builtin_core_shortname(uint32_t arch, const char *name) {
  const cpumapping_proc *core = builtin_core(arch, cpumapping_proc_by_shortname(arch, name));
  return core ? core->shortname : nullptr;
}

int32_t cpumapping_fallback_proc_num(uint32_t arch, int32_t proc) {
  const cpumapping_proc *record = cpumapping_proc_by_num(arch, proc);
  const cpumapping_proc *core = record ? cpumapping_chain_next(arch, record) : nullptr;
  return core ? core->proc_num : -1;
}

const cpumapping_proc *cpumapping_first_usable(uint32_t arch, const char *list, bool builtin_only) {
  return each_piece(list, [&](const char *name) {
    return walk(arch, cpumapping_proc_by_shortname(arch, name), [&](const cpumapping_proc *r) {
      return (r->is_builtin || !builtin_only) && !r->failed_check &&
             !is_invalid_cpu_builtin(arch, r->proc_num);
    });
  });
}

int32_t cpumapping_first_usable_num(uint32_t arch, const char *list) {
  const cpumapping_proc *found = cpumapping_first_usable(arch, list, false);
  return found ? found->proc_num : -1;
}

int32_t cpumapping_first_usable_builtin_num(uint32_t arch, const char *list) {
  const cpumapping_proc *found = cpumapping_first_usable(arch, list, true);
  return found ? found->proc_num : -1;
}

const char *cpumapping_first_usable_shortname(uint32_t arch, const char *list, bool builtin_only) {
  const cpumapping_proc *found = cpumapping_first_usable(arch, list, builtin_only);
  return found ? found->shortname : nullptr;
}

int32_t cpumapping_first_core_in_list(uint32_t arch, const char *list) {
  const cpumapping_proc *found = each_piece(list, [&](const char *name) {
    const cpumapping_proc *r = cpumapping_proc_by_shortname(arch, name);
    return r && r->is_core ? r : nullptr;
  });
  return found ? found->proc_num : -1;
}

const char *cpumapping_longname(uint32_t arch, int32_t proc) {
  const cpumapping_proc *record = cpumapping_proc_by_num(arch, proc);
  return record ? record->longname : nullptr;
}

const char *cpumapping_shortname(uint32_t arch, int32_t proc) {
  const cpumapping_proc *record = cpumapping_proc_by_num(arch, proc);
  return record ? record->shortname : nullptr;
}

bool cpumapping_proc_exists(uint32_t arch, int32_t proc) {
  return cpumapping_proc_by_num(arch, proc) != nullptr;
}

const cpumapping_proc *cpumapping_next_proc(uint32_t arch, int32_t proc) {
  if (proc < -1)
    return nullptr;
  cpumapping_data *data = cpumapping_loaded_data(arch);
  if (!data)
    return nullptr;
  for (int64_t pos = static_cast<int64_t>(proc) + 1;; pos++) {
    bool defined = pos < data->proc_capacity && data->procs[pos];
    if (!defined && !data->did_init_dynamic) {
      cpumapping_init_dynamic(data);
      defined = pos < data->proc_capacity && data->procs[pos];
    }
    if (defined)
      return data->procs[pos];
    if (pos >= data->proc_capacity)
      return nullptr;
  }
}

int32_t cpumapping_next_user_proc_num(uint32_t arch, int32_t proc) {
  const cpumapping_proc *r = cpumapping_next_proc(arch, proc);
  while (r && r->is_builtin)
    r = cpumapping_next_proc(arch, r->proc_num);
  return r ? r->proc_num : -1;
}

const char *cpumapping_next_user_shortname(uint32_t arch, const char *name) {
  int32_t after = -1;
  if (name) {
    const cpumapping_proc *named = cpumapping_proc_by_shortname(arch, name);
    if (!named)
      return nullptr;
    after = named->proc_num;
  }
  int32_t next = cpumapping_next_user_proc_num(arch, after);
  return next < 0 ? nullptr : cpumapping_proc_by_num(arch, next)->shortname;
}

bool is_invalid_cpu_builtin(uint32_t arch, int32_t proc) {
  for (const UnusableIds &ids : kUnusable) {
    if (ids.arch != arch)
      continue;
    for (int i = 0; i < ids.count; i++)
      if (proc >= ids.ranges[i].first && proc <= ids.ranges[i].last)
        return true;
    return false;
  }
  gen_fatal(1, "Invalid argument to is_invalid_cpu_builtin.");
  return false;
}
