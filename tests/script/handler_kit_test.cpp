// The script-handler kit as every module uses it: the results a handler answers and what the
// language reports for each, function rows registered in one call, the argument vocabulary
// and the native-object base's registration helpers.
#include <string>

#include "component/script/native_object.h"
#include "component/script/script_args.h"
#include "component/script/script_functions.h"
#include "component/script/script_report.h"
#include "interfaces/ids.h"
#include "interfaces/script/handler_call.h"
#include "tests/script/script_fixture.h"

namespace vk2::test {
namespace {

uintptr_t AsTag(int32_t result) {
  return static_cast<uintptr_t>(static_cast<intptr_t>(result));
}

// Answers the result its row carries in the tag, as a real handler would reach it.
int32_t Answer(HandlerCall& call) {
  const auto result = static_cast<int32_t>(static_cast<intptr_t>(call.handlerTag));
  if (result == kHandlerDone) SetResultText(call, u"done");
  if (result == kHandlerFailed) return ReportFailure(call, u"refused here");
  return result;
}

// "count has-arguments unpacked": what the argument vocabulary reads of one call.
int32_t Describe(HandlerCall& call) {
  TString text;
  int32_t number = 0;
  const int32_t unpacked = UnpackRequired(call, u"Wi", &text, &number);
  SetResultText(call, TString::Format(u"%u %d %d %s %d", ArgCount(call), HasArguments(call) ? 1 : 0,
                                      unpacked, text, number));
  return kHandlerDone;
}

const ScriptFunctionRow kRows[] = {
    {u"done", u"answers done", &Answer, AsTag(kHandlerDone)},
    {u"notarget", u"", &Answer, AsTag(kHandlerNoTarget)},
    {u"badargs", u"", &Answer, AsTag(kHandlerBadArguments)},
    {u"failed", u"", &Answer, AsTag(kHandlerFailed)},
    {u"describe", u"", &Describe},
};

class HandlerKitTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    app = MakeObject("app");
    owner = MakeObject("owner", app.Get());
    ASSERT_TRUE(AddScriptFunctions(owner.Get(), kRows, nullptr));
  }
  void TearDown() override {
    owner = nullptr;
    app = nullptr;
    ScriptTest::TearDown();
  }
  RefPtr<MScriptObject> app;
  RefPtr<MScriptObject> owner;
};

TEST_F(HandlerKitTest, EachResultIsReportedAsTheLanguageReportsIt) {
  struct Case {
    const char* function;
    int32_t code;
    bool succeeds;
    const char* firstLine;  // the console's first line for the call
  };
  const Case cases[] = {
      {"done", 0, true, nullptr},
      {"notarget", -2, false, nullptr},
      {"badargs", -3, false, "badargs: Invalid Parameters. See Help()\n"},
      {"failed", -4, false, "failed: refused here\n"},
  };
  EXPECT_EQ(kHandlerDone, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    EXPECT_EQ(static_cast<int32_t>(kRows[&c - cases].tag), c.code);
    console_->Clear();
    const std::string script = std::string("return (owner.") + c.function + "());";
    std::string value;
    const int32_t status = Run(script, app.Get(), &value);
    if (c.succeeds) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(value, "done");
      EXPECT_EQ(console_->All(), "");
      continue;
    }
    EXPECT_NE(status, 0);
    const auto lines = console_->Lines();
    ASSERT_FALSE(lines.empty());
    if (c.firstLine) {
      EXPECT_EQ(lines[0].text, c.firstLine);
    } else {
      // Nothing of the handler's own: only the language's note that the call failed.
      EXPECT_EQ(lines[0].text.find("notarget: "), std::string::npos) << lines[0].text;
    }
    EXPECT_NE(console_->All().find(std::string("Function call ") + c.function + " failed"),
              std::string::npos)
        << console_->All();
  }
}

TEST_F(HandlerKitTest, RowsRegisterWithTheirHelpAndAnswerTheArgumentVocabulary) {
  EXPECT_EQ(Value("return (owner.done.Help());", app.Get()), "answers done");
  struct Case {
    const char* arguments;
    const char* described;
  };
  const Case cases[] = {
      // No arguments: the unpacker alone would let this through; UnpackRequired refuses it.
      {"", "0 0 -1  0"},
      {"\"a\"", "1 1 1 a 0"},
      {"\"a\", 7", "2 1 2 a 7"},
      // More than the format has: nothing is read.
      {"\"a\", 7, 8", "3 1 -1  0"},
      // An array where a text is wanted.
      {"{1, 2}", "1 1 -1  0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Value(std::string("return (owner.describe(") + c.arguments + "));", app.Get()),
              c.described);
  }
  EXPECT_FALSE(AddScriptFunctions(nullptr, kRows, nullptr));
}

// A native object of another module on the kit's base, registering its functions as rows.
class Counter final : public NativeScriptObject<Counter, Face<MBaseObject, kIID_MBaseObject>> {
 public:
  static RefPtr<Counter> Make() {
    RefPtr<Counter> counter(new Counter());
    static const ScriptFunctionRow kFunctions[] = {{u"Bump", u"Adds one", &Bump}};
    if (!counter->AttachScriptObject(u"counter", u"Counter") ||
        !counter->AddFunctions(kFunctions, counter.Get())) {
      return nullptr;
    }
    return counter;
  }
  int count = 0;

 private:
  static int32_t Bump(HandlerCall& call) {
    if (HasArguments(call)) return kHandlerBadArguments;
    auto* self = reinterpret_cast<Counter*>(call.handlerData);
    SetResultText(call, TString::Format(u"%d", ++self->count));
    return kHandlerDone;
  }
};

TEST_F(HandlerKitTest, NativeObjectsPublishTheirFunctionsUnderAParent) {
  RefPtr<Counter> counter = Counter::Make();
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->Script()->GetVersion(), kNativeScriptVersion);
  ASSERT_EQ(counter->AttachTo(reinterpret_cast<uintptr_t>(app.Get())), 0);
  EXPECT_EQ(counter->AttachTo(0), -1);
  EXPECT_EQ(Value("counter.Bump(); return (counter.Bump() | counter._ObjectName());", app.Get()),
            "2Counter");
  EXPECT_EQ(FirstError("counter.Bump(1);", app.Get()), "Function call Bump failed");
  EXPECT_EQ(counter->count, 2);
  static_cast<MScriptMemberRegistry*>(app->GetMemberRegistry())->RemoveChild(counter->Script());
  counter->UnregisterFromEngine();
}

}  // namespace
}  // namespace vk2::test
