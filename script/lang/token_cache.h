// Every script text is lexed once: its tokens are kept, keyed by the text, and shared by every
// run of the same text (loops re-read their bodies from this list, not from the characters).
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "foundation/text/tstring.h"
#include "script/lang/token.h"

namespace vk2 {

class ScriptDataObject;

// What parsing a block that does not run (the body of a condition not taken) does, learned the
// first time it is parsed: it is deterministic, since nothing in the block is evaluated.
struct SkippedBlock {
  uint32_t end = 0;  // the token after the block
  // How far below the block's start the parse entered the statement and expression guards.
  uint32_t recursionDepth = 0;
  uint32_t expressionDepth = 0;
  // The local tokens it looked up (which makes them in the frame when missing), one per name,
  // in order.
  std::vector<uint32_t> locals;
};

struct TokenList {
  TokenList() = default;
  ~TokenList();
  TokenList(const TokenList&) = delete;
  TokenList& operator=(const TokenList&) = delete;

  // The value a literal token stands for, made once and shared by every run of this text. It
  // is read-only: assignments copy it and calls pass a copy, so no script can change it.
  ScriptDataObject* LiteralItem(uint32_t index) const {
    if (ScriptDataObject* item = literals_[index].load(std::memory_order_acquire)) return item;
    return MakeLiteralItem(index);
  }
  // What passing over the block opening at `index` does, once learned; null before.
  const SkippedBlock* SkippedBlockAt(uint32_t index) const;
  void LearnSkippedBlock(uint32_t index, std::unique_ptr<SkippedBlock> block) const;

  TString source;
  // Ends with an end-of-text token, or with the first error token.
  std::vector<Token> tokens;
  // How many different local names the text uses, and the number of "$params" among them
  // (kNoSlot when the text never names it).
  static constexpr uint32_t kNoSlot = ~uint32_t{0};
  uint32_t localSlots = 0;
  uint32_t paramsSlot = kNoSlot;

 private:
  friend std::shared_ptr<const TokenList> LexAll(const TString& source);
  // Once the tokens are complete: one slot per token for what runs make of it.
  void MakeTables();
  ScriptDataObject* MakeLiteralItem(uint32_t index) const;

  mutable std::unique_ptr<std::atomic<ScriptDataObject*>[]> literals_;
  mutable std::unique_ptr<std::atomic<SkippedBlock*>[]> skipped_;
};

// Lexes `source` into a list (no cache).
std::shared_ptr<const TokenList> LexAll(const TString& source);

// The tokens of `source`, from the cache when the same text was seen before.
std::shared_ptr<const TokenList> CachedTokens(const TString& source);
// Drops every cached list (module shutdown, tests).
void ClearTokenCache();

}  // namespace vk2
