// armsvc: a command-line host of the ARM CPU service.
//
//   armsvc [--library PATH] [--service NAME] info
//   armsvc [--library PATH] [--service NAME] classify IMAGE
//   armsvc [--library PATH] [--service NAME] backtrace SNAPSHOT [--check]
//
// The library defaults to $ARMSVC_LIBRARY, else the one this build made; the service name to
// "ARMService_so". Exit status 0 on success, 1 when the service cannot be opened or does not
// answer or the image cannot be read, 2 for a usage error.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "armsvc_backtrace.h"
#include "armsvc_classify.h"
#include "armsvc_info.h"
#include "armsvc_session.h"

namespace {

const char kUsage[] = "usage: armsvc [--library PATH] [--service NAME] info\n"
                      "       armsvc [--library PATH] [--service NAME] classify IMAGE\n"
                      "       armsvc [--library PATH] [--service NAME] backtrace SNAPSHOT [--check]\n";

struct Options {
  std::string library;
  std::string service = "ARMService_so";
  std::string command;
  std::string image;  // classify's or backtrace's argument
  bool check = false;  // backtrace --check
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
    if (strcmp(argv[i], "--check") == 0 && options->command == "backtrace") {
      options->check = true;
      continue;
    }
    if (value) {
      if (++i >= argc)
        return false;
      *value = argv[i];
    } else if (argv[i][0] == '-') {
      return false;
    } else if (options->command.empty()) {
      options->command = argv[i];
    } else if ((options->command == "classify" || options->command == "backtrace") && options->image.empty()) {
      options->image = argv[i];
    } else {
      return false;
    }
  }
  if (options->command == "info")
    return true;
  return (options->command == "classify" || options->command == "backtrace") && !options->image.empty();
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  if (!parseOptions(argc, argv, &options)) {
    fputs(kUsage, stderr);
    return 2;
  }
  ArmImage image;
  std::string error;
  if (options.command == "classify" && !arm_image_read(options.image, &image, &error)) {
    fprintf(stderr, "armsvc: %s\n", error.c_str());
    return 1;
  }
  ArmSnapshot snapshot;
  if (options.command == "backtrace" && !arm_snapshot_load(options.image.c_str(), &snapshot, &error)) {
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
  } else if (options.command == "backtrace") {
    status = armsvc::backtraceSnapshot(session, snapshot, options.check, stdout, stderr);
  } else {
    printf("service %s\n", options.service.c_str());
    status = armsvc::printInfo(session, stdout, stderr);
  }
  session.close();
  return status;
}
