// The effects module as the player meets it: loaded by the runtime from its folder, found by
// category, its filters in every chain the audio system builds.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "component/module/runtime_loader.h"
#include "component/object/com_object.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/audio/audio_system.h"
#include "interfaces/audio/chain_types.h"
#include "interfaces/audio/effect_controls.h"
#include "interfaces/audio/media_chain.h"
#include "interfaces/audio/module_properties.h"
#include "interfaces/core/control_object.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/class_enumerator.h"
#include "interfaces/runtime/preference_store.h"
#include "interfaces/runtime/registrar.h"
#include "tests/fixtures/audio/capture_probe.h"
#include "tests/fixtures/audio/signal.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/tools.h"

namespace vk2::test {
namespace {

// Returns "?" when the object has no module info or no "modulename" string, so a test prints a
// mismatch instead of crashing.
std::string ModuleName(MUnknown* module) {
  RefPtr<MModuleInfo> info;
  TString name;
  if (module->QueryInterface(kIID_MModuleInfo, info.PutVoid(), 1, 0) != 0 ||
      info->GetString(u"modulename", &name) != 0) {
    return "?";
  }
  return Utf8(name).c_str();
}

class EffectsRuntime : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sandbox holds the runtime, the audio system, the generic output, the audio module, the
    // effects module and one more shared object, and LoadRuntime must find them there.
    sandbox_ = std::make_unique<RuntimeSandbox>(
        std::vector<std::string>{VK2_TEST_ORU_SO, VK2_TEST_AUDIOSYS_SO, VK2_TEST_GENERICOUT_SO,
                                 VK2_TEST_AUDIO_MODULE_SO, VK2_TEST_DSPS_SO, VK2_TEST_TESSEL_SO});
    ASSERT_TRUE(LoadRuntime());
    system = CreateRuntimeObject<MAudioSystem>(kAudioSystemClass, kIID_MAudioSystem);
    ASSERT_TRUE(system);
    probe = CreateRuntimeObject<MCaptureProbe>(kCaptureProbeClass, kIID_MCaptureProbe);
    ASSERT_TRUE(probe);
    device = probe->State();
    // With a manual clock the capture device only takes in data when Advance is called, so
    // PlayThrough sets the pace of playback.
    device->clock = CaptureState::Clock::kManual;
  }
  void TearDown() override {
    // References to runtime objects are dropped before the runtime that made them is unloaded, and
    // the sandbox goes last.
    system = nullptr;
    probe = nullptr;
    UnloadRuntime();
    sandbox_.reset();
  }

  // Plays a generated signal to its end through a new chain whose modules read their settings
  // from `settings`; the chain's module names in order, and what the device heard.
  std::vector<std::string> PlayThrough(MPreferenceStore* settings, std::vector<uint8_t>* heard) {
    std::vector<std::string> names;
    RefPtr<MAudioModule> endpoint;
    EXPECT_EQ(system->CreateDefaultEndpoint(endpoint.Put()), 0);
    RefPtr<MMediaChain> chain = RefPtr<MMediaChain>::Adopt(system->CreateChain());
    // Returns no names when the chain or the endpoint could not be made; the EXPECT above has
    // already failed.
    if (!chain || !endpoint) return names;
    if (settings) {
      RefPtr<MModuleProperties> props;
      // The query result is used without a check, so a chain without MModuleProperties would crash
      // here.
      chain->QueryInterface(kIID_MModuleProperties, props.PutVoid(), 1, 0);
      props->LoadSettings(settings);
    }
    // The device's byte count before this play; only bytes heard after it are returned.
    const uint64_t before = device->HeardBytes();
    EXPECT_EQ(chain->SetEndpoint(endpoint.Get()), 0);
    EXPECT_EQ(chain->Open(u"signal://gen-44100-2-16-22050-5.sig", 1000), 0);
    MAudioModule* m = nullptr;
    while (chain->NextModule(&m) == 0 && m)
      names.push_back(m->HasOutput() ? ModuleName(m) : "endpoint");
    EXPECT_EQ(chain->Play(0.75), 0);
    // Until the device has heard nothing new for a while: the stream has ended.
    uint64_t last = 0;
    int quiet = 0;
    // Stops after 200 rounds in a row with no new bytes, or after 20000 rounds, which is at most
    // about four seconds of sleeping.
    for (int i = 0; i < 20000 && quiet < 200; ++i) {
      device->Advance(20000);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      const uint64_t now = device->HeardBytes();
      quiet = now == last ? quiet + 1 : 0;
      last = now;
    }
    chain->StateChange(kChainStopped);
    chain->Close();
    const std::vector<uint8_t> all = device->Heard();
    // The device keeps everything it has heard across plays, so the earlier bytes are cut off.
    heard->assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    return names;
  }

  std::unique_ptr<RuntimeSandbox> sandbox_;
  RefPtr<MAudioSystem> system;
  RefPtr<MCaptureProbe> probe;
  CaptureState* device = nullptr;
};

TEST_F(EffectsRuntime, EveryChainCarriesBothFiltersWhichAreSilentUntilSet) {
  // The same generator spec as the URL in PlayThrough: 44100 Hz, 2 channels, 16 bits, 22050
  // frames.
  const SignalSpec spec{44100, 2, 16, false, true, 22050, 5};
  std::vector<uint8_t> heard;
  const std::vector<std::string> names = PlayThrough(nullptr, &heard);
  EXPECT_NE(std::find(names.begin(), names.end(), "Equalizer"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "PitchAmpBal"), names.end());
  EXPECT_EQ(names.back(), "endpoint");
  // Flat equalizer, pitch 1, amplification 1, balance 0: every byte as it was.
  EXPECT_EQ(heard, SignalSamples(spec, 0, spec.frames));
}

TEST_F(EffectsRuntime, SettingsInTheChainsSectionReachItsFilters) {
  auto settings = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  ASSERT_TRUE(settings);
  ASSERT_EQ(settings->OpenSection(u"/players/main", 1), 0);
  auto pab = CreateRuntimeObject<MPreferenceStore>(kServiceClass, kIID_MPreferenceStore);
  // The filter's section sits under the chain's "/players/main" section, the base that PlayThrough
  // loads.
  ASSERT_EQ(pab->SetBase(settings.Get()), 0);
  ASSERT_EQ(pab->OpenSection(u"pitchampbal", 1), 0);  // as the control object names it
  ASSERT_EQ(pab->SetDouble(u"pitch", 2.0), 0);
  std::vector<uint8_t> heard;
  PlayThrough(settings.Get(), &heard);
  // Half the frames, give or take one per packet.
  const size_t frames = heard.size() / 4;
  EXPECT_LE(frames, 22050u / 2);
  EXPECT_GE(frames, 22050u / 2 - 64);
}

TEST_F(EffectsRuntime, ClassesAndCategoriesServeFiltersAndControlObjects) {
  auto classes = CreateRuntimeObject<MClassEnumerator>(kRuntimeRootClass, kIID_MClassEnumerator);
  ASSERT_TRUE(classes);
  // Collects every class id listed in a category, skipping entries that cannot be read.
  const auto members = [&](const Guid& category) {
    std::vector<Guid> ids;
    uint32_t count = 0;
    classes->GetCategoryCount(category, &count);
    for (uint32_t i = 0; i < count; ++i) {
      Guid id;
      if (classes->GetCategoryEntry(category, i, &id, nullptr) == 0) ids.push_back(id);
    }
    return ids;
  };
  for (const Guid& category : {kCategoryDspFilters, kCategoryControlObjects}) {
    const std::vector<Guid> ids = members(category);
    EXPECT_NE(std::find(ids.begin(), ids.end(), kEqualizerClass), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), kPitchAmpBalanceClass), ids.end());
  }

  struct Case {
    Guid classId;
    Guid iid;
    const char* made;  // module name, "control", or null for -15
  };
  // The Equalizer class also hands out the PitchAmpBal module when asked for MPitchAmpBalance. The
  // PitchAmpBal class refuses MEqualizer, and the Equalizer class refuses MModuleInfo.
  const Case cases[] = {
      {kEqualizerClass, kIID_MEqualizer, "Equalizer"},
      {kEqualizerClass, kIID_MAudioModule, "Equalizer"},
      {kEqualizerClass, kIID_MPitchAmpBalance, "PitchAmpBal"},
      {kEqualizerClass, kIID_MControlObject, "control"},
      {kPitchAmpBalanceClass, kIID_MPitchAmpBalance, "PitchAmpBal"},
      {kPitchAmpBalanceClass, kIID_MAudioModule, "PitchAmpBal"},
      {kPitchAmpBalanceClass, kIID_MControlObject, "control"},
      {kPitchAmpBalanceClass, kIID_MEqualizer, nullptr},
      {kEqualizerClass, kIID_MModuleInfo, nullptr},
  };
  for (const Case& c : cases) {
    void* p = nullptr;
    const int32_t r = classes->CreateInstance(c.classId, c.iid, &p, nullptr);
    if (!c.made) {
      EXPECT_LT(r, 0);
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_EQ(r, 0) << c.made;
    // Adopt takes over the reference that CreateInstance returned, so it is released exactly once.
    auto object = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(p));
    if (std::string(c.made) == "control") {
      RefPtr<MControlObject> control;
      EXPECT_EQ(object->QueryInterface(kIID_MControlObject, control.PutVoid(), 1, 0), 0);
    } else {
      EXPECT_EQ(ModuleName(object.Get()), c.made);
    }
  }
  RefPtr<MControlObject> eq;
  ASSERT_EQ(classes->CreateInstance(kEqualizerClass, kIID_MControlObject, eq.PutVoid(), nullptr),
            0);
  RefPtr<MControlObjectPeer> peer;
  ASSERT_EQ(eq->QueryInterface(kIID_MControlObjectPeer, peer.PutVoid(), 1, 0), 0);
  // The Equalizer control's peer is made but not initialised here, so it has no band layout yet.
  EXPECT_EQ(peer->GetNumBands(), 0);  // no layout before Init
}

// A registrar that fails its `failAt`-th call and records every call before it.
class RecordingRegistrar final : public ComObject<RecordingRegistrar, SilentFace<MRegistrar>> {
 public:
  // The registrar lives on the test's stack, not in a reference count.
  explicit RecordingRegistrar(int failAt) : ComObject(Lifetime::kOwnedElsewhere), failAt_(failAt) {}
  // Module file registration always fails and is not recorded.
  int32_t RegisterModuleFile(int32_t, const char16_t*, uint32_t) override { return -1; }
  int32_t RegisterClass(int32_t, const Guid& classId, uintptr_t, const char16_t* name) override {
    return Step("class " + Id(classId) + " " + Utf8(TString(name)).c_str());
  }
  int32_t AddToCategory(int32_t, const Guid& category, const Guid& member,
                        const char16_t* name) override {
    return Step(Id(category) + " " + Id(member) + " " + Utf8(TString(name)).c_str());
  }
  int32_t SetBatch(int32_t) override { return 0; }
  int32_t Attach() override { return 0; }
  int32_t Detach() override { return 0; }
  std::vector<std::string> steps;

 private:
  static std::string Id(const Guid& g) {
    if (g == kEqualizerClass) return "EQ";
    if (g == kPitchAmpBalanceClass) return "PAB";
    if (g == kCategoryDspFilters) return "dsp";
    if (g == kCategoryControlObjects) return "controls";
    return "?";
  }
  // With failAt 0 the very first call fails. Because a failed call records nothing, every later
  // call fails too.
  int32_t Step(std::string what) {
    if (static_cast<int>(steps.size()) == failAt_) return -4;
    steps.push_back(std::move(what));
    return 0;
  }
  int failAt_;
};

TEST(EffectsModuleEntryPoints, RegistersInOrderAndStopsAtTheFirstFailure) {
  // The effects module is opened directly, without the runtime, to call its exported entry points.
  void* module = ::dlopen(VK2_TEST_DSPS_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr) << ::dlerror();
  using RegisterFn = int32_t (*)(int32_t, MRegistrar*, uintptr_t);
  using FactoryFn = int32_t (*)(const Guid*, void**);
  auto registerOru = reinterpret_cast<RegisterFn>(::dlsym(module, "RegisterORU"));
  auto factory = reinterpret_cast<FactoryFn>(::dlsym(module, "MIFactory"));
  ASSERT_TRUE(registerOru && factory);
  // Both classes first, then both DSP filter entries, then both control object entries.
  const std::vector<std::string> all = {"class EQ Velkora 2 Built-in DSP Filters",
                                        "class PAB Velkora 2 Built-in DSP Filters",
                                        "dsp EQ Equalizer",
                                        "dsp PAB Pitch/Amp/Balance",
                                        "controls EQ Equalizer Control",
                                        "controls PAB Pitch/Amp/Balance Control"};
  for (int failAt = 0; failAt <= static_cast<int>(all.size()); ++failAt) {
    RecordingRegistrar registrar(failAt);
    const int32_t r = registerOru(1, &registrar, 0);
    // A failure from the registrar's -4 shows up as -1 from RegisterORU, and only a full run of
    // six steps returns 0.
    EXPECT_EQ(r, failAt < static_cast<int>(all.size()) ? -1 : 0) << failAt;
    // Only the steps before the failing call are recorded, which shows registration stops at the
    // first failure.
    EXPECT_EQ(registrar.steps,
              std::vector<std::string>(all.begin(), all.begin() + std::min<size_t>(failAt, 6)));
  }
  void* classObject = nullptr;
  // A category id is not a class, so the factory refuses it and leaves the pointer null.
  EXPECT_EQ(factory(&kCategoryDspFilters, &classObject), -15);
  EXPECT_EQ(classObject, nullptr);
  ASSERT_EQ(factory(&kPitchAmpBalanceClass, &classObject), 0);
  auto* unknown = static_cast<MUnknown*>(classObject);
  void* p = nullptr;
  // The class object is not itself an audio module, and it is released before the module is
  // closed.
  EXPECT_EQ(unknown->QueryInterface(kIID_MAudioModule, &p, 1, 0), -15);
  unknown->Release();
  ::dlclose(module);
}

}  // namespace
}  // namespace vk2::test
