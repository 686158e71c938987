// A whole processor file: read into fresh tables through a temporary installation tree, then every
// walk from every record must end, builtin records must keep their numbers, and the core index must
// name records that are cores with those numbers.
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fuzz_support.h"
#include "target/cpumapping_table.h"

namespace {

std::string &target_dir() {
  static std::string dir;
  return dir;
}

// Makes <scratch>/target/arm/cpumapping once per process (the scratch directory goes at exit);
// returns the file to write.
const std::string &processor_file() {
  static std::string file;
  if (!file.empty())
    return file;
  target_dir() = fuzz_scratch_dir() + "/target";
  for (const char *sub : {"", "/arm", "/arm/cpumapping"})
    mkdir((target_dir() + sub).c_str(), 0755);
  file = target_dir() + "/arm/cpumapping/cpus_fuzz.txt";
  cpumapping_target_dir_fn = [] { return target_dir().c_str(); };
  return file;
}

void check_tables() {
  const cpumapping_data *data = cpumapping_arch_data(1);
  for (int32_t core = 0; core < data->core_capacity; core++) {
    int32_t id = data->core_index[core];
    if (id < 0)
      continue;
    const cpumapping_proc *r = data->procs[id];
    if (!r || !r->is_core || r->core_num != core)
      abort();
  }
  for (const cpumapping_proc *r = cpumapping_next_proc(1, -1); r; r = cpumapping_next_proc(1, r->proc_num)) {
    cpumapping_builtin_proc_num(1, r->proc_num);
    cpumapping_builtin_core_num(1, r->proc_num);
    cpumapping_fallback_proc_num(1, r->proc_num);
    cpumapping_first_usable_num(1, r->shortname);
    cpumapping_builtin_core_shortname(1, r->shortname);
  }
  cpumapping_next_user_shortname(1, nullptr);
  const cpumapping_proc *m3 = cpumapping_proc_by_num(1, 37);
  if (!m3 || !m3->is_builtin || m3->core_num != 12 || cpumapping_proc_by_core(1, 12) != m3)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FILE *out = fopen(processor_file().c_str(), "wb");
  if (!out)
    abort();
  fwrite(data, 1, size, out);
  fclose(out);
  cpumapping_reset();
  cpumapping_proc_by_num(1, 60000);  // a miss: the file is read
  check_tables();
  cpumapping_reset();
  return 0;
}
