// Expressions as the interpreter climbs them: how tightly each operator binds and which way a
// chain of one level groups, numbers against texts where operators take numbers straight, values
// an operator or a call reuses, and the text and marker of errors raised deep inside one.
#include <string>

#include "tests/script/script_fixture.h"

namespace vk2::test {
namespace {

struct ExpressionCase {
  const char* script;
  const char* value;
};

class ExpressionValueTest : public ScriptTest,
                            public ::testing::WithParamInterface<ExpressionCase> {};

TEST_P(ExpressionValueTest, GivesValue) {
  const ExpressionCase& c = GetParam();
  RefPtr<MScriptObject> obj = MakeObject("obj");
  EXPECT_EQ(Value(c.script, obj.Get()), c.value) << c.script;
}

// From loosest to tightest: and/or/xor, comparisons, + - |, * / %; each level groups to the left,
// and a prefix covers the product after it.
INSTANTIATE_TEST_SUITE_P(
    Precedence, ExpressionValueTest,
    ::testing::Values(
        ExpressionCase{"return (1 or 0 and 0);", "0"},
        ExpressionCase{"return (0 and 1 or 1);", "1"},
        ExpressionCase{"return (1 xor 1 xor 1);", "1"}, ExpressionCase{"return (3 > 2 > 1);", "0"},
        ExpressionCase{"return (2 < 3 == 1);", "1"}, ExpressionCase{"return (1 + 2 < 2 + 2);", "1"},
        ExpressionCase{"return (1 | 2 + 3);", "15"}, ExpressionCase{"return (1 + 2 | 3);", "33"},
        ExpressionCase{"return (20 / 2 / 5);", "2"}, ExpressionCase{"return (2 * 3 % 4);", "2"},
        ExpressionCase{"return (7 % 4 * 3);", "9"}, ExpressionCase{"return (10 - 2 * 3 - 1);", "3"},
        ExpressionCase{"return (-2 * 3 + 10);", "4"}, ExpressionCase{"return (!0 * 5);", "1"},
        ExpressionCase{"return (!1 + 1);", "1"}, ExpressionCase{"return (1 + -2 * 3);", "-5"},
        ExpressionCase{"return (2 * 3 < 7 xor 1);", "0"},
        ExpressionCase{"return ((1 + 2) * (3 + 4) - (5 - 6));", "22"},
        ExpressionCase{"return (1 + 2 + 3 + 4 * 5 * 6 - 7);", "119"},
        ExpressionCase{"$a = 3; $b = 4; return ($a * $a + $b * $b == 25 and $a < $b);", "1"},
        // Two locals and one operator, at every level.
        ExpressionCase{"$a = 7; $b = 2; return ({$a + $b, $a - $b, $a * $b, $a / $b, $a % $b, "
                       "$a | $b, $a < $b, $a >= $b, $a != $b, $a and $b});",
                       "{9, 5, 14, 3.5, 1, 72, 0, 1, 1, 1}"},
        ExpressionCase{"$a = {4, 5}; return ({$a[1] - $a[0], $a[0] * 2 + $a[1], -$a[1]});",
                       "{1, 13, -5}"}));

// Texts that read as numbers take part as numbers, and keep their own text where they are kept.
INSTANTIATE_TEST_SUITE_P(
    NumbersAndTexts, ExpressionValueTest,
    ::testing::Values(
        ExpressionCase{"return (\"10\" + 1);", "11"},
        ExpressionCase{"return (\"10\" < \"9\");", "0"},
        ExpressionCase{"return (\"10\" < \"9a\");", "1"},
        ExpressionCase{"return (\"1.50\" == 1.5);", "1"},
        ExpressionCase{"$x = 007; return ({$x, $x + 0, $x == 7});", "{007, 7, 1}"},
        ExpressionCase{"$x = 0x10; $y = $x; return ({$y, $y + 0});", "{0x10, 16}"},
        ExpressionCase{"$x = 1e3; return ({$x, $x * 1});", "{1e3, 1000}"},
        ExpressionCase{"$x = 10; $y = $x; $y++; return ({$x, $y, $x | \"\", $y | \"\"});",
                       "{10, 11, 10, 11}"},
        ExpressionCase{"$x = 5; $x = $x + 0.25; $y = 2.5; $y++; return ({$x, $y});", "{5.25, 3.5}"},
        ExpressionCase{"$x = 9; $x = \"a\" | $x; $x = $x | 1; return ($x);", "a91"},
        ExpressionCase{"$n = 0; $n = $n - 1; $n--; return ({$n, $n * $n});", "{-2, 4}"},
        ExpressionCase{"$s = 0; for ($i in 1 to 4) { $s = $s + $i / 2; } return ($s);", "5"}));

// Values an operator or a call reuses are never shared with a variable or another result.
INSTANTIATE_TEST_SUITE_P(
    ReusedValues, ExpressionValueTest,
    ::testing::Values(
        ExpressionCase{"$a = 1 + 2; $b = $a + 1; $c = $a + $b; $a++; return ({$a, $b, $c});",
                       "{4, 4, 7}"},
        ExpressionCase{"$a = (1 + 2) * (3 + 4); $b = (5 + 6) * 2; return ({$a, $b});", "{21, 22}"},
        ExpressionCase{"f = \"return ($params[0]);\"; $a = f(1 + 1); $b = f(3 + 3);"
                       "return ({$a, $b, f(5 + 5) + f(7 + 7)});",
                       "{2, 6, 24}"},
        ExpressionCase{"f = \"$p = $params; $p[0] = 0; return ($params[0] + $params[1]);\";"
                       "return ({f(1 + 1, 2 * 3), f(4, 5), f(6 - 6, 1)});",
                       "{8, 9, 1}"},
        ExpressionCase{"f = \"return ($params);\"; $a = f(1 + 1); $b = f(2 * 5);"
                       "return ({$a, $b});",
                       "{{2}, {10}}"},
        ExpressionCase{"f = \"$x = $params[0]; $x++; return ($x);\"; $v = 4;"
                       "return ({f($v), f($v + 1), $v});",
                       "{5, 6, 4}"}));

struct MarkedError {
  const char* script;
  const char* error;
  const char* marked;  // the script as the report prints it, with its marker
};

class DeepErrorTest : public ScriptTest, public ::testing::WithParamInterface<MarkedError> {};

TEST_P(DeepErrorTest, ReportsTheErrorWhereItWasRaised) {
  const MarkedError& c = GetParam();
  EXPECT_EQ(FirstError(c.script), c.error) << c.script;
  const std::string all = console_->All();
  EXPECT_NE(all.find(c.marked), std::string::npos) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DeepErrorTest,
    ::testing::Values(
        MarkedError{"$x = 1 + (2 * (3 - \"a\")) ;", "Can only subtract numeric values.",
                    "$x = 1 + (2 * (3 - \"a\")<--- (!!!!)) ;"},
        MarkedError{"$x = 1 < 2 and 3 + \"b\" > 1;", "Can only add numeric values.",
                    "$x = 1 < 2 and 3 + \"b\" ><--- (!!!!) 1;"},
        MarkedError{"$x = 2 * 3 % 0 + 1;", "Mod by zero.", "$x = 2 * 3 % 0 +<--- (!!!!) 1;"},
        MarkedError{"$x = 1 + 2 / (1 - 1);", "Divide by zero.", "$x = 1 + 2 / (1 - 1);<--- (!!!!)"},
        MarkedError{"$a = {1, 2}; $x = $a[0] + $a[5] * 2;",
                    "Invalid index. Array is:\n{\n  1,   2}", "$x = $a[0] + $a[5] *<--- (!!!!) 2;"},
        MarkedError{"$s = \"x\"; $y = 1 + $s[0];", "Unable to index non-array. Contents are:\nx",
                    "$y = 1 + $s[0<--- (!!!!)];"},
        MarkedError{"$u = \"\"; $x = 4 * ($u - 1);", "Can only subtract numeric values.",
                    "$x = 4 * ($u - 1)<--- (!!!!);"},
        MarkedError{"$s = \"a\"; $s++; $t = 1;", "Can only add numeric values.",
                    "$s = \"a\"; $s++;<--- (!!!!) $t = 1;"},
        // A step adds its amount, down as well as up.
        MarkedError{"$a = {1}; while ($a) { $a--; }", "Cannot add arrays and scalars",
                    "$a = {1}; while ($a) { $a--;<--- (!!!!) }"},
        MarkedError{"$x = 1; $x = $x + {1};", "Can only add numeric values.",
                    "$x = 1; $x = $x + {1};<--- (!!!!)"},
        MarkedError{"$x = {1} + 2;", "Cannot add arrays and scalars", "$x = {1} + 2;<--- (!!!!)"},
        // The sign applies to the whole product, which fails first.
        MarkedError{"$x = 1 + -\"a\" * 2;", "Can only multiply numeric values.",
                    "$x = 1 + -\"a\" * 2;<--- (!!!!)"}));

TEST_F(ScriptTest, PositionsInIndexesCountTowardTheNestingBound) {
  // The return's expression and each "(" take one level; reading a written-out position in an
  // index takes one more, as evaluating its key did.
  const std::string inner = "$a[0][0]";
  auto nested = [&](size_t depth) {
    return "$a = {{7}}; return (" + std::string(depth, '(') + inner + std::string(depth, ')') +
           ");";
  };
  EXPECT_EQ(Value(nested(998)), "7");
  EXPECT_EQ(FirstError(nested(999)), "Expression nested too deep");
}

}  // namespace
}  // namespace vk2::test
