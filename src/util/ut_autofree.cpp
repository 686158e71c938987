#include "util/ut_autofree.h"

#include "general/gen_core.h"

UTAutoFree::~UTAutoFree() {
  for (uintptr_t block : m_blocks)
    gen_free_fn(reinterpret_cast<void *>(block));
}

void *UTAutoFree::add(void *block) {
  if (block)
    m_blocks.insert(reinterpret_cast<uintptr_t>(block));
  return block;
}

char **UTAutoFree::addArgv(char **argv, int n) {
  if (!argv)
    return nullptr;
  for (int i = 0; n == -1 ? argv[i] != nullptr : i < n; ++i)
    add(argv[i]);
  add(argv);
  return argv;
}

void UTAutoFree::remove(void *block) { m_blocks.erase(reinterpret_cast<uintptr_t>(block)); }

void UTAutoFree::clear() { m_blocks.clear(); }
