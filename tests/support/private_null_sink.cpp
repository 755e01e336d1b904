#include "tests/support/private_null_sink.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tools.h"

namespace vk2::test {

namespace {
// libpulse sends a stream opened without a device name to the sink this names.
constexpr const char* kDefaultSinkVariable = "PULSE_SINK";
// How long a load the daemon refuses is tried again, and the pause between tries.
constexpr auto kLoadPatience = std::chrono::seconds(10);
constexpr auto kLoadPause = std::chrono::milliseconds(250);
}  // namespace

PrivateNullSink::PrivateNullSink(uint32_t rate) {
  static std::atomic<int> made{0};
  name_ = "vk2_test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
  TempFolder folder;
  const std::string out = folder.File("module");
  const std::string err = folder.File("complaint");
  // The shared daemon turns clients away past its limit while many tests talk to it at once:
  // a refused load is tried again for a while before the test fails on it.
  const auto deadline = std::chrono::steady_clock::now() + kLoadPatience;
  long index = -1;
  for (;;) {
    const int status = RunKeepingOutput(
        {"pactl", "load-module", "module-null-sink", "sink_name=" + name_,
         "rate=" + std::to_string(rate), "sink_properties=device.description=" + name_},
        out, err);
    const std::string text = ReadTextFile(out);
    char* end = nullptr;
    index = std::strtol(text.c_str(), &end, 10);
    if (status == 0 && end != text.c_str()) break;
    const std::string complaint = ToolComplaint(err);
    // Refused outright, no daemon listens: trying again does not help.
    const bool noDaemon = complaint.find("Connection refused") != std::string::npos;
    if (noDaemon || std::chrono::steady_clock::now() + kLoadPause > deadline) {
      error_ = "pactl load-module module-null-sink failed (status " + std::to_string(status) +
               (complaint.empty() ? std::string() : ": " + complaint) +
               "): is the PulseAudio daemon running (scripts/start-test-services.sh)?";
      return;
    }
    std::this_thread::sleep_for(kLoadPause);
  }
  module_ = index;
  if (const char* previous = std::getenv(kDefaultSinkVariable)) previousDefault_ = previous;
  setenv(kDefaultSinkVariable, name_.c_str(), 1);
}

PrivateNullSink::~PrivateNullSink() {
  if (module_ < 0) return;
  if (previousDefault_) {
    setenv(kDefaultSinkVariable, previousDefault_->c_str(), 1);
  } else {
    unsetenv(kDefaultSinkVariable);
  }
  Run({"pactl", "unload-module", std::to_string(module_)});
}

}  // namespace vk2::test
