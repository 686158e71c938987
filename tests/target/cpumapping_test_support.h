// Fixture of the processor-table tests: fresh tables per test, an injected target directory over a
// temporary installation tree, and capture of the error lines.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "general/gen_file_tree.h"
#include "target/cpumapping_table.h"

// Points the tables' target directory at `dir` for its lifetime and counts the reads of the seam,
// which the tables make once per architecture whose processor files they read.
class ScopedTargetDir {
public:
  explicit ScopedTargetDir(std::string dir) : saved_(cpumapping_target_dir_fn) {
    dir_() = std::move(dir);
    reads() = 0;
    cpumapping_target_dir_fn = [] {
      reads()++;
      return dir_().c_str();
    };
  }
  ~ScopedTargetDir() { cpumapping_target_dir_fn = saved_; }
  ScopedTargetDir(const ScopedTargetDir &) = delete;
  ScopedTargetDir &operator=(const ScopedTargetDir &) = delete;
  static int &reads() {
    static int count = 0;
    return count;
  }

private:
  static std::string &dir_() {
    static std::string dir;
    return dir;
  }
  cpumapping_target_dir_fn_t saved_;
};

class CpuTablesTest : public FileTreeTest {
protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    cpumapping_reset();
  }
  void TearDown() override {
    cpumapping_reset();
    FileTreeTest::TearDown();
  }
  // Writes target/<arch>/cpumapping/<name> and returns its path.
  std::string write_processor_file(const std::string &arch, const std::string &name,
                                   const std::string &text) {
    tree_.mkdir("target");
    tree_.mkdir("target/" + arch);
    tree_.mkdir("target/" + arch + "/cpumapping");
    return tree_.write("target/" + arch + "/cpumapping/" + name, text);
  }
  ScopedTargetDir target_{tree_.path("target")};
};

// What `run` writes on standard error.
template <typename Run> std::string stderr_of(Run run) {
  testing::internal::CaptureStderr();
  run();
  return testing::internal::GetCapturedStderr();
}
