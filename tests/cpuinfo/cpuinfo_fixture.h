// Test helpers around the stand-in CpuInfo library: a variant's file, its control block (reached by
// opening the same file the service loads), a scoped program directory, and copies of variants in a
// temporary directory for tests that change the file under the loader.
#pragma once
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_cpuinfo.h"
#include "general/gen_dirs.h"
#include "general/gen_file.h"
#include "general/gen_string.h"
#include "support/temp_dir.h"

// The directory of a built variant (v3 ... v8, old, initfail); its file is "cpu_arm.so".
inline std::string fake_variant_dir(const std::string &variant) {
  return std::string(CPUINFO_FAKE_ROOT) + "/" + variant;
}

// The stand-in library at a path, held open for its control block, which starts at its defaults.
class FakeCpuInfo {
public:
  explicit FakeCpuInfo(const std::string &path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_)
      return;
    auto block = reinterpret_cast<fake_cpuinfo_control_fn>(dlsym(handle_, "fake_cpuinfo_control_block"));
    auto reset = reinterpret_cast<fake_cpuinfo_reset_fn>(dlsym(handle_, "fake_cpuinfo_reset"));
    if (block && reset) {
      reset();
      control = block();
    }
  }
  ~FakeCpuInfo() {
    if (handle_)
      dlclose(handle_);
  }
  FakeCpuInfo(const FakeCpuInfo &) = delete;
  FakeCpuInfo &operator=(const FakeCpuInfo &) = delete;

  fake_cpuinfo_control *control = nullptr;

private:
  void *handle_;
};

// The program directory for one scope (the loader looks for libraries there).
class ProgDirScope {
public:
  explicit ProgDirScope(const std::string &dir) {
    const char *old = gen_getprogdir();
    had_ = old != nullptr;
    if (had_)
      old_ = old;
    gen_set_progdir(dir.c_str());
  }
  ~ProgDirScope() { gen_set_progdir(had_ ? old_.c_str() : nullptr); }
  ProgDirScope(const ProgDirScope &) = delete;
  ProgDirScope &operator=(const ProgDirScope &) = delete;

private:
  bool had_ = false;
  std::string old_;
};

// A temporary directory into which variants are copied under a chosen file name; removed with
// its files when it goes.
class LibraryDir {
public:
  LibraryDir() : dir(make_test_temp_dir("cpuinfo_")) {}
  ~LibraryDir() {
    for (const std::string &f : files_)
      unlink(f.c_str());
    rmdir(dir.c_str());
  }
  LibraryDir(const LibraryDir &) = delete;
  LibraryDir &operator=(const LibraryDir &) = delete;

  // Replaces dir/file with a new copy of the variant (a new file, so its state changes).
  std::string put(const std::string &variant, const std::string &file = "cpu_arm.so") {
    return copy(fake_variant_dir(variant) + "/cpu_arm.so", file);
  }
  // Replaces dir/file with a new copy of the file at `from`, with its mode.
  std::string copy(const std::string &from, const std::string &file) {
    std::string to = dir + "/" + file;
    unlink(to.c_str());
    gen_copy_file(from.c_str(), to.c_str());
    files_.push_back(to);
    return to;
  }

  const std::string dir;

private:
  std::vector<std::string> files_;
};
