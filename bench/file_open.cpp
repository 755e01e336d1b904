// Opening a song that can be given up on (its open on a thread of its own while the caller
// waits for it or a cancel) against the plain open it wraps, on a local file: the time of an
// open and close of each, and their ratio (the price of being able to give up).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/abandonable_call.h"
#include "platform/event.h"
#include "platform/regular_file.h"

namespace {

std::string MakeFile() {
  char path[] = "/tmp/vk2-bench-open-XXXXXX";
  const int fd = ::mkstemp(path);
  if (fd >= 0) {
    (void)!::write(fd, "RIFF", 4);
    ::close(fd);
  }
  return path;
}

void OpenAndClose(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const std::string path = MakeFile();
  vk2::Event cancel(vk2::EventReset::kManual);
  constexpr int kRounds = 32;
  Clock::duration oursTime{}, plainTime{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      int fd = -1;
      vk2::OpenRegularFileUnlessCancelled(path, O_RDONLY, &fd, &cancel);
      ::close(fd);
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kRounds; ++i) {
      int fd = -1;
      vk2::OpenRegularFile(path, O_RDONLY, &fd);
      ::close(fd);
    }
    const auto t2 = Clock::now();
    oursTime += t1 - t0;
    plainTime += t2 - t1;
  }
  ::unlink(path.c_str());
  const double opens = static_cast<double>(state.iterations()) * kRounds;
  state.counters["ours_us"] = std::chrono::duration<double, std::micro>(oursTime).count() / opens;
  state.counters["plain_us"] = std::chrono::duration<double, std::micro>(plainTime).count() / opens;
  state.counters["ratio_vs_plain_open"] =
      static_cast<double>(oursTime.count()) / static_cast<double>(plainTime.count());
}

}  // namespace

BENCHMARK(OpenAndClose);
