// Stack walks through the shipped service library over the in-process pair, as a debugger makes
// them (SetCntx, then NextFrame per caller), of the recorded 72-frame stop: one frame and the whole
// stack, time and debugger calls per frame, and the walks' ratio (aim: at most 80, the cost grows
// with the frames and no faster). The peer in the same run: gdb-multiarch on a core file of the
// same program stopped at the same place (qemu-arm, a bkpt in the leaf), its `bt` and its bare
// walk (register cache flushed, Frame.older() to the end), medians of five CPU-time repetitions;
// skipped with a message when clang, qemu-arm or gdb-multiarch is missing.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "host/arm_host_walk.h"
#include "host/arm_snapshot_model.h"
#include "host/debug_host.h"

extern char **environ;

namespace {

const char *const kSnapshot = ARM_SNAPSHOT_DIR "/recurse-arm-O0-fp-leaf-body.snap";

// The hosted service, opened once for the run.
struct Hosted {
  debughost::ServiceLibrary library;
  std::unique_ptr<debughost::HostConnection> host;
  ArmSnapshot snap;
  ArmTargetModel model;
  bool ok = false;
  Hosted() {
    std::string error;
    if (!arm_snapshot_load(kSnapshot, &snap, &error)) {
      fprintf(stderr, "arm_unwind_bench: %s\n", error.c_str());
      return;
    }
    char resolved[PATH_MAX];
    if (!realpath(ARM_SERVICE_LIBRARY, resolved) || !library.load(resolved)) {
      fprintf(stderr, "arm_unwind_bench: cannot load %s\n", ARM_SERVICE_LIBRARY);
      return;
    }
    library.registerSwitches("arm_unwind_bench", {});
    host.reset(new debughost::HostConnection(&library, debughost::cpuServiceHostGroup()));
    if (host->create("ARMService_so") < 0)
      return;
    host->announce();
    if (!host->negotiate())
      return;
    arm_snapshot_to_model(snap, &model);
    std::vector<debughost::HostFrame> frames;
    ok = debughost::arm_host_walk(*host, snap, model, &frames);  // announces the capabilities
  }
};

Hosted &hosted() {
  static Hosted h;
  return h;
}

std::map<size_t, double> callsPerFrame;

// A walk of `range(0)` frames after the first (0: the whole stack).
void BM_Walk(benchmark::State &state) {
  Hosted &h = hosted();
  if (!h.ok) {
    state.SkipWithError("the hosted walk failed");
    return;
  }
  size_t limit = state.range(0) ? static_cast<size_t>(state.range(0)) + 1 : 500;
  std::vector<debughost::HostFrame> frames;
  size_t walked = 0, calls = 0;
  for (auto _ : state) {
    h.model.log.clear();
    debughost::arm_host_walk(*h.host, h.snap, h.model, &frames, limit, false);
    walked += frames.size() - 1;
    calls += h.model.log.size();
  }
  if (getenv("ARM_UNWIND_BENCH_CALLS")) {
    std::map<std::string, int> byName;
    for (const ModelCall &c : h.model.log)
      byName[c.name]++;
    for (const auto &b : byName)
      fprintf(stderr, "%s %d\n", b.first.c_str(), b.second);
  }
  callsPerFrame[state.range(0)] = walked ? static_cast<double>(calls) / static_cast<double>(walked) : 0;
  state.counters["frames"] = static_cast<double>(frames.size());
  state.counters["calls/frame"] = callsPerFrame[state.range(0)];
  state.counters["ns/frame"] = benchmark::Counter(static_cast<double>(walked),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Walk)->Arg(1)->Arg(0)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Runs argv with the environment; its standard output in *out when given. The exit status.
int run(const std::vector<std::string> &args, std::string *out = nullptr) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int pipefd[2];
  if (pipe(pipefd) != 0)
    return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
    if (out)
      out->append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  if (rc != 0 || waitpid(pid, &status, 0) < 0)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const char kGdbScript[] = "import time, gdb\n"
                          "gdb.execute('set pagination off')\n"
                          "def timed(fn):\n"
                          "    out = []\n"
                          "    for _ in range(5):\n"
                          "        t = time.process_time()\n"
                          "        for _ in range(10): fn()\n"
                          "        out.append((time.process_time() - t) / 10)\n"
                          "    return sorted(out)[2]\n"
                          "def walk():\n"
                          "    gdb.execute('maintenance flush register-cache')\n"
                          "    f, k = gdb.newest_frame(), 0\n"
                          "    while f is not None:\n"
                          "        k += 1\n"
                          "        f = f.older()\n"
                          "    return k\n"
                          "def bt():\n"
                          "    gdb.execute('maintenance flush register-cache')\n"
                          "    gdb.execute('bt', to_string=True)\n"
                          "frames = walk()\n"
                          "print('GDB_UNWIND %d %.9f %.9f' % (frames, timed(bt), timed(walk)))\n";

// gdb's frames, `bt` and bare-walk seconds on the core file; false with a message to skip.
bool gdb_peer(int *frames, double *btSeconds, double *walkSeconds) {
  const char *tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/arm_unwind_bench.XXXXXX";
  std::vector<char> path(templ.begin(), templ.end());
  path.push_back('\0');
  if (!mkdtemp(path.data())) {
    printf("gdb peer skipped: no temporary directory\n");
    return false;
  }
  std::string d = path.data(), prog = d + "/recurse", script = d + "/walk.py";
  const std::string src = ARM_SNAPSHOT_TOOLS;
  if (run({"clang", "--target=armv7a-linux-gnueabihf", "-g", "-ffreestanding", "-nostdlib", "-fno-builtin",
           "-static", "-fuse-ld=lld", "-Wl,-e,_start_T", "-marm", "-O0", "-fno-omit-frame-pointer",
           "-DSTOP_WITH_BKPT", "-I", src, src + "/recurse.c", src + "/syscall.S", "-o", prog}) != 0) {
    printf("gdb peer skipped: clang cannot build the ARM program\n");
    return false;
  }
  // qemu-arm writes its core file into the working directory, when the core limit allows one.
  run({"sh", "-c", "cd \"$0\" && ulimit -c unlimited && exec qemu-arm ./recurse", d});
  std::string listing;
  run({"sh", "-c", "ls \"$0\"/*.core", d}, &listing);
  std::string core = listing.substr(0, listing.find('\n'));
  FILE *f = fopen(script.c_str(), "w");
  if (core.empty() || !f) {
    printf("gdb peer skipped: qemu-arm left no core file\n");
    if (f)
      fclose(f);
    return false;
  }
  fputs(kGdbScript, f);
  fclose(f);
  std::string out;
  run({"gdb-multiarch", "-batch", "-nx", "-x", script, prog, core}, &out);
  run({"rm", "-rf", d});
  size_t at = out.find("GDB_UNWIND ");
  if (at == std::string::npos ||
      sscanf(out.c_str() + at, "GDB_UNWIND %d %lf %lf", frames, btSeconds, walkSeconds) != 3) {
    printf("gdb peer skipped: gdb-multiarch gave no figures\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  BenchRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double one = reporter.ns("BM_Walk/1/repeats:5") / 1e3, all = reporter.ns("BM_Walk/0/repeats:5") / 1e3;
  size_t frames = hosted().ok ? hosted().snap.frames.size() : 0;
  double perFrame = frames > 1 ? all / static_cast<double>(frames - 1) : 0;
  printf("\nwalk of 1 frame %.1f us, of %zu frames %.1f us: ratio %.1f (aim at most 80)\n", one, frames, all,
         one > 0 ? all / one : 0.0);
  printf("service: %.2f us and %.1f debugger calls per frame\n", perFrame, callsPerFrame[0]);
  int gdbFrames = 0;
  double bt = 0, walk = 0;
  if (gdb_peer(&gdbFrames, &bt, &walk) && gdbFrames > 0) {
    double btFrame = bt * 1e6 / gdbFrames, walkFrame = walk * 1e6 / gdbFrames;
    printf("gdb-multiarch on the core file (%d frames): bt %.2f us per frame, bare walk %.2f us per frame\n",
           gdbFrames, btFrame, walkFrame);
    printf("ratio service / gdb per frame: %.2f against bt, %.2f against the bare walk (aim at most 1)\n",
           btFrame > 0 ? perFrame / btFrame : 0.0, walkFrame > 0 ? perFrame / walkFrame : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
