// armsvc: a command-line host of the ARM CPU service.
//
//   armsvc [--library PATH] [--service NAME] info
//   armsvc [--library PATH] [--service NAME] classify IMAGE
//   armsvc [--library PATH] [--service NAME] disasm [--cpu ID] [-ZEB...] FILE
//   armsvc [--library PATH] [--service NAME] backtrace SNAPSHOT [--check]
//
// The library defaults to $ARMSVC_LIBRARY, else the one this build made; the service name to
// "ARMService_so". `disasm` lists the code of a 32-bit ARM ELF file through the service, as the
// processor ID (default 48), with the library switch words given. Exit status 0 on success, 1 when
// the service cannot be opened or does not answer or the image cannot be read, 2 for a usage error
// or a file for disasm that is not a 32-bit ARM ELF file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "armsvc_backtrace.h"
#include "armsvc_classify.h"
#include "armsvc_disasm.h"
#include "armsvc_info.h"
#include "armsvc_session.h"

namespace {

const char kUsage[] = "usage: armsvc [--library PATH] [--service NAME] info\n"
                      "       armsvc [--library PATH] [--service NAME] classify IMAGE\n"
                      "       armsvc [--library PATH] [--service NAME] disasm [--cpu ID] [-ZEB...] FILE\n"
                      "       armsvc [--library PATH] [--service NAME] backtrace SNAPSHOT [--check]\n";

struct Options {
  std::string library;
  std::string service = "ARMService_so";
  std::string command;
  std::vector<std::string> operands;  // after the command
};

// False for an unknown option, a missing value or a missing command.
bool parseOptions(int argc, char **argv, Options *options) {
  const char *fromEnvironment = getenv("ARMSVC_LIBRARY");
  options->library = fromEnvironment && *fromEnvironment ? fromEnvironment : ARMSVC_DEFAULT_LIBRARY;
  for (int i = 1; i < argc; ++i) {
    std::string *value = nullptr;
    if (strcmp(argv[i], "--library") == 0)
      value = &options->library;
    else if (strcmp(argv[i], "--service") == 0)
      value = &options->service;
    if (value) {
      if (++i >= argc)
        return false;
      *value = argv[i];
    } else if (!options->command.empty()) {
      options->operands.push_back(argv[i]);
    } else if (argv[i][0] == '-') {
      return false;
    } else {
      options->command = argv[i];
    }
  }
  return !options->command.empty();
}

// The operands of disasm; false for a bad processor number or not exactly one file.
bool parseDisasm(const Options &options, armsvc::DisasmOptions *disasm) {
  disasm->library = options.library;
  disasm->service = options.service;
  const std::vector<std::string> &ops = options.operands;
  for (size_t i = 0; i < ops.size(); ++i) {
    if (ops[i] == "--cpu") {
      char *end = nullptr;
      if (++i >= ops.size() || ops[i].empty())
        return false;
      unsigned long id = strtoul(ops[i].c_str(), &end, 0);
      if (*end || id > 0xffffffffUL)
        return false;
      disasm->cpu = static_cast<uint32_t>(id);
    } else if (ops[i].compare(0, 4, "-ZEB") == 0) {
      disasm->switches.push_back(ops[i]);
    } else if (ops[i][0] == '-' || !disasm->file.empty()) {
      return false;
    } else {
      disasm->file = ops[i];
    }
  }
  return !disasm->file.empty();
}

bool isClassify(const Options &options) {
  return options.command == "classify" && options.operands.size() == 1 && options.operands[0][0] != '-';
}

// backtrace's snapshot and --check, in either order; false for anything else.
bool parseBacktrace(const Options &options, std::string *snapshot, bool *check) {
  *check = false;
  for (const std::string &op : options.operands) {
    if (op == "--check" && !*check)
      *check = true;
    else if (op[0] != '-' && snapshot->empty())
      *snapshot = op;
    else
      return false;
  }
  return !snapshot->empty();
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  armsvc::DisasmOptions disasm;
  std::string snapshotPath;
  bool check = false;
  bool parsed = parseOptions(argc, argv, &options);
  if (parsed && options.command == "disasm" && parseDisasm(options, &disasm))
    return armsvc::runDisasm(disasm, stdout, stderr);
  bool backtrace = parsed && options.command == "backtrace" && parseBacktrace(options, &snapshotPath, &check);
  if (!parsed ||
      !((options.command == "info" && options.operands.empty()) || isClassify(options) || backtrace)) {
    fputs(kUsage, stderr);
    return 2;
  }
  ArmImage image;
  std::string error;
  if (options.command == "classify" && !arm_image_read(options.operands[0], &image, &error)) {
    fprintf(stderr, "armsvc: %s\n", error.c_str());
    return 1;
  }
  ArmSnapshot snapshot;
  if (backtrace && !arm_snapshot_load(snapshotPath.c_str(), &snapshot, &error)) {
    fprintf(stderr, "armsvc: %s\n", error.c_str());
    return 1;
  }
  armsvc::Session session;
  if (!session.open(options.library, options.service)) {
    fprintf(stderr, "armsvc: %s\n", session.error.c_str());
    return 1;
  }
  int status = 0;
  if (options.command == "classify") {
    status = armsvc::classifyImage(session, image, stdout, stderr);
  } else if (backtrace) {
    status = armsvc::backtraceSnapshot(session, snapshot, check, stdout);
  } else {
    printf("service %s\n", options.service.c_str());
    status = armsvc::printInfo(session, stdout, stderr);
  }
  session.close();
  return status;
}
