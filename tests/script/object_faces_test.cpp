// What each kind of script object answers: QueryInterface for other modules, InternalQueryInterface
// for this one, both at the same address for an interface, and nothing beyond.
#include <cstddef>
#include <iterator>
#include <vector>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "script/object/native_function.h"
#include "script/object/plain_script_object.h"
#include "script/object/script_data_object.h"
#include "tests/script/script_fixture.h"

namespace vk2::test {
namespace {

inline constexpr Guid kIID_FaceProbe = MakeGuid("5A3C0E71-0000-4000-8000-0000000000A1");

// Every id any kind answers, and two nobody does.
const Guid* const kFaceIds[] = {
    &kIID_MScriptObject,      &kIID_ScriptDataEntity, &kIID_MScriptMemberRegistry,
    &kIID_NativeFunction,     &kIID_ScriptNodeImpl,   &kIID_ScriptDataImpl,
    &kIID_MScriptObjectInner, &kIID_MScriptEngine,    &kIID_FaceProbe,
};

struct FaceAnswer {
  const Guid* iid;
  void* at;
};

struct FaceKindCase {
  const char* name;
  MScriptObject* object;
  std::vector<FaceAnswer> served;  // by QueryInterface and InternalQueryInterface alike
  std::vector<FaceAnswer> inside;  // by InternalQueryInterface only
};

void* FindAnswer(const std::vector<FaceAnswer>& answers, const Guid& iid) {
  for (const FaceAnswer& a : answers) {
    if (*a.iid == iid) return a.at;
  }
  return nullptr;
}

void ExpectFaceAnswers(const FaceKindCase& c) {
  SCOPED_TRACE(c.name);
  for (size_t i = 0; i < std::size(kFaceIds); ++i) {
    SCOPED_TRACE(testing::Message() << "id " << i);
    const Guid* iid = kFaceIds[i];
    void* served = FindAnswer(c.served, *iid);
    void* inside = served ? served : FindAnswer(c.inside, *iid);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(c.object->QueryInterface(*iid, &out, 0, 0), served ? kOk : kErrNoInterface);
    EXPECT_EQ(out, served);
    EXPECT_EQ(c.object->InternalQueryInterface(*iid), inside);
    if (!served) continue;
    // Any face leads back to the one object, with the same answers.
    auto* face = static_cast<MUnknown*>(served);
    void* self = nullptr;
    ASSERT_EQ(face->QueryInterface(kIID_MScriptObject, &self, 0, 0), kOk);
    EXPECT_EQ(self, static_cast<void*>(c.object));
    for (const FaceAnswer& a : c.served) {
      void* again = nullptr;
      EXPECT_EQ(face->QueryInterface(*a.iid, &again, 0, 0), kOk);
      EXPECT_EQ(again, a.at);
    }
  }
}

TEST_F(ScriptTest, EachKindAnswersItsInterfacesAtOneAddressAndRefusesTheRest) {
  RefPtr<ScriptDataObject> data = ScriptDataObject::Make();
  RefPtr<ScriptObject> object = ScriptObject::Make();
  RefPtr<NativeFunction> function = NativeFunction::Make();
  const FaceKindCase cases[] = {
      {"data item",
       static_cast<MScriptObject*>(data.Get()),
       {{&kIID_MScriptObject, static_cast<MScriptObject*>(data.Get())},
        {&kIID_ScriptDataEntity, static_cast<ScriptDataEntity*>(data.Get())}},
       {{&kIID_ScriptNodeImpl, static_cast<ScriptNode*>(data.Get())},
        {&kIID_ScriptDataImpl, data.Get()}}},
      {"script object",
       object->AsScriptObject(),
       {{&kIID_MScriptObject, object->AsScriptObject()},
        {&kIID_MScriptMemberRegistry, static_cast<MScriptMemberRegistry*>(object.Get())}},
       {{&kIID_ScriptNodeImpl, static_cast<ScriptNode*>(object.Get())},
        {&kIID_MScriptObjectInner, object->Inner()}}},
      {"native function",
       static_cast<MScriptObject*>(function.Get()),
       {{&kIID_MScriptObject, static_cast<MScriptObject*>(function.Get())},
        {&kIID_NativeFunction, static_cast<MNativeFunctionSetup*>(function.Get())}},
       {{&kIID_ScriptNodeImpl, static_cast<ScriptNode*>(function.Get())}}},
  };
  for (const FaceKindCase& c : cases) {
    ExpectFaceAnswers(c);
    // The kind's own interface is the one GetMemberRegistry names.
    EXPECT_EQ(static_cast<void*>(c.object->GetMemberRegistry()), c.served[1].at) << c.name;
  }
  // What the module reads through those answers.
  EXPECT_EQ(ScriptDataObject::From(data.Get()), data.Get());
  EXPECT_EQ(ScriptDataObject::From(object->AsScriptObject()), nullptr);
  EXPECT_EQ(ScriptDataObject::From(function.Get()), nullptr);
  EXPECT_EQ(ScriptNode::From(function.Get()), static_cast<ScriptNode*>(function.Get()));
  EXPECT_EQ(ScriptNode::From(nullptr), nullptr);
}

// The outer object of an aggregated script object: it serves a probe face itself and hands out
// the script object's interfaces through the part's inner side.
class ProbeOuter final : public ComObject<ProbeOuter, Face<MUnknown, kIID_FaceProbe>> {
 public:
  ProbeOuter() : part_(ScriptObject::MakeAggregated(Identity())) {}
  MScriptObjectInner* Part() { return part_; }

 protected:
  MUnknown* QueryMore(const Guid& iid) override {
    return static_cast<MUnknown*>(part_->FindInterface(iid));
  }

 private:
  ~ProbeOuter() override { part_->InnerRelease(); }
  MScriptObjectInner* part_;
};

TEST_F(ScriptTest, AnAggregatedScriptObjectAnswersForItsOuterObjectButLooksInsideItself) {
  RefPtr<ProbeOuter> outer(new ProbeOuter());
  auto* script = static_cast<MScriptObject*>(outer->Part()->FindInterface(kIID_MScriptObject));
  ASSERT_NE(script, nullptr);
  ScriptNode* node = ScriptNode::From(script);
  ASSERT_NE(node, nullptr);
  auto* registry = static_cast<MScriptMemberRegistry*>(script->GetMemberRegistry());
  const FaceKindCase part = {
      "aggregated script object",
      script,
      {{&kIID_MScriptObject, script},
       {&kIID_MScriptMemberRegistry, registry},
       {&kIID_FaceProbe, outer->Identity()}},
      {{&kIID_ScriptNodeImpl, node}, {&kIID_MScriptObjectInner, outer->Part()}}};
  // QueryInterface answers as the outer object, the probe included; the module's own lookup
  // stays with the part, so the probe is not found there.
  for (size_t i = 0; i < std::size(kFaceIds); ++i) {
    SCOPED_TRACE(testing::Message() << "id " << i);
    const Guid* iid = kFaceIds[i];
    void* served = FindAnswer(part.served, *iid);
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(script->QueryInterface(*iid, &out, 0, 0), served ? kOk : kErrNoInterface);
    EXPECT_EQ(out, served);
    void* inside =
        *iid == kIID_FaceProbe ? nullptr : (served ? served : FindAnswer(part.inside, *iid));
    EXPECT_EQ(script->InternalQueryInterface(*iid), inside);
  }
  // References taken through the part count the outer object.
  const uint32_t before = outer->RefCount();
  script->AddRef();
  EXPECT_EQ(outer->RefCount(), before + 1);
  script->Release();
  EXPECT_EQ(outer->RefCount(), before);
}

}  // namespace
}  // namespace vk2::test
