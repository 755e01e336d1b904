// The effect control objects as scripts and the player meet them: a real script engine, the
// objects attached under a player's script object, settings in an in-memory preference tree.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "audio/effects/band_layout.h"
#include "audio/effects/equalizer_control.h"
#include "audio/effects/equalizer_filter.h"
#include "audio/effects/pitch_amp_balance_control.h"
#include "audio/effects/pitch_amp_balance_filter.h"
#include "component/object/com_object.h"
#include "tests/audio/effects/filter_harness.h"
#include "tests/script/script_fixture.h"
#include "tests/support/biquad_response.h"
#include "tests/support/test_signals.h"
#include "tests/support/tone_analysis.h"

namespace vk2::test {
namespace {

// A native change listener that counts its calls and can run a hook from inside the notification;
// the tests keep it on the stack.
class CountingCallback final
    : public ComObject<CountingCallback, SilentFace<MEffectChangeCallback>> {
 public:
  CountingCallback() : ComObject(Lifetime::kOwnedElsewhere) {}
  // The count goes up before the hook runs, so a hook already sees its own call counted; with no
  // hook set it only counts.
  int32_t OnEffectChanged() override {
    ++calls;
    if (during) during();
    return 0;
  }
  std::atomic<int> calls{0};
  std::function<void()> during;
};

class ControlObjectsTest : public ScriptTest {
 protected:
  // Order matters: the script engine first, then the player, then the "Players/Main" section the
  // controls read and write, then each control's Init with that section before Attach to the
  // player.
  void SetUp() override {
    ScriptTest::SetUp();
    player = MakeObject("player");
    section = registry.NewPreferences();
    ASSERT_EQ(section->OpenSection(u"Players/Main", 1), 0);
    eq = EqualizerControl::Make();
    pab = PitchAmpBalanceControl::Make();
    ASSERT_TRUE(eq && pab);
    for (MControlObject* c : Controls()) {
      ASSERT_EQ(c->Init(section.Get()), 0);
      ASSERT_EQ(c->Attach(reinterpret_cast<uintptr_t>(player.Get())), 0);
    }
    // A global `log` object whose `t` string script callbacks append to, emptied so each test
    // starts from nothing.
    log = MakeObject("log");
    Engine()->AddGlobal(static_cast<MUnknown*>(log.Get()), nullptr);
    ASSERT_EQ(Value("::log.t = \"\";"), "");
  }
  // Undoes SetUp in reverse: the global goes first, and the controls are detached before they and
  // the player are released, with the engine torn down last.
  void TearDown() override {
    Engine()->RemoveGlobal(u"log");
    log = nullptr;
    for (MControlObject* c : Controls())
      c->Detach();
    eq = nullptr;
    pab = nullptr;
    player = nullptr;
    ScriptTest::TearDown();
  }
  // Both controls through their shared face, so SetUp and TearDown handle them alike.
  std::vector<MControlObject*> Controls() {
    return {static_cast<MControlObject*>(eq.Get()), static_cast<MControlObject*>(pab.Get())};
  }

  // The value of a call on the player's object, or the error text it reported.
  std::string Call(const std::string& call) {
    // Cleared so the error text found below belongs to this call alone.
    console_->Clear();
    std::string value;
    // The call runs as `return (this.<call>);` with the player as `this`.
    const int32_t r = Run("return (this." + call + ");", player.Get(), &value);
    if (r == 0) return value;
    const std::string all = console_->All();
    // Known messages are matched anywhere in the console text.
    for (const char* message : {"Invalid Parameters"}) {
      if (all.find(message) != std::string::npos) return message;
    }
    // Otherwise the answer is the text after the first ": " up to the next newline, or to the end
    // if none follows: "Error: Value is out of range.\n" gives "Value is out of range.". With no
    // ": " the whole text comes back.
    const size_t colon = all.find(": ");
    return colon == std::string::npos ? all
                                      : all.substr(colon + 2, all.find('\n', colon) - colon - 2);
  }
  // Everything the script callbacks have appended so far.
  std::string Log() { return Value("return (::log.t);"); }
  // A fresh store on the control's own subsection under Players/Main; the result of OpenSection is
  // not checked here.
  RefPtr<MPreferenceStore> Stored(const char16_t* name) {
    RefPtr<MPreferenceStore> s = registry.NewPreferences();
    s->OpenSection(TString::Format(u"Players/Main/%s", name).c_str(), 1);
    return s;
  }

  // Declared first, so it is destroyed after the stores and objects made from it.
  TestRegistry registry;
  RefPtr<MScriptObject> player;
  RefPtr<MScriptObject> log;
  RefPtr<MPreferenceStore> section;
  RefPtr<EqualizerControl> eq;
  RefPtr<PitchAmpBalanceControl> pab;
};

// Rows run in order and share state: band 3's gain of 0.5 survives the two rejected sets, and
// Reset then brings it to 0. With the default 20 bands the indices run 0 to 19, so 20 is out of
// range.
TEST_F(ControlObjectsTest, EqualizerFunctionsAnswerAsTheTableSays) {
  struct Case {
    const char* call;
    const char* answer;
  };
  const Case cases[] = {
      {"equalizer.GetNumBands()", "20"},
      {"equalizer.SetNumBands(201)", "Valid number of EQ bands is 1-200."},
      {"equalizer.SetNumBands(0)", "Valid number of EQ bands is 1-200."},
      {"equalizer.GetBandGain(20)", "Unable to get band gain - band number out of range."},
      {"equalizer.SetBandGain(3, 0.5)", "set"},
      {"equalizer.GetBandGain(3)", "0.5"},
      {"equalizer.SetBandGain(3, 2)", "Unable to set band gain - unknown error"},
      {"equalizer.SetBandGain(99, 0.5)", "Unable to set band gain - unknown error"},
      {"equalizer.GetBandGain(3)", "0.5"},
      {"equalizer.Reset()", "reset"},
      {"equalizer.GetBandGain(3)", "0"},
      {"equalizer.Reset(1)", "Invalid Parameters"},
      {"equalizer.GetNumBands(1)", "Invalid Parameters"},
      {"equalizer.SetNumBands(150)", "set"},
      {"equalizer.GetNumBands()", "150"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Call(c.call), c.answer) << c.call;
  // The band count set from a script is not stored: a filter reload keeps the stored layout.
  int32_t stored = 0;
  // The stored count stays at 20 while the live control holds 150.
  ASSERT_EQ(Stored(u"equalizer")->GetInt(u"NumBands", &stored), 0);
  EXPECT_EQ(stored, 20);
  EXPECT_EQ(eq->GetNumBands(), 150);
}

// In the default layout band 19 reports frequency 16537.5 and bandwidth 11025.
TEST_F(ControlObjectsTest, EqDataRoundTripsThroughScriptsAndIsChecked) {
  ASSERT_EQ(Call("equalizer.SetBandGain(19, -0.25)"), "set");
  EXPECT_EQ(Value("$d = this.equalizer.GetEQData(); return ($d[19]);", player.Get()),
            "{frequency: 16537.5, bandwidth: 11025, gain: -0.25}");
  EXPECT_EQ(Value("return (this.equalizer.SetEQData(this.equalizer.GetEQData()));", player.Get()),
            "set");
  std::vector<EqualizerBandData> data;
  eq->GetEQData(&data);
  const BandLayout defaults = DefaultLayout();
  ASSERT_EQ(data.size(), 20u);
  // Compared as a ratio, because the values made the trip through script text.
  for (size_t i = 0; i < data.size(); ++i) {
    // As far as "%g" keeps the digits.
    EXPECT_NEAR(data[i].frequency / defaults[i].frequency, 1.0, 1e-5) << i;
    EXPECT_EQ(data[i].gain, i == 19 ? -0.25 : 0.0);
  }

  struct Case {
    const char* change;
    const char* answer;
  };
  // Each row starts from a fresh GetEQData and changes one field. The hex string is read as a
  // frequency of 1000; a gain of 2 and a bandwidth of 48001 fail as out of range; empty or
  // non-numeric text fails the format check.
  const Case cases[] = {
      {"$d[0][\"frequency\"] = \"0x3E8\";", "set"},
      {"$d[0][\"gain\"] = \"2\";", "Unable to set the EQ data - unknown error"},
      {"$d[0][\"gain\"] = \"\";",
       "EQ data is not in a valid format. Must be the same format as "
       "GetEQData returns."},
      {"$d[0][\"gain\"] = \"loud\";",
       "EQ data is not in a valid format. Must be the same format as "
       "GetEQData returns."},
      {"$d[1][\"bandwidth\"] = \"48001\";", "Unable to set the EQ data - unknown error"},
  };
  for (const Case& c : cases) {
    console_->Clear();
    std::string value;
    const std::string script = std::string("$d = this.equalizer.GetEQData(); ") + c.change +
                               " return (this.equalizer.SetEQData($d));";
    const int32_t r = Run(script, player.Get(), &value);
    // A success yields the value, a failure the whole console text, and either is matched by
    // substring.
    const std::string got = r == 0 ? value : console_->All();
    EXPECT_NE(got.find(c.answer), std::string::npos) << c.change << " gave " << got;
  }
  // Of all the rows only the hex one succeeded, so band 0 now sits at 1000.
  EXPECT_EQ(eq->GetEQData(&data), 0);
  EXPECT_EQ(data[0].frequency, 1000.0);

  // SetNumBands takes up to 200 bands, but SetEQData takes at most 100, so a round trip of 101
  // bands is refused.
  ASSERT_EQ(Call("equalizer.SetNumBands(101)"), "set");
  console_->Clear();
  Run("return (this.equalizer.SetEQData(this.equalizer.GetEQData()));", player.Get());
  EXPECT_NE(console_->All().find("Invalid number of bands. Must be between 1 and 100."),
            std::string::npos);
}

// Counts of 0 or 101 give kErrOutOfRange; a gain of 1.5 or a width of 0.5 gives kErrMissingArg.
// The band count still being 20 shows that a rejected array changes nothing, even when its first
// element is good.
TEST_F(ControlObjectsTest, PeerChecksItsArgumentsAndChangesNothingOnFailure) {
  const EqualizerBandData good{1000, 500, 0.5};
  const EqualizerBandData badGain{1000, 500, 1.5};
  const EqualizerBandData badWidth{1000, 0.5, 0.5};
  EXPECT_EQ(eq->SetEQData(&good, 0), kErrOutOfRange);
  const std::vector<EqualizerBandData> many(101, good);
  EXPECT_EQ(eq->SetEQData(many.data(), 101), kErrOutOfRange);
  const EqualizerBandData mixed[] = {good, badGain};
  EXPECT_EQ(eq->SetEQData(mixed, 2), kErrMissingArg);
  EXPECT_EQ(eq->SetEQData(&badWidth, 1), kErrMissingArg);
  EXPECT_EQ(eq->GetNumBands(), 20);
  // Only the first element is read, so the layout shrinks to that one good band and index 1 is now
  // out of range.
  EXPECT_EQ(eq->SetEQData(mixed, 1), 0);
  EXPECT_EQ(eq->GetNumBands(), 1);
  double gain = 0;
  EXPECT_EQ(eq->GetBandGain(1, &gain), kErrOutOfRange);
  EXPECT_EQ(eq->SetBandGain(0, -1.01), kErrMissingArg);
  EXPECT_EQ(eq->SetBandGain(-1, 0.0), kErrOutOfRange);
  EXPECT_EQ(eq->SetNumBands(-5), kErrOutOfRange);

  // Everything the layout holds is stored, in the filter's own terms.
  const BandLayout stored = ReadBandLayout(Stored(u"EQUALIZER").Get());
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].frequency, 1000.0);
  EXPECT_EQ(stored[0].width, 500.0);
  EXPECT_EQ(stored[0].gain, 0.5);
}

// A second argument of 1 adds a listener and 0 removes it. A native listener can be added only
// once, while the same script may be bound twice.
TEST_F(ControlObjectsTest, ListenersHearWhatChangedAndMayCallBackFromAnotherThread) {
  CountingCallback native;
  ASSERT_EQ(eq->RegisterCallback(&native, 1), 0);
  EXPECT_EQ(eq->RegisterCallback(&native, 1), kErrAlreadyPresent);
  const std::string script = "equalizer.RegisterChangeCallback(\"::log.t |= $params[1];\", this)";
  ASSERT_EQ(Call(script), "registered");
  ASSERT_EQ(Call(script), "registered");  // a second binding of the same script

  ASSERT_EQ(Call("equalizer.SetBandGain(0, 0.5)"), "set");
  // Each of the two bindings appends `$params[1]`, which is false after a gain change and true
  // after a band-count change.
  EXPECT_EQ(Log(), "falsefalse");
  ASSERT_EQ(Call("equalizer.SetNumBands(10)"), "set");
  EXPECT_EQ(Log(), "falsefalsetruetrue");
  ASSERT_EQ(Call("equalizer.Reset()"), "reset");
  // Gain, band count and Reset each notified once.
  EXPECT_EQ(native.calls.load(), 3);

  // Notified with no lock held: a listener may wait on a thread that reads the bands.
  native.during = [this] {
    int32_t seen = -1;
    std::thread reader([&] { seen = eq->GetNumBands(); });
    reader.join();
    EXPECT_EQ(seen, 10);
  };
  EXPECT_EQ(eq->SetBandGain(1, 0.25), 0);
  native.during = nullptr;

  // One call with an empty script removes both bindings for this object, so the second call finds
  // nothing.
  ASSERT_EQ(Call("equalizer.UnregisterChangeCallback(\"\", this)"), "unregistered");
  EXPECT_EQ(Call("equalizer.UnregisterChangeCallback(\"\", this)"),
            "Error registering equalizer callback.");
  ASSERT_EQ(eq->RegisterCallback(&native, 0), 0);
  EXPECT_EQ(eq->RegisterCallback(&native, 0), kErrNotFound);
  ASSERT_EQ(Value("::log.t = \"\";"), "");
  // With every listener gone the log stays empty. The native count stays at 4: the three above
  // plus the SetBandGain(1, 0.25) inside the hook test.
  ASSERT_EQ(Call("equalizer.SetBandGain(0, 0.75)"), "set");
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(native.calls.load(), 4);
}

TEST_F(ControlObjectsTest, ListenersMayUnregisterThemselvesAndOthersWhileHearing) {
  // Both controls keep their native listeners the same way.
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    // Registration on whichever control this pass tests.
    auto update = [&](MEffectChangeCallback* c, int32_t add) {
      return which == 0 ? eq->RegisterCallback(c, add) : pab->RegisterCallback(c, add);
    };
    CountingCallback first;
    CountingCallback second;
    ASSERT_EQ(update(&first, 1), 0);
    ASSERT_EQ(update(&second, 1), 0);
    EXPECT_EQ(update(nullptr, 1), kErrMissingArg);
    // The first goes and takes the second with it: the second, removed before its turn, is not
    // called, and neither call waits on the list.
    first.during = [&] {
      EXPECT_EQ(update(&first, 0), 0);
      EXPECT_EQ(update(&second, 0), 0);
    };
    EXPECT_EQ(which == 0 ? eq->SetBandGain(0, 0.5) : pab->SetPitch(2.0), 0);
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(second.calls.load(), 0);
    first.during = nullptr;
    // No listeners remain, so this change reaches no one.
    EXPECT_EQ(which == 0 ? eq->SetBandGain(0, 0.25) : pab->SetPitch(1.5), 0);
    EXPECT_EQ(first.calls.load(), 1);
    EXPECT_EQ(update(&first, 0), kErrNotFound);
  }
}

TEST_F(ControlObjectsTest, PitchFunctionsCheckRangesStoreAllThreeAndNotify) {
  CountingCallback native;
  void* face = nullptr;
  // The native listener is added through the interface found by QueryInterface, not through the
  // class.
  ASSERT_EQ(pab->QueryInterface(kIID_MPitchAmpBalanceControl, &face, 0, 0), 0);
  ASSERT_EQ(static_cast<MPitchAmpBalanceControl*>(face)->RegisterCallback(&native, 1), 0);
  ASSERT_EQ(Call("PitchAmpBal.RegisterChangeCallback(\"::log.t |= \\\"x\\\";\", this)"),
            "registered");
  struct Case {
    const char* call;
    const char* answer;
  };
  // The defaults are pitch 1 and balance 0. Balance 1.5, pitch 0.1 and amplification 8.5 are
  // refused.
  const Case cases[] = {
      {"PitchAmpBal.GetPitch()", "1"},
      {"PitchAmpBal.SetBalance(1.5)", "Value is out of range."},
      {"PitchAmpBal.GetBalance()", "0"},
      {"PitchAmpBal.SetPitch(0.1)", "Value is out of range."},
      {"PitchAmpBal.SetAmplification(8.5)", "Value is out of range."},
      {"PitchAmpBal.SetPitch(1.3)", "set"},
      {"PitchAmpBal.SetBalance(-1)", "set"},
      {"PitchAmpBal.GetPitch()", "1.3"},
      {"PitchAmpBal.GetBalance()", "-1"},
      {"PitchAmpBal.GetAmplification(2)", "Invalid Parameters"},
      {"PitchAmpBal.UnregisterChangeCallback(\"\", this)", "unregistered"},
      {"PitchAmpBal.UnregisterChangeCallback(\"\", this)", "Error registering equalizer callback."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Call(c.call), c.answer) << c.call;
  // Only the two accepted sets notified, so rejected values notify no one.
  EXPECT_EQ(Log(), "xx");
  EXPECT_EQ(native.calls.load(), 2);
  RefPtr<MPreferenceStore> stored = Stored(u"PitchAmpBal");
  double v = 0;
  // Amplification was never set by a script, yet its value of 1.0 is stored along with the other
  // two.
  ASSERT_EQ(stored->GetDouble(u"pitch", &v), 0);
  EXPECT_EQ(v, 1.3);
  ASSERT_EQ(stored->GetDouble(u"amplification", &v), 0);
  EXPECT_EQ(v, 1.0);
  // The native face takes what it is given; only scripts are held to the ranges.
  EXPECT_EQ(pab->SetPitch(12.0), 0);
  EXPECT_EQ(Call("PitchAmpBal.GetPitch()"), "12");
}

TEST_F(ControlObjectsTest, SettingsSurviveARestartAndReachNewAndPlayingFilters) {
  ASSERT_EQ(Call("equalizer.SetBandGain(10, 1)"), "set");
  ASSERT_EQ(Call("PitchAmpBal.SetPitch(2)"), "set");
  ASSERT_EQ(Call("PitchAmpBal.SetAmplification(0.5)"), "set");

  // A filter of a chain already playing hears of it through the reload message.
  FilterHarness playing{[] { return RefPtr<MAudioModule>(EqualizerFilter::Make().Get()); },
                        &registry};
  RefPtr<MPreferenceStore> chainSection = Stored(u"Equalizer");
  ASSERT_EQ(playing.Properties()->LoadSettings(chainSection.Get()), 0);
  // This change lands after the playing filter loaded its settings. The measurement below sees it
  // only because of the reload message.
  ASSERT_EQ(Call("equalizer.SetBandGain(11, -0.5)"), "set");
  playing.Properties()->SendFilterMessage(kEqualizerReloadMessage, 0);

  // A restart: new control objects read what the old ones stored.
  auto eq2 = EqualizerControl::Make();
  auto pab2 = PitchAmpBalanceControl::Make();
  eq2->Init(section.Get());
  pab2->Init(section.Get());
  double gain = 0;
  ASSERT_EQ(eq2->GetBandGain(10, &gain), 0);
  EXPECT_EQ(gain, 1.0);
  ASSERT_EQ(eq2->GetBandGain(11, &gain), 0);
  EXPECT_EQ(gain, -0.5);
  double pitch = 0;
  pab2->GetPitch(&pitch);
  EXPECT_EQ(pitch, 2.0);

  // A new chain's filters, given the player's section under their module names.
  FilterHarness pitchFilter{
      [] { return RefPtr<MAudioModule>(PitchAmpBalanceFilter::Make().Get()); }};
  ASSERT_EQ(pitchFilter.Properties()->LoadSettings(Stored(u"PitchAmpBal").Get()), 0);
  double v = 0;
  pitchFilter.Properties()->GetNumber(u"pitch", &v);
  EXPECT_EQ(v, 2.0);
  pitchFilter.Properties()->GetNumber(u"amplification", &v);
  EXPECT_EQ(v, 0.5);

  // The playing equalizer now boosts band 10 and cuts band 11, as the analytic response says.
  const BandLayout layout = DefaultLayout();
  const double f = layout[10].frequency;
  const std::vector<double> out =
      playing.Run(MakeSine(f, 0.1, 44100, 44100, 1), 44100, 1, kF32, 1152);
  // Only the second half is measured, once the filters have settled.
  const std::vector<double> tail(out.begin() + 22050, out.end());
  const double measured =
      Goertzel(tail.data(), WholeCycleCount(f, 44100, tail.size()), f, 44100).amplitude;
  // The expected gain comes from both stages in cascade, so band 11's cut also counts at band 10's
  // frequency. Measurement and expectation must agree within 0.05 dB.
  const std::vector<BandStage> stages = {
      BandPassStage(layout[10].frequency, layout[10].width, 44100, 1.0, true),
      BandPassStage(layout[11].frequency, layout[11].width, 44100, -0.5, true)};
  EXPECT_NEAR(ToDb(measured / 0.1), ToDb(std::abs(CascadeResponse(stages, f, 44100))), 0.05);
}

}  // namespace
}  // namespace vk2::test
