// What the interpreter works out once per script text and keeps (each local name's slot, a
// function's tokens found by its text's buffer, what passing over a block not taken does, a
// call's frame kept for the next call) must leave every script seeing what it saw before.
#include <string>

#include "script/lang/token_cache.h"
#include "tests/script/script_fixture.h"

namespace vk2::test {
namespace {

TEST_F(ScriptTest, FunctionsAreFoundAnewAtEveryCall) {
  RefPtr<MScriptObject> obj = MakeObject("obj");
  // Redefined after its first use, the new text runs; one defined after its caller is found
  // when the caller runs.
  EXPECT_EQ(Value("f = \"return (1);\"; $a = f(); f = \"return (2);\"; $b = f();"
                  "g = \"return (h(2));\"; h = \"return ($params[0] * 3);\";"
                  "return ({$a, $b, g()});",
                  obj.Get()),
            "{1, 2, 6}");
  // A text grown in place after a call is read again, not taken from the call before.
  EXPECT_EQ(
      Value("f = \"1\" | \"\"; $a = f(); f |= \"2\"; $b = f(); return ({$a, $b});", obj.Get()),
      "{1, 12}");
  // A function called before it exists fails; defined, it runs.
  EXPECT_EQ(Run("$r = later();", obj.Get()), -9);
  EXPECT_EQ(Value("later = \"return (7);\"; return (later());", obj.Get()), "7");
}

TEST_F(ScriptTest, RecursiveCallsKeepTheirOwnArguments) {
  RefPtr<MScriptObject> obj = MakeObject("obj");
  EXPECT_EQ(Value("fib = \"if ($params[0] < 2) { return ($params[0]); } "
                  "return (fib($params[0] - 1) + fib($params[0] - 2));\";"
                  "return ({fib(1), fib(10), fib(15)});",
                  obj.Get()),
            "{1, 55, 610}");
  // Each level's arguments are its own; a "$" name the caller has is the caller's at every
  // level, so the deepest call's write is what the outermost reads.
  EXPECT_EQ(Value("down = \"$mine = $params[0]; if ($params[0] > 0) { down($params[0] - 1); } "
                  "return ({$params[0], $mine});\"; $mine = 9; return (down(5));",
                  obj.Get()),
            "{5, 0}");
  // A local made by a callee stays in the callee's frame; the caller's name is new.
  EXPECT_EQ(Value("f = \"$w = 1;\"; f(); return ($w);", obj.Get()), "");
  // $params in a callee is the callee's, in the caller its own.
  EXPECT_EQ(
      Value("f = \"return ($params[0]);\"; $params = 9; return ({f(4), $params});", obj.Get()),
      "{4, 9}");
}

TEST_F(ScriptTest, ResultsOfCallsAreTheirOwnValues) {
  RefPtr<MScriptObject> obj = MakeObject("obj");
  // A member or local handed back is a copy: changing the result changes neither.
  EXPECT_EQ(Value("count = 3; f = \"return (this.count);\"; $c = f(); $c++;"
                  "g = \"$l = 5; $r = $l; return ($l);\"; $d = g(); $d++;"
                  "return ({count, $c, $d});",
                  obj.Get()),
            "{3, 4, 6}");
}

TEST_F(ScriptTest, BlocksNotTakenBehaveAlikeParsedOrPassedOver) {
  RefPtr<MScriptObject> obj = MakeObject("obj");
  // A "$" name in a block not taken is made in the frame all the same: the callee below then
  // writes the caller's variable. The second run passes over the block it learned in the first.
  const std::string script =
      "set = \"$y = 5;\"; f = \"if (0) { $y; } set(); return ($y);\"; return (f());";
  EXPECT_EQ(Value(script, obj.Get()), "5");
  EXPECT_EQ(Value(script, obj.Get()), "5");
  // A block with a fault is never learned: it fails on every run.
  EXPECT_EQ(FirstError("if (0) { $x = ; }"), "I don't know what to do with this token! - ;");
  EXPECT_EQ(FirstError("if (0) { $x = ; }"), "I don't know what to do with this token! - ;");
  // Else branches and loops inside a block not taken.
  EXPECT_EQ(Value("$n = 0; for ($i in 1 to 3) { if ($i == 2) { $n = $n + 10; } else if ($i == 9) "
                  "{ while (1) { $n = -1; } } else { $n = $n + 1; } } return ($n);"),
            "12");
}

TEST_F(ScriptTest, ABlockPassedOverFailsAtTheDepthItsParseFailedAt) {
  RefPtr<MScriptObject> obj = MakeObject("obj");
  // Near the recursion bound, parsing the nested blocks not taken takes the last levels. Each
  // depth gives the same outcome with the blocks parsed (a text never run before) and with
  // them passed over (learned by a shallow run first).
  ASSERT_EQ(Run("d = \"if ($params[0] > 0) { return (d($params[0] - 1)); } "
                "if (0) { if (0) { if (0) { if (0) { $z = 1; } } } } return (0);\";",
                obj.Get()),
            0);
  int failures = 0;
  for (int n = 90; n <= 102; ++n) {
    const std::string call = "d(" + std::to_string(n) + ");";
    ClearTokenCache();
    const int32_t parsed = Run(call, obj.Get());
    ClearTokenCache();
    ASSERT_EQ(Run("d(0);", obj.Get()), 0);
    const int32_t passedOver = Run(call, obj.Get());
    EXPECT_EQ(parsed, passedOver) << call;
    failures += parsed != 0;
  }
  // The range spans the bound.
  EXPECT_GT(failures, 0);
  EXPECT_LT(failures, 13);
}

TEST(TokenCacheTest, LocalNamesShareASlotPerName) {
  auto list = LexAll(u"$a = $b + $a; $params[0] = $b;");
  std::vector<uint32_t> slots;
  for (const Token& token : list->tokens) {
    if (token.kind == kTokLocal) slots.push_back(token.slot);
  }
  EXPECT_EQ(slots, (std::vector<uint32_t>{0, 1, 0, 2, 1}));
  EXPECT_EQ(list->localSlots, 3u);
  EXPECT_EQ(list->paramsSlot, 2u);
  EXPECT_EQ(LexAll(u"$x = 1;")->paramsSlot, TokenList::kNoSlot);
}

TEST(TokenCacheTest, ATextChangedAfterItWasCachedGetsItsOwnTokens) {
  // The cache remembers the caller's buffer; a write to the caller's string must not leave the
  // old tokens under that buffer.
  TString text = Utf16("$x = 1;");
  text.MakeUnique();
  auto first = CachedTokens(text);
  text.WritableData()[5] = u'2';
  auto second = CachedTokens(text);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->source, text);
  ClearTokenCache();
}

}  // namespace
}  // namespace vk2::test
