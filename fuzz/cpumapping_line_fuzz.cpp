// The processor-file line parser on any line: a parsed record is well formed, written back as a
// line it parses to the same record, and adding it to the tables never stops the process.
#include <string.h>

#include "fuzz_support.h"
#include "general/gen_escape.h"
#include "general/gen_format.h"
#include "general/gen_string.h"
#include "target/cpumapping_table.h"

namespace {

void free_names(cpumapping_proc &r) {
  gen_free_fn(const_cast<char *>(r.shortname));
  gen_free_fn(const_cast<char *>(r.longname));
}

bool same(const cpumapping_proc &a, const cpumapping_proc &b) {
  return a.proc_num == b.proc_num && a.core_num == b.core_num && a.next_core == b.next_core &&
         a.is_core == b.is_core && strcmp(a.shortname, b.shortname) == 0 &&
         strcmp(a.longname, b.longname) == 0;
}

void check_record(const cpumapping_proc &r) {
  if (!r.shortname || !*r.shortname || !r.longname || r.is_builtin)
    abort();
  for (const char *p = r.shortname; *p; p++)
    if (!gen_isalnum(static_cast<unsigned char>(*p)) && *p != '_')
      abort();
  for (int32_t n : {r.proc_num, r.core_num, r.next_core})
    if (n < 0 || n > cpumapping_max_file_id)
      abort();
  if (!r.is_core && r.core_num != 0)
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string line = fuzz_text(data, size);
  line = line.substr(0, line.find_first_of("\r\n"));  // the reader hands over one line at a time
  cpumapping_proc record;
  int64_t too_large = 0;
  cpumapping_line_result result = cpumapping_parse_line(line.c_str(), &record, &too_large);
  if (result == CPUMAPPING_LINE_TOO_LARGE && too_large <= cpumapping_max_file_id)
    abort();
  if (result != CPUMAPPING_LINE_OK)
    return 0;
  check_record(record);

  char *quoted = gen_dquote(record.longname);
  char *again_line = record.is_core
                         ? gen_asprintf("CPUCORE(%d, %s, %s, %d, %d)", record.proc_num, record.shortname,
                                        quoted, record.core_num, record.next_core)
                         : gen_asprintf("CPUENUM(%d, %s, %s, %d)", record.proc_num, record.shortname, quoted,
                                        record.next_core);
  cpumapping_proc again;
  if (cpumapping_parse_line(again_line, &again, &too_large) != CPUMAPPING_LINE_OK || !same(record, again))
    abort();
  free_names(again);
  gen_free_fn(quoted);
  gen_free_fn(again_line);

  // Into a fresh "arm" table holding the builtin rows, as a line of some file.
  cpumapping_reset();
  cpumapping_proc_by_num(1, 0);
  cpumapping_origin origin = {"fuzz.txt", 1};
  if (!cpumapping_add_proc(cpumapping_arch_data(1), &record, &origin))
    free_names(record);
  cpumapping_check_cores(cpumapping_arch_data(1));
  cpumapping_builtin_core_num(1, record.proc_num);
  cpumapping_reset();
  return 0;
}
