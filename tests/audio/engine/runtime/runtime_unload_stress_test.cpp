// A client of the runtime that lets go of everything the moment playing ends, as a small program
// does on its way out: each round loads the runtime, builds a chain for a short generated signal
// through the audio system, plays it, releases the chain inside one of its callbacks or while
// one runs, releases the system and the endpoint and unloads the runtime at once. A chain's
// destruction then runs on its event thread while the runtime unloads the modules; nothing of a
// module may run once it is unloaded (a crash, or a sanitizer report, fails the run). Runs under
// ThreadSanitizer too (label "stress").
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "component/module/runtime_loader.h"
#include "component/object/com_object.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/audio/audio_callbacks.h"
#include "interfaces/audio/audio_system.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/ids.h"
#include "tests/fixtures/audio/capture_probe.h"
#include "tests/support/runtime_sandbox.h"

namespace vk2::test {
namespace {

// How the chain's last reference goes.
enum class LetGo {
  kInsideCallback,  // the callback itself drops it: the chain is destroyed on its event thread
  kDuringCallback,  // the client drops it while a callback runs: destruction is handed over
  kAfterCallback,   // the client drops it as soon as a callback began, racing its end
};

// The client's receiver. It lives in the test program (never unloaded) and outlives the round.
class ClientCallback final : public ComObject<ClientCallback, SilentFace<MAudioCallback>> {
 public:
  ClientCallback(LetGo how, uint32_t holdUs)
      : ComObject(Lifetime::kOwnedElsewhere), how_(how), holdUs_(holdUs) {}
  ~ClientCallback() {
    // The event thread lets go of its copy before the runtime finished unloading.
    EXPECT_EQ(RefCount(), 0u);
  }

  // The reference the callback drops in kInsideCallback.
  std::atomic<MMediaChain*> handed{nullptr};
  std::atomic<bool> entered{false};
  std::atomic<bool> clientLetGo{false};

  int32_t OnEvent(MUnknown*, int32_t, uint32_t, int32_t) override {
    if (entered.exchange(true)) return 0;
    if (how_ == LetGo::kInsideCallback) {
      // Waits (bounded) for the client to drop its own reference, so that this one is the last.
      for (int i = 0; i < 2000 && !clientLetGo.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      // Dropped even when the client was late: nothing is left behind.
      if (MMediaChain* chain = handed.exchange(nullptr)) chain->Release();
    } else if (how_ == LetGo::kDuringCallback) {
      std::this_thread::sleep_for(std::chrono::microseconds(holdUs_));
    }
    return 0;
  }

 private:
  const LetGo how_;
  const uint32_t holdUs_;
};

int RoundsToRun() {
  // More rounds for a hunt: VK2_UNLOAD_STRESS_ROUNDS=500.
  if (const char* text = std::getenv("VK2_UNLOAD_STRESS_ROUNDS")) {
    const int n = std::atoi(text);
    if (n > 0) return n;
  }
  return 40;
}

template <class T>
RefPtr<T> Create(const Guid& classId, const Guid& iid) {
  return CreateRuntimeObject<T>(classId, iid);
}

// One round of the client.
void PlayAndLetGo(LetGo how, uint32_t holdUs, uint32_t frames) {
  ASSERT_TRUE(LoadRuntime());
  ClientCallback callback(how, holdUs);
  {
    RefPtr<MAudioSystem> system = Create<MAudioSystem>(kAudioSystemClass, kIID_MAudioSystem);
    ASSERT_TRUE(system);
    RefPtr<MCaptureProbe> probe = Create<MCaptureProbe>(kCaptureProbeClass, kIID_MCaptureProbe);
    ASSERT_TRUE(probe);
    probe->State()->clock = CaptureState::Clock::kInstant;
    RefPtr<MAudioModule> endpoint;
    ASSERT_EQ(system->CreateDefaultEndpoint(endpoint.Put()), 0);
    RefPtr<MMediaChain> chain = RefPtr<MMediaChain>::Adopt(system->CreateChain());
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->SetEndpoint(endpoint.Get()), 0);
    const std::string name = "signal://gen-44100-2-16-" + std::to_string(frames) + "-3.sig";
    const std::u16string wide(name.begin(), name.end());
    ASSERT_EQ(chain->Open(wide.c_str(), 1000), 0);
    ASSERT_EQ(chain->RegisterCallback(&callback, 1), 0);
    if (how == LetGo::kInsideCallback) {
      chain->AddRef();
      callback.handed = chain.Get();
    }
    ASSERT_EQ(chain->Play(0.0), 0);
    // Playing ends at once on the instant clock; the first event starts the letting go.
    for (int i = 0; i < 20000 && !callback.entered.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ASSERT_TRUE(callback.entered.load()) << "no event within 2 s";
    chain = nullptr;
    callback.clientLetGo = true;
    endpoint = nullptr;
    probe = nullptr;
    system = nullptr;
  }
  UnloadRuntime();
}

TEST(RuntimeUnloadStress, ChainsLetGoInAndRightAfterCallbacksWhileTheRuntimeUnloads) {
  RuntimeSandbox sandbox(
      {VK2_TEST_ORU_SO, VK2_TEST_AUDIOSYS_SO, VK2_TEST_GENERICOUT_SO, VK2_TEST_AUDIO_MODULE_SO});
  std::mt19937 random(20261213);
  const int rounds = RoundsToRun();
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    const auto how = static_cast<LetGo>(round % 3);
    const uint32_t holdUs = random() % 3000;
    const uint32_t frames = 441 + random() % 4410;  // 10 to 110 ms
    PlayAndLetGo(how, holdUs, frames);
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "in round " << round;
      if (IsRuntimeBound()) UnloadRuntime();
    }
  }
}

}  // namespace
}  // namespace vk2::test
