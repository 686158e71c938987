// Scoped working-directory changes.
#include "util/ut_chdir.h"

#include "general/gen_core.h"
#include "general/gen_dirs.h"
#include "general/gen_fileops.h"
#include "general/gen_string.h"
#include "general/gen_viewpath.h"

UTChdir::UTChdir() : m_saved(gen_strdup(gen_getcwd())), m_failed(false) {}

UTChdir::UTChdir(const char *path, bool create) : UTChdir() { changeTo(path, create); }

UTChdir::~UTChdir() {
  if (m_saved)
    gen_vp_chdir(m_saved);
  gen_reset_cwd();
  gen_free_fn(m_saved);
}

void UTChdir::changeTo(const char *path, bool create) {
  if (!path)
    return;
  char *expanded = gen_expand_home(path);
  if (create)
    gen_mkdir_p(expanded, 0777);
  m_failed = gen_vp_chdir(expanded) == -1;
  gen_reset_cwd();
  gen_free_fn(expanded);
}
