// Script tokens. The kind numbers are the language's own and the parser compares them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/text/tstring.h"

namespace vk2 {

enum TokenKind : int32_t {
  kTokValue = 0,   // number, "literal", UID literal, true, false
  kTokGlobal = 2,  // ::
  kTokName = 5,
  kTokLocal = 6,  // $name; the text is the name
  kTokEnd = 7,
  kTokComma = 8,
  kTokOpenParen = 9,
  kTokCloseParen = 10,
  kTokOpenBrace = 11,
  kTokCloseBrace = 12,
  kTokOpenBracket = 13,
  kTokCloseBracket = 14,
  kTokSemicolon = 15,
  kTokDot = 16,
  kTokColon = 17,
  kTokAssign = 20,
  kTokKey = 21,  // a name or a literal directly followed by ":"
  kTokEqual = 22,
  kTokNotEqual = 23,
  kTokGreater = 24,
  kTokGreaterEqual = 25,
  kTokLess = 26,
  kTokLessEqual = 27,
  kTokAnd = 28,
  kTokOr = 29,
  kTokXor = 30,
  kTokPlus = 31,
  kTokMinus = 32,
  kTokConcat = 33,
  kTokTimes = 34,
  kTokDivide = 35,
  kTokMod = 36,
  kTokNot = 37,
  kTokIncrement = 38,
  kTokDecrement = 39,
  kTokPlusAssign = 40,
  kTokMinusAssign = 41,
  kTokTimesAssign = 42,
  kTokDivideAssign = 43,
  kTokModAssign = 44,
  kTokConcatAssign = 45,
  kTokIf = 46,
  kTokElse = 47,
  kTokForeach = 48,
  kTokFor = 49,
  kTokIn = 50,
  kTokStep = 51,
  kTokTo = 52,
  kTokWhile = 53,
  kTokReturn = 54,
  kTokThis = 55,
  kTokParent = 56,
  kTokError = 57,  // the text is the message
};

inline constexpr uint32_t kNoMatchingBrace = ~uint32_t{0};

struct Token {
  int32_t kind = kTokError;
  uint32_t start = 0;  // first character of the token in the source
  uint32_t end = 0;    // the read position after the token (where an error marker goes)
  TString text;        // literal and error tokens: their own text; others: the characters read
  // Value tokens only: the text read as a number, worked out once per script text.
  bool isNumber = false;
  double number = 0;
  // Local and plain names: the hash of the name (HashName), for lookups without hashing it again.
  size_t hash = 0;
  // Local names: the same number for every token of the same name in one text, counted from 0,
  // so that a run keeps what each name found in a short table.
  uint32_t slot = 0;
  // Value and local tokens: the next token ends the expression, so the token is its whole value.
  bool lone = false;
  // Value and local tokens: nothing after it (a call, index, member, assignment or step) takes
  // the token further, so the token is a whole operand.
  bool plain = false;
  // Value tokens: the text has the shape of an object's UID, which a run looks up.
  bool uidShaped = false;
  // Binary operators: how tightly they bind, 1 (and, or, xor) to 4 (*, /, %); 0 for any other.
  uint8_t binaryLevel = 0;
  // A "$name" that is a whole statement with its step ("$i++;"): the statement needs no value
  // when nothing wants one.
  bool stepStatement = false;
  // Value and local tokens: the token, a binary operator other than and, or and xor, and a
  // second plain value or local make the whole expression.
  bool simpleBinary = false;
  // Value tokens: the text names an array member by its position, this one.
  bool isIndex = false;
  uint32_t index = 0;
  // Local tokens: a written-out position follows ("$a[0]") and nothing after the "]" takes the
  // operand further.
  bool indexedPlain = false;
  // Value and local tokens: the operand starting here is a whole product by itself (it is plain
  // or a plainly indexed local, and no "*", "/" or "%" follows it).
  bool soleFactor = false;
  // Local tokens: "=" follows, so at the start of a statement the token begins an assignment.
  bool assigned = false;
  // "{" tokens: the index of the matching "}" in the token list, or kNoMatchingBrace.
  uint32_t matchingBrace = kNoMatchingBrace;
};

}  // namespace vk2
