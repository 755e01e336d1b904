#include "tests/support/monitor_recorder.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/support/audio_compare.h"
#include "tests/support/files.h"

namespace vk2::test {

namespace {
// The pause before parec is started again after the daemon turned it away.
constexpr auto kRetryPause = std::chrono::milliseconds(250);

// Waits for a file to reach `bytes`, at most `seconds`.
bool WaitForSize(const std::string& path, int64_t bytes, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (FileSize(path) < bytes) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The samples of the recording so far, read straight into a block of the file's size: the
// file grows by some 200 kB a second, tests read it again and again while they wait, and a
// block grown as it is read (then copied into samples) cost several times the reading.
std::vector<int16_t> ReadSamples(const std::string& path) {
  std::vector<int16_t> samples;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return samples;
  struct stat status {};
  if (::fstat(::fileno(file), &status) == 0 && status.st_size > 0) {
    samples.resize(static_cast<size_t>(status.st_size) / sizeof(int16_t));
    samples.resize(std::fread(samples.data(), sizeof(int16_t), samples.size(), file));
  }
  std::fclose(file);
  return samples;
}
}  // namespace

bool MonitorRecorder::Start(const std::string& sink, uint32_t rate, uint32_t channels,
                            bool holdSinkLatency) {
  rate_ = rate;
  channels_ = channels;
  path_ = dir_.File("monitor.raw");
  const std::string complaint = dir_.File("parec.err");
  // The shared daemon turns clients away past its limit while many tests talk to it at once:
  // parec then ends at once, and is started again for a while before the test fails on it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A null sink's monitor runs all the time, so silence arrives before anything is played.
  const int64_t first = int64_t{rate} * channels * 2 / 10;
  for (;;) {
    std::vector<std::string> args = {"parec",
                                     "--device=" + sink + ".monitor",
                                     "--format=s16le",
                                     "--rate=" + std::to_string(rate),
                                     "--channels=" + std::to_string(channels),
                                     "--raw"};
    if (holdSinkLatency) args.insert(args.end() - 1, "--latency-msec=10");
    pid_ = Spawn(args, path_, complaint);
    if (pid_ <= 0) break;
    bool ended = false;
    while (FileSize(path_) < first && std::chrono::steady_clock::now() < deadline && !ended) {
      int status = 0;
      ended = waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended && FileSize(path_) >= first) return true;
    if (!ended) StopSpawned(pid_);
    pid_ = -1;
    // Refused outright, no daemon listens: trying again does not help.
    if (ToolComplaint(complaint).find("Connection refused") != std::string::npos ||
        std::chrono::steady_clock::now() + kRetryPause > deadline) {
      break;
    }
    std::this_thread::sleep_for(kRetryPause);
  }
  const std::string why = ToolComplaint(complaint);
  std::fprintf(stderr, "parec recorded nothing of %s.monitor%s\n", sink.c_str(),
               why.empty() ? "" : (": " + why).c_str());
  return false;
}

std::vector<int16_t> MonitorRecorder::Peek() const {
  std::vector<int16_t> samples = ReadSamples(path_);
  samples.resize(samples.size() - samples.size() % (channels_ ? channels_ : 1));
  return samples;
}

std::vector<int16_t> MonitorRecorder::Stop() {
  // Half a second more than what is there now, so the end of the sound is in the file.
  WaitForSize(path_, FileSize(path_) + int64_t{rate_} * channels_, 10);
  StopSpawned(pid_);
  pid_ = -1;
  return ReadSamples(path_);
}

}  // namespace vk2::test
