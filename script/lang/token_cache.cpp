#include "script/lang/token_cache.h"

#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "component/script/script_text.h"
#include "script/lang/lexer.h"
#include "script/object/script_data_object.h"
#include "script/object/tstring_hasher.h"

namespace vk2 {
namespace {

// Enough for every handler and function text of a large interface; beyond it the cache starts
// over rather than tracking use.
constexpr size_t kMaxEntries = 2048;

// Callers' buffers remembered beyond this are forgotten (the texts are found by their characters
// again).
constexpr size_t kMaxRemembered = 4096;

struct Cache {
  std::mutex mutex;
  // Keyed by the characters; the view points into the entry's own copy of the text.
  std::unordered_map<std::u16string_view, std::shared_ptr<const TokenList>> byText;
  // Keyed by the buffer a text last came in: a function's text is passed from its value on
  // every call, so its later calls find the list by comparing the characters, without hashing
  // them. The caller's buffer is not held: it may belong to a module unloaded before this cache
  // is emptied, and a buffer freed and reused for another text fails the comparison.
  std::unordered_map<const char16_t*, std::shared_ptr<const TokenList>> byBuffer;
};

// Under the cache's lock: remembers `source`'s buffer for `list`.
void Remember(Cache& cache, const TString& source, const std::shared_ptr<const TokenList>& list) {
  const char16_t* buffer = source.RawPointer();
  if (!buffer) return;
  if (cache.byBuffer.size() >= kMaxRemembered) cache.byBuffer.clear();
  cache.byBuffer[buffer] = list;
}

bool SameText(const TString& a, const TString& b) {
  const uint32_t length = a.Length();
  return length == b.Length() &&
         std::memcmp(a.c_str(), b.c_str(), size_t{length} * sizeof(char16_t)) == 0;
}

Cache& TheCache() {
  static Cache cache;  // emptied at module shutdown, freed with the module
  return cache;
}

// Each "{" learns where its "}" is, so a block that does not run is passed over in one step
// rather than by counting braces on every pass of an enclosing loop. A "}" with no "{" open
// before it belongs to no block (the statement sequence reports it).
void MatchBraces(std::vector<Token>& tokens) {
  std::vector<uint32_t> open;
  for (uint32_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == kTokOpenBrace) {
      open.push_back(i);
    } else if (tokens[i].kind == kTokCloseBrace && !open.empty()) {
      tokens[open.back()].matchingBrace = i;
      open.pop_back();
    }
  }
}

// Numbers the local names: every token of one name gets the same slot.
void NumberLocals(TokenList& list) {
  std::unordered_map<TString, uint32_t, TStringHasher, TStringEqual> slots;
  for (Token& token : list.tokens) {
    if (token.kind != kTokLocal) continue;
    auto [it, added] = slots.emplace(token.text, static_cast<uint32_t>(slots.size()));
    token.slot = it->second;
  }
  list.localSlots = static_cast<uint32_t>(slots.size());
  auto params = slots.find(ParamsName());
  if (params != slots.end()) list.paramsSlot = params->second;
}

// How tightly a binary operator binds: 1 (and, or, xor) to 4 (*, /, %); 0 for any other token.
uint8_t BinaryLevel(int32_t kind) {
  switch (kind) {
    case kTokAnd:
    case kTokOr:
    case kTokXor:
      return 1;
    case kTokEqual:
    case kTokNotEqual:
    case kTokGreater:
    case kTokGreaterEqual:
    case kTokLess:
    case kTokLessEqual:
      return 2;
    case kTokPlus:
    case kTokMinus:
    case kTokConcat:
      return 3;
    case kTokTimes:
    case kTokDivide:
    case kTokMod:
      return 4;
    default:
      return 0;
  }
}

// True for the tokens that carry an operand on: a call, index, member, assignment or step.
bool ContinuesOperand(int32_t kind) {
  switch (kind) {
    case kTokOpenParen:
    case kTokOpenBracket:
    case kTokDot:
    case kTokAssign:
    case kTokIncrement:
    case kTokDecrement:
      return true;
    default:
      return kind >= kTokPlusAssign && kind <= kTokConcatAssign;
  }
}

bool EndsStatement(int32_t kind) {
  return kind == kTokSemicolon || kind == kTokCloseBrace || kind == kTokEnd;
}

// What each token means to the expressions, worked out once: operator levels, literals and
// locals that are whole operands or whole expressions, steps that are whole statements.
void MarkOperands(std::vector<Token>& tokens) {
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& token = tokens[i];
    token.binaryLevel = BinaryLevel(token.kind);
    if (token.kind == kTokValue) {
      token.uidShaped = token.text.Length() == 9 && token.text[0] == '#';
      token.isIndex = ScriptDataObject::KeyIndex(token.text, &token.index);
    }
    if (i + 1 >= tokens.size()) continue;
    if (token.kind != kTokValue && token.kind != kTokLocal) continue;
    const int32_t next = tokens[i + 1].kind;
    token.plain = !ContinuesOperand(next);
    token.assigned = token.kind == kTokLocal && next == kTokAssign;
    switch (next) {
      case kTokCloseParen:
      case kTokCloseBracket:
      case kTokCloseBrace:
      case kTokComma:
      case kTokSemicolon:
      case kTokTo:
      case kTokStep:
        token.lone = true;
        break;
      default:
        break;
    }
    if (token.kind == kTokLocal && next == kTokOpenBracket && i + 4 < tokens.size()) {
      const Token& key = tokens[i + 2];
      // The key's own flags are set below, on its turn: read its text here.
      uint32_t position = 0;
      token.indexedPlain =
          key.kind == kTokValue && ScriptDataObject::KeyIndex(key.text, &position) &&
          tokens[i + 3].kind == kTokCloseBracket && !ContinuesOperand(tokens[i + 4].kind);
    }
    if (token.plain) {
      token.soleFactor = BinaryLevel(next) != 4;
    } else if (token.indexedPlain) {
      token.soleFactor = BinaryLevel(tokens[i + 4].kind) != 4;
    }
    if (token.plain && i + 3 < tokens.size()) {
      const uint8_t level = BinaryLevel(next);
      const Token& right = tokens[i + 2];
      token.simpleBinary = level >= 2 && (right.kind == kTokValue || right.kind == kTokLocal) &&
                           !ContinuesOperand(tokens[i + 3].kind) &&
                           BinaryLevel(tokens[i + 3].kind) == 0;
    }
    if (token.kind == kTokLocal && (next == kTokIncrement || next == kTokDecrement) &&
        i + 2 < tokens.size() && EndsStatement(tokens[i + 2].kind)) {
      token.stepStatement = true;
    }
  }
}

}  // namespace

TokenList::~TokenList() {
  if (skipped_) {
    for (size_t i = 0; i < tokens.size(); ++i)
      delete skipped_[i].load();
  }
  if (!literals_) return;
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (ScriptDataObject* item = literals_[i].load()) item->Release();
  }
}

void TokenList::MakeTables() {
  literals_ = std::make_unique<std::atomic<ScriptDataObject*>[]>(tokens.size());
  skipped_ = std::make_unique<std::atomic<SkippedBlock*>[]>(tokens.size());
}

ScriptDataObject* TokenList::MakeLiteralItem(uint32_t index) const {
  const Token& token = tokens[index];
  RefPtr<ScriptDataObject> made = ScriptDataObject::Make();
  made->SetLiteralText(token.text, token.isNumber, token.number);
  made->SetReadOnly(true);
  ScriptDataObject* expected = nullptr;
  if (literals_[index].compare_exchange_strong(expected, made.Get(), std::memory_order_acq_rel)) {
    return made.Detach();
  }
  return expected;  // another thread made it first
}

const SkippedBlock* TokenList::SkippedBlockAt(uint32_t index) const {
  return skipped_[index].load(std::memory_order_acquire);
}

void TokenList::LearnSkippedBlock(uint32_t index, std::unique_ptr<SkippedBlock> block) const {
  SkippedBlock* expected = nullptr;
  // Another thread may have learned the same block first; both learned the same.
  if (skipped_[index].compare_exchange_strong(expected, block.get(), std::memory_order_acq_rel)) {
    block.release();
  }
}

std::shared_ptr<const TokenList> LexAll(const TString& source) {
  auto list = std::make_shared<TokenList>();
  // A copy of our own: the caller's buffer may belong to a module that is unloaded before the
  // cache is emptied.
  list->source = TString(TString::View(source.c_str(), source.Length()));
  Lexer lexer(list->source);
  for (;;) {
    lexer.Advance();
    Token token = lexer.Current();
    if (token.kind == kTokValue) {
      token.isNumber = IsNumberText(token.text.c_str(), token.text.Length(), &token.number);
    } else if (token.kind == kTokLocal || token.kind == kTokName) {
      token.hash = HashName(token.text);
    }
    list->tokens.push_back(std::move(token));
    int32_t kind = list->tokens.back().kind;
    if (kind == kTokEnd || kind == kTokError) break;
  }
  MatchBraces(list->tokens);
  NumberLocals(*list);
  MarkOperands(list->tokens);
  list->MakeTables();
  return list;
}

std::shared_ptr<const TokenList> CachedTokens(const TString& source) {
  Cache& cache = TheCache();
  const char16_t* buffer = source.RawPointer();
  {
    std::lock_guard<std::mutex> hold(cache.mutex);
    if (buffer) {
      auto it = cache.byBuffer.find(buffer);
      if (it != cache.byBuffer.end() && SameText(it->second->source, source)) {
        return it->second;
      }
    }
    auto it = cache.byText.find(std::u16string_view(source.c_str(), source.Length()));
    if (it != cache.byText.end()) {
      Remember(cache, source, it->second);
      return it->second;
    }
  }
  std::shared_ptr<const TokenList> list = LexAll(source);
  std::lock_guard<std::mutex> hold(cache.mutex);
  if (cache.byText.size() >= kMaxEntries) {
    cache.byText.clear();
    cache.byBuffer.clear();
  }
  auto [it, added] =
      cache.byText.emplace(std::u16string_view(list->source.c_str(), list->source.Length()), list);
  Remember(cache, source, it->second);
  return it->second;
}

void ClearTokenCache() {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> hold(cache.mutex);
  cache.byText.clear();
  cache.byBuffer.clear();
}

}  // namespace vk2
