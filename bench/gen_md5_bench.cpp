// MD5 throughput: 256 MiB in 64 KiB pieces, once each, against OpenSSL's EVP digest and md5sum.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "general/gen_md5.h"

namespace {

const size_t kTotal = 256u << 20;
const size_t kPiece = 64u << 10;

const std::vector<uint8_t> &data() {
  static std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b(kTotal);
    uint64_t x = 0x9e3779b97f4a7c15ull;
    for (uint8_t &v : b) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      v = static_cast<uint8_t>(x);
    }
    return b;
  }();
  return bytes;
}

std::map<std::string, double> seconds_of;

template <typename F> void timed(benchmark::State &state, const char *name, F run) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    run();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    seconds_of[name] = seconds;
  }
  state.counters["MB/s"] = static_cast<double>(kTotal) / 1e6 / seconds_of[name];
}

void BM_Md5Ours(benchmark::State &state) {
  const std::vector<uint8_t> &bytes = data();
  timed(state, "ours", [&] {
    MD5Context context;
    MD5Init(&context);
    for (size_t at = 0; at < kTotal; at += kPiece)
      MD5Update(&context, bytes.data() + at, kPiece);
    uint8_t digest[16];
    MD5Final(digest, &context);
    benchmark::DoNotOptimize(digest);
  });
}

void BM_Md5OpenSSL(benchmark::State &state) {
  const std::vector<uint8_t> &bytes = data();
  timed(state, "openssl", [&] {
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_md5(), nullptr);
    for (size_t at = 0; at < kTotal; at += kPiece)
      EVP_DigestUpdate(context, bytes.data() + at, kPiece);
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    benchmark::DoNotOptimize(digest);
  });
}

void BM_Md5sum(benchmark::State &state) {
  const char *dir = getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/gen_md5_bench_XXXXXX";
  int fd = mkstemp(&path[0]);
  if (fd < 0 || write(fd, data().data(), kTotal) != static_cast<ssize_t>(kTotal)) {
    state.SkipWithError("cannot write the input file");
    return;
  }
  close(fd);
  std::string command = "md5sum " + path + " > /dev/null";
  timed(state, "md5sum", [&] {
    if (system(command.c_str()) != 0)
      state.SkipWithError("md5sum failed");
  });
  unlink(path.c_str());
}

BENCHMARK(BM_Md5Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5OpenSSL)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5sum)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  double ours = seconds_of["ours"];
  for (const char *peer : {"openssl", "md5sum"})
    if (ours > 0 && seconds_of[peer] > 0)
      printf("MD5 time ours / %s: %.2f\n", peer, ours / seconds_of[peer]);
  return 0;
}
