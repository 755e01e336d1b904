// The visual control object as scripts and visual windows meet it: a real script engine with
// `visuals` under a player object, the handler over the built plug-in folder, recording windows,
// and group state in an in-memory preference tree.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/util/guid_text.h"
#include "foundation/util/result.h"
#include "gui/visual_control/visual_control_object.h"
#include "interfaces/ids.h"
#include "platform/environment.h"
#include "tests/script/script_fixture.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_folder.h"
#include "tests/visual/visual_test_support.h"

namespace vk2::test {
namespace {

// A visual window as a group drives it: records what it is told.
class RecordingWindow final : public MVisualGroupWindow {
 public:
  // Records the id and counts every call, so tests can tell when a group set a window's visual
  // again from when it only kept the same one.
  int32_t SetVisual(uint32_t id) override {
    visual = id;
    ++setCalls;
    return kOk;
  }
  uint32_t GetVisualId() override { return visual; }
  // Each message is kept as its text, a colon and the argument, e.g. "reloadvk1vissettings" with 3
  // becomes "reloadvk1vissettings:3".
  int32_t SendFilterMessage(const char16_t* message, int32_t argument) override {
    messages.push_back(Utf8(TString(message)) + ":" + std::to_string(argument));
    return kOk;
  }
  // A non-null effect adds its class id once and a null one removes it, so the list holds each
  // enabled class id at most once, in the order first enabled.
  int32_t EnablePostEffect(const Guid& classId, MVisualPostEffect* effect) override {
    auto it = std::find(effects.begin(), effects.end(), classId);
    if (effect && it == effects.end()) effects.push_back(classId);
    if (!effect && it != effects.end()) effects.erase(it);
    return kOk;
  }
  // Replaces the caller's vector with the recorded list.
  void GetPostEffects(std::vector<Guid>* classIds) override { *classIds = effects; }

  // Zero means the window shows nothing; a group hands such a window a visual when it joins, while
  // a test can preset a nonzero id to offer the window's own visual.
  uint32_t visual = 0;
  int setCalls = 0;
  std::vector<std::string> messages;
  std::vector<Guid> effects;
};

// Records each group change as the group name followed by "+" when added is nonzero and "-"
// otherwise, e.g. "main+" then "main-".
class CountingListener final : public MVisualGroupListener {
 public:
  void OnGroupChange(const char16_t* group, int32_t added) override {
    calls.push_back(Utf8(TString(group)) + (added ? "+" : "-"));
  }
  std::vector<std::string> calls;
};

// As scripts see factory ids: the text of the id without braces.
std::string IdText(const Guid& id) {
  // Drops the first and last characters of the formatted id, which are taken to be the braces.
  const std::string text = Utf8(FormatGuidText(id));
  return text.substr(1, text.size() - 2);
}
// The handler class id in the form scripts pass to the post-effect calls.
const std::string kEffectId = IdText(kVisualHandlerClass);
// An id that none of the offered post effects has, so no post effect can be made for it.
constexpr Guid kUnknownEffect = MakeGuid("01234567-89AB-CDEF-0123-456789ABCDEF");

class VisualControlTest : public ScriptTest {
 protected:
  // The player object exists before the control attaches to it. The control's section is opened at
  // "velkora/gui/visualcontrol", the same path that Stored reads group subsections from.
  void SetUp() override {
    ScriptTest::SetUp();
    player = MakeObject("player");
    section = f.runtime.Registry().NewPreferences();
    ASSERT_EQ(section->OpenSection(u"velkora/gui/visualcontrol", 1), 0);
    control = VisualControl::Make(f.host.Get(), section.Get());
    ASSERT_TRUE(control);
    // The control is given the player object's address as an integer.
    ASSERT_EQ(control->AttachTo(reinterpret_cast<uintptr_t>(player.Get())), kOk);
  }
  // The script methods are unregistered from the engine before the references to the control and
  // the player are dropped, and only then does the base teardown run.
  void TearDown() override {
    control->Script()->UnregisterFromEngine(nullptr);
    control = nullptr;
    player = nullptr;
    ScriptTest::TearDown();
  }
  // Adds every built plug-in through one wildcard path.
  void LoadAll() { ASSERT_EQ(f.host->AddFiles(Utf16(PluginPath("*.vvp")).c_str()), kOk); }
  // Walks the host's ids from GetNextId(0) until it answers 0, so the result is in host order:
  // front() is the first visual and back() is the last.
  std::vector<uint32_t> Ids() {
    std::vector<uint32_t> ids;
    for (uint32_t id = f.host->GetNextId(0); id; id = f.host->GetNextId(id))
      ids.push_back(id);
    return ids;
  }

  // The value of a call on `visuals`, or the error text it reported.
  std::string Call(const std::string& call) {
    // Cleared first so that an error from an earlier call cannot be matched.
    console_->Clear();
    std::string value;
    if (Run("return (this.visuals." + call + ");", player.Get(), &value) == 0) return value;
    const std::string all = console_->All();
    if (all.find("Invalid Parameters") != std::string::npos) return "Invalid Parameters";
    const size_t colon = all.find(": ");
    return colon == std::string::npos ? all
                                      : all.substr(colon + 2, all.find('\n', colon) - colon - 2);
  }
  // Opens a fresh store on the group's subsection under the control's section, so a test can write
  // group state before a call and read back what the control wrote after it.
  RefPtr<MPreferenceStore> Stored(const char16_t* group) {
    RefPtr<MPreferenceStore> s = f.runtime.Registry().NewPreferences();
    s->OpenSection(TString::Format(u"velkora/gui/visualcontrol/%s", group).c_str(), 1);
    return s;
  }
  std::string StoredVisual(const char16_t* group) {
    TString name;
    Stored(group)->GetString(u"VisualName", &name);
    return Utf8(name);
  }
  // Counts the groups the control holds at this moment. Tests use it to check that calls without
  // any window form no group.
  size_t GroupCount() {
    std::vector<TString> names;
    control->GetGroupNames(&names);
    return names.size();
  }

  // Scripts load plug-ins only from a visuals folder: the user's own here is the built plug-in
  // folder, reached through a link.
  void UsePluginFolderAsTheUsersVisualsFolder() {
    // Points the user config home at the temporary folder. The mkdir asserts success, so this can
    // run only once per test.
    SetEnv("XDG_CONFIG_HOME", config_.Path());
    ASSERT_EQ(::mkdir((config_ / "velkora2").c_str(), 0700), 0);
    const std::string plugins = std::filesystem::path(PluginPath("g1_recorder.vvp")).parent_path();
    // The link makes "velkora2/vis" under the config home resolve to the folder that holds the
    // built plug-ins.
    ASSERT_EQ(::symlink(plugins.c_str(), (config_ / "velkora2/vis").c_str()), 0);
  }

  ScopedEnvironment environment_{"XDG_CONFIG_HOME"};
  TempFolder config_;
  // Declared before player, section and control, so those references are released before the
  // fixture that owns the host and runtime is destroyed.
  HostFixture f;
  RefPtr<MScriptObject> player;
  RefPtr<MPreferenceStore> section;
  RefPtr<VisualControl> control;
};

// The same file is refused with "Failed" before the link exists and loads once it does. Ids are
// then given in load order, 1 and 2.
TEST_F(VisualControlTest, ListsAndDescribesTheLoadedVisuals) {
  EXPECT_EQ(Call("GetVisualList()"), "");
  // Not yet a visuals folder: refused, and nothing loaded.
  EXPECT_EQ(Call("LoadVisual(\"" + PluginPath("g1_recorder.vvp") + "\")"), "Failed");
  EXPECT_EQ(Call("GetVisualList()"), "");
  ASSERT_NO_FATAL_FAILURE(UsePluginFolderAsTheUsersVisualsFolder());
  ASSERT_EQ(Call("LoadVisual(\"" + PluginPath("g1_recorder.vvp") + "\")"), "");
  ASSERT_EQ(Call("LoadVisual(\"" + PluginPath("nested/g1_plain.vvp") + "\")"), "");
  EXPECT_EQ(Call("GetVisualList()"), "{1, 2}");
  const std::string recorder = PluginPath("g1_recorder.vvp");
  EXPECT_EQ(Call("GetVisualInfo(1)"),
            "{id: 1, name: " + recorder + ", author: unknown, version: 1}");
  // The list is indexed from zero: element 1 is the second visual, id 2.
  EXPECT_EQ(
      Value("$l = this.visuals.GetVisualInfoList(); return ($l[1]);", player.Get()),
      "{id: 2, name: " + PluginPath("nested/g1_plain.vvp") + ", author: unknown, version: 1}");
  struct Case {
    std::string call;
    std::string answer;
  };
  // An unknown id gives "Invalid ID" and a wrong argument count gives "Invalid Parameters". "77"
  // is read as an id and "nowhere.vvp" as a file that is not loaded, and both give "Invalid ID".
  const Case failures[] = {
      {"GetVisualInfo(9)", "Invalid ID"},
      {"GetVisualList(1)", "Invalid Parameters"},
      {"GetVisualInfo()", "Invalid Parameters"},
      {"UnloadVisual(\"77\")", "Invalid ID"},
      {"UnloadVisual(\"nowhere.vvp\")", "Invalid ID"},
      {"LoadVisual()", "Invalid Parameters"},
  };
  // Streaming the call names the failing case in the output.
  for (const Case& c : failures)
    EXPECT_EQ(Call(c.call), c.answer) << c.call;
}

TEST_F(VisualControlTest, UnloadVisualReadsDigitsAsAnIdAndOtherTextAsAFileName) {
  LoadAll();
  // The probe is kept apart so the file-name form can be tried on a visual that is not also
  // unloaded by id.
  const uint32_t probe = f.IdOfFile("g1_probe.vvp");
  std::vector<uint32_t> others;
  for (uint32_t id : Ids()) {
    if (id != probe) others.push_back(id);
  }
  ASSERT_GE(others.size(), 2u);
  // "0x2" and "2" both name the visual with id 2; letters first name a file.
  EXPECT_EQ(Call("UnloadVisual(\"0x" + std::to_string(others[0]) + "\")"), "");
  EXPECT_EQ(f.ById(others[0]), nullptr);
  EXPECT_EQ(Call("UnloadVisual(\"" + PluginPath("g1_probe.vvp") + "\")"), "");
  EXPECT_EQ(f.ById(probe), nullptr);
  // Digits beyond 32 bits name no visual, not the one they would wrap round to.
  EXPECT_EQ(Call("UnloadVisual(\"" + std::to_string((uint64_t{1} << 32) + others[1]) + "\")"),
            "Invalid ID");
  EXPECT_NE(f.ById(others[1]), nullptr);
  EXPECT_EQ(Call("UnloadVisual(\"" + std::to_string(others[1]) + "\")"), "");
  EXPECT_EQ(f.ById(others[1]), nullptr);
  // An id already unloaded names nothing the second time.
  EXPECT_EQ(Call("UnloadVisual(\"" + std::to_string(others[1]) + "\")"), "Invalid ID");
}

TEST_F(VisualControlTest, SteppingWrapsAroundAndFollowsEveryWindowOfTheGroup) {
  LoadAll();
  const std::vector<uint32_t> ids = Ids();
  RecordingWindow a;
  RecordingWindow b;
  ASSERT_EQ(control->JoinGroup(&a, u"main"), kOk);
  // Window a starts at 0, so joining gives it the host's first id; b joins the existing group and
  // takes the same id.
  EXPECT_EQ(a.visual, ids.front()) << "a window showing nothing gets the host's first visual";
  ASSERT_EQ(control->JoinGroup(&b, u"main"), kOk);
  EXPECT_EQ(b.visual, ids.front());

  // Stepping runs through the group, so one call moves every member.
  EXPECT_EQ(Call("GroupPrevVisual(\"main\")"), "");
  EXPECT_EQ(a.visual, ids.back()) << "previous of the first wraps to the last";
  EXPECT_EQ(Call("GroupNextVisual(\"main\")"), "");
  EXPECT_EQ(b.visual, ids.front()) << "next of the last wraps to the first";
  EXPECT_EQ(Call("GroupSetVisual(\"main\", " + std::to_string(ids[2]) + ")"), "");
  EXPECT_EQ(a.visual, ids[2]);
  EXPECT_EQ(b.visual, ids[2]);
  // The script call itself reports no error for an unknown id; only the group's visual stays
  // unchanged.
  EXPECT_EQ(Call("GroupSetVisual(\"main\", 999)"), "");
  EXPECT_EQ(a.visual, ids[2]) << "an unknown id leaves the group as it was";
  EXPECT_EQ(Call("GroupSetVisual(\"main\")"), "Invalid Parameters");

  // Once both windows have left, the group is gone from the control, but its visual's name remains
  // under "VisualName".
  control->LeaveGroup(&a, u"main");
  control->LeaveGroup(&b, u"main");
  EXPECT_EQ(GroupCount(), 0u);
  TString name;
  f.ById(ids[2])->GetName(&name);
  EXPECT_EQ(StoredVisual(u"main"), Utf8(name)) << "the last window out stores the group";

  // The group forms again around a new window with its stored visual.
  RecordingWindow c;
  control->JoinGroup(&c, u"main");
  EXPECT_EQ(c.visual, ids[2]);
  control->LeaveGroup(&c, u"main");
}

// With no visual loaded, stepping leaves the window at 0. After one file is added to this fresh
// host it gets id 1, and the next step moves the window to it.
TEST_F(VisualControlTest, WithOneVisualOrNoneSteppingChangesNothing) {
  RecordingWindow a;
  control->JoinGroup(&a, u"g");
  EXPECT_EQ(Call("GroupNextVisual(\"g\")"), "");
  EXPECT_EQ(a.visual, 0u);
  ASSERT_EQ(f.host->AddFile(Utf16(PluginPath("g1_recorder.vvp"))), kOk);
  EXPECT_EQ(Call("GroupNextVisual(\"g\")"), "");
  EXPECT_EQ(a.visual, 1u);
  // The count taken here shows that later steps with a single visual make no SetVisual call at
  // all.
  const int calls = a.setCalls;
  EXPECT_EQ(Call("GroupNextVisual(\"g\")"), "");
  EXPECT_EQ(Call("GroupPrevVisual(\"g\")"), "");
  EXPECT_EQ(a.setCalls, calls) << "the only visual is not set again";
  control->LeaveGroup(&a, u"g");
}

// Every call here writes to the store for "idle" without a window ever forming the group, which
// GroupCount checks after each one.
TEST_F(VisualControlTest, AGroupWithNoWindowIsChangedInTheStoreAndLeavesNoGroup) {
  LoadAll();
  const std::vector<uint32_t> ids = Ids();
  EXPECT_EQ(Call("GroupIsPostEffectEnabled(\"idle\", \"" + kEffectId + "\")"), "false");
  EXPECT_EQ(GroupCount(), 0u);
  EXPECT_EQ(Call("GroupSetVisual(\"idle\", " + std::to_string(ids[1]) + ")"), "");
  EXPECT_EQ(Call("GroupEnablePostEffect(\"idle\", \"" + kEffectId + "\", 1)"), "enabled");
  EXPECT_EQ(GroupCount(), 0u);
  TString name;
  f.ById(ids[1])->GetName(&name);
  EXPECT_EQ(StoredVisual(u"idle"), Utf8(name));
  EXPECT_EQ(Call("GroupIsPostEffectEnabled(\"idle\", \"" + kEffectId + "\")"), "true");
  EXPECT_EQ(GroupCount(), 0u);

  // A window that joins gets the stored visual and post effects.
  RecordingWindow w;
  // The joining window receives both the visual id and the post-effect list that the calls stored.
  control->JoinGroup(&w, u"idle");
  EXPECT_EQ(w.visual, ids[1]);
  EXPECT_EQ(w.effects, std::vector<Guid>{kVisualHandlerClass});
  control->LeaveGroup(&w, u"idle");
}

// The stored visual of a group is written only when the host knows the group's visual: calls
// on a group while its visual is not loaded (here none is) keep the stored name for a later
// start. Once visuals are loaded the group shows one, and that one is stored.
TEST_F(VisualControlTest, AStoredVisualNameOutlivesCallsWhileTheHostDoesNotKnowIt) {
  // Stores a name that no loaded visual has, since no visuals are loaded at this point.
  Stored(u"scope")->SetString(u"VisualName", u"Scope");
  const std::string calls[] = {
      "GroupIsPostEffectEnabled(\"scope\", \"" + kEffectId + "\")",
      "GroupNextVisual(\"scope\")",
      "GroupPrevVisual(\"scope\")",
      "GroupSetVisual(\"scope\", 7)",
      "GroupEnablePostEffect(\"scope\", \"" + kEffectId + "\", 1)",
  };
  // Each call's answer is ignored; only the stored name and the group count are checked after it.
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    Call(call);
    EXPECT_EQ(StoredVisual(u"scope"), "Scope");
    EXPECT_EQ(GroupCount(), 0u);
  }
  // The post effects are stored all the same.
  EXPECT_EQ(Call("GroupIsPostEffectEnabled(\"scope\", \"" + kEffectId + "\")"), "true");
  // This window shows nothing the host knows, so its joining and leaving leave the stored name as
  // it was.
  RecordingWindow window;
  control->JoinGroup(&window, u"scope");
  control->LeaveGroup(&window, u"scope");
  EXPECT_EQ(StoredVisual(u"scope"), "Scope");

  LoadAll();
  const std::vector<uint32_t> ids = Ids();
  ASSERT_FALSE(ids.empty());
  // With visuals loaded the query gives the group a visual; the stored name does not match any of
  // them, so the first loaded one is shown and stored.
  EXPECT_EQ(Call("GroupIsPostEffectEnabled(\"scope\", \"" + kEffectId + "\")"), "true");
  TString first;
  f.ById(ids[0])->GetName(&first);
  EXPECT_EQ(StoredVisual(u"scope"), Utf8(first)) << "no visual of the stored name is loaded";
}

TEST_F(VisualControlTest, ANewGroupTakesTheFirstWindowsStateUnlessTheStoreSaysOtherwise) {
  LoadAll();
  const std::vector<uint32_t> ids = Ids();
  // Nothing stored: the group takes the window's visual and post effects.
  RecordingWindow first;
  // The window comes in already showing ids[1] with an effect that cannot be made, and the group
  // adopts both unchanged.
  first.visual = ids[1];
  first.effects = {kUnknownEffect};
  control->JoinGroup(&first, u"keep");
  EXPECT_EQ(first.visual, ids[1]);
  EXPECT_EQ(first.setCalls, 0) << "a window's own visual is not set again";
  EXPECT_EQ(control->GroupIsPostEffectEnabled(u"keep", kUnknownEffect), 1);
  control->LeaveGroup(&first, u"keep");

  // Stored: the stored list wins; an effect not stored is dropped from the window, a stored one
  // that cannot be made is left out.
  const Guid stored[] = {kVisualHandlerClass, kUnknownEffect};
  // Stores a list of length 1, only the handler class. The joining window's unknown effect is
  // taken off and the handler is added.
  Stored(u"keep")->SetGuidList(u"PostEffects", stored, 1);
  RecordingWindow second;
  second.effects = {kUnknownEffect};
  control->JoinGroup(&second, u"keep");
  // ids[1] was stored when the first window left.
  EXPECT_EQ(second.visual, ids[1]) << "the stored visual";
  EXPECT_EQ(second.effects, std::vector<Guid>{kVisualHandlerClass});
  control->LeaveGroup(&second, u"keep");
  // Stores both entries. The unknown one cannot be made, so it is neither put on the window nor
  // reported as enabled.
  Stored(u"keep")->SetGuidList(u"PostEffects", stored, 2);
  RecordingWindow third;
  control->JoinGroup(&third, u"keep");
  EXPECT_EQ(third.effects, std::vector<Guid>{kVisualHandlerClass});
  EXPECT_EQ(control->GroupIsPostEffectEnabled(u"keep", kUnknownEffect), 0);
  control->LeaveGroup(&third, u"keep");
}

TEST_F(VisualControlTest, PostEffectsAreEnabledOnceAndDisabledQuietly) {
  RecordingWindow a;
  RecordingWindow b;
  control->JoinGroup(&a, u"fx");
  control->JoinGroup(&b, u"fx");
  const std::string enable = "GroupEnablePostEffect(\"fx\", \"" + kEffectId + "\", ";
  // The answer is "disabled" even though nothing was enabled yet.
  EXPECT_EQ(Call(enable + "0)"), "disabled") << "disabling what is not enabled succeeds";
  EXPECT_EQ(Call(enable + "1)"), "enabled");
  EXPECT_EQ(Call(enable + "1)"), "enabled");
  EXPECT_EQ(a.effects.size(), 1u);
  EXPECT_EQ(b.effects.size(), 1u);
  EXPECT_EQ(control->GroupIsPostEffectEnabled(u"fx", kVisualHandlerClass), 1);
  // The script reports the failure as text, while the direct call returns a negative result; in
  // both cases the effect is not recorded as enabled.
  EXPECT_EQ(Call("GroupEnablePostEffect(\"fx\", \"" + IdText(kUnknownEffect) + "\", 1)"),
            "Invalid Factory ID for post effect");
  EXPECT_LT(control->GroupEnablePostEffect(u"fx", kUnknownEffect, 1), 0);
  EXPECT_EQ(control->GroupIsPostEffectEnabled(u"fx", kUnknownEffect), 0);
  EXPECT_EQ(Call(enable + "0)"), "disabled");
  EXPECT_TRUE(a.effects.empty());
  EXPECT_TRUE(b.effects.empty());
  // Text that does not parse as an id is treated as a parameter error, not as a factory error.
  EXPECT_EQ(Call("GroupEnablePostEffect(\"fx\", \"not an id\", 1)"), "Invalid Parameters");
  control->LeaveGroup(&a, u"fx");
  control->LeaveGroup(&b, u"fx");
}

TEST_F(VisualControlTest, PostEffectListGivesNamesAndFactoryIds) {
  // The list holds exactly one entry: the handler class under the name Velkora1VisPostEffect.
  EXPECT_EQ(Call("GetPostEffectList()"),
            "{{name: Velkora1VisPostEffect, description: Velkora1-style visual post-effects, "
            "factoryID: " +
                kEffectId + "}}");
}

TEST_F(VisualControlTest, FilterMessagesReachTheGroupsWindowsInJoiningOrder) {
  RecordingWindow a;
  RecordingWindow b;
  control->JoinGroup(&a, u"m");
  control->JoinGroup(&b, u"m");
  // The message and argument reach each member of "m" unchanged.
  EXPECT_EQ(control->SendFilterMessage(u"m", u"reloadvk1vissettings", 3), kOk);
  EXPECT_EQ(a.messages, std::vector<std::string>{"reloadvk1vissettings:3"});
  EXPECT_EQ(b.messages, a.messages);
  // A group with no members answers kErrNotFound, and the count that follows shows no group was
  // formed.
  EXPECT_EQ(control->SendFilterMessage(u"none", u"x", 0), kErrNotFound);
  EXPECT_EQ(GroupCount(), 1u) << "a filter message makes no group";
  control->LeaveGroup(&a, u"m");
  control->LeaveGroup(&b, u"m");
}

TEST_F(VisualControlTest, ListenersAndScriptsHearWindowsJoinAndLeave) {
  CountingListener listener;
  EXPECT_EQ(control->AddRemoveGroupListener(&listener, 1), kOk);
  // Adding the same listener again is refused with kErrAlreadyPresent.
  EXPECT_EQ(control->AddRemoveGroupListener(&listener, 1), kErrAlreadyPresent);
  RefPtr<MScriptObject> log = MakeObject("log");
  // Registered as a global so the callback script can reach it as ::log.
  Engine()->AddGlobal(static_cast<MUnknown*>(log.Get()), nullptr);
  ASSERT_EQ(Value("::log.t = \"\";"), "");
  // The callback appends the group name, the "what" entry of its second parameter and a semicolon
  // to ::log.t.
  EXPECT_EQ(Call("RegisterGroupChangeCallback(\"main\", \"::log.t |= $params[0] | "
                 "$params[1][\\\"what\\\"] | \\\";\\\";\")"),
            "registered");

  RecordingWindow w;
  control->JoinGroup(&w, u"main");
  control->LeaveGroup(&w, u"main");
  // The window is already out of the group, yet the listener and the script are still told of this
  // leave.
  control->LeaveGroup(&w, u"main");  // not a member: still told
  // A null window joining "other" is heard by neither the listener nor the script, as the two
  // expectations below show.
  control->JoinGroup(nullptr, u"other");
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"main+", "main-", "main-"}));
  EXPECT_EQ(Value("return (::log.t);"), "mainadd;mainremove;mainremove;");

  // A script text other than the registered one still answers "unregistered", and the log stays
  // unchanged after the next join.
  EXPECT_EQ(Call("UnregisterGroupChangeCallback(\"main\", \"any script\")"), "unregistered");
  control->JoinGroup(&w, u"main");
  EXPECT_EQ(Value("return (::log.t);"), "mainadd;mainremove;mainremove;");
  control->LeaveGroup(&w, u"main");
  // Pairs with the earlier join of a null window to "other".
  control->LeaveGroup(nullptr, u"other");
  EXPECT_EQ(control->AddRemoveGroupListener(&listener, 0), kOk);
  // Removing a listener that is already gone answers kErrNotFound.
  EXPECT_EQ(control->AddRemoveGroupListener(&listener, 0), kErrNotFound);
  Engine()->RemoveGlobal(u"log");
}

// The post-effect controls under `visuals.posteffects`, one per offered post effect.
class PostEffectControlTest : public VisualControlTest {
 protected:
  // Calls reach the post effect through the posteffects object under the player's visuals object.
  std::string Effect(const std::string& call) {
    return Call("posteffects.Velkora1VisPostEffect." + call);
  }
  // Opens the path where the control keeps this post effect's settings for one group, so a test
  // can check what a Set wrote.
  RefPtr<MPreferenceStore> Settings(const char16_t* group) {
    RefPtr<MPreferenceStore> s = f.runtime.Registry().NewPreferences();
    s->OpenSection(TString::Format(u"visuals/groups/%s/Velkora1VisPostEffect", group).c_str(), 1);
    return s;
  }
};

TEST_F(PostEffectControlTest, SettingsAreReadAndWrittenPerGroupWithoutAWindow) {
  struct Case {
    std::string call;
    std::string answer;
  };
  // "0x10" and "4294967296" are both accepted and then read back as "1". "2" and "soft" for fade
  // are refused with the same text as an unknown name, and fade keeps 0.5.
  const Case cases[] = {
      {"Set(\"a\", \"fade\", \"0.5\")", "set"},
      {"Get(\"a\", \"fade\")", "0.5"},
      // Refused as text and as a number, taken as the integer 16.
      {"Set(\"a\", \"blur\", \"0x10\")", "set"},
      {"Get(\"a\", \"blur\")", "1"},
      // Too large for an integer: saturated, so still on rather than wrapped round to off.
      {"Set(\"a\", \"blur\", \"4294967296\")", "set"},
      {"Get(\"a\", \"blur\")", "1"},
      {"Get(\"a\", \"modulename\")", "Velkora1VisPostEffect"},
      {"Set(\"a\", \"fade\", \"2\")", "The specified setting was not found."},
      {"Set(\"a\", \"fade\", \"soft\")", "The specified setting was not found."},
      {"Set(\"a\", \"nosuch\", \"1\")", "The specified setting was not found."},
      {"Get(\"a\", \"nosuch\")", "The specified setting was not found."},
      {"Get(\"a\", \"fade\")", "0.5"},
      {"Get(\"a\")", "Invalid Parameters"},
      {"Set()", "Invalid Parameters"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Effect(c.call), c.answer) << c.call;
  double fade = 0.0;
  ASSERT_EQ(Settings(u"a")->GetDouble(u"fade", &fade), 0) << "saved under the group";
  EXPECT_EQ(fade, 0.5);
  // Group "b" reads its own value, not the 0.5 written for group "a".
  EXPECT_NE(Effect("Get(\"b\", \"fade\")"), "0.5") << "another group keeps its own";
  // Reading and writing settings formed no group.
  EXPECT_EQ(GroupCount(), 0u);
}

TEST_F(PostEffectControlTest, FilterMessagesGoToTheGroupAndAnUnknownGroupIsNoError) {
  RecordingWindow w;
  control->JoinGroup(&w, u"g");
  // The effect control sends with argument 0, as the recorded "reloadvk1vissettings:0" shows.
  EXPECT_EQ(Effect("SendFilterMessage(\"g\", \"reloadvk1vissettings\")"), "sent");
  EXPECT_EQ(w.messages, std::vector<std::string>{"reloadvk1vissettings:0"});
  // A group with no windows gives an empty answer rather than an error text.
  EXPECT_EQ(Effect("SendFilterMessage(\"none\", \"reloadvk1vissettings\")"), "");
  control->LeaveGroup(&w, u"g");
}

}  // namespace
}  // namespace vk2::test
