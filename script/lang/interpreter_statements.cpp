// Statements, executed as they are parsed: sequences, blocks, return, if and the three loops.
// Loops run their body again by moving the cursor back to it; a body that does not run is
// passed over to the closing brace found when the text was read into tokens.
#include <algorithm>
#include <memory>
#include <vector>

#include "script/engine/run_budget.h"
#include "script/engine/run_limits.h"
#include "script/lang/interpreter.h"
#include "script/lang/operators.h"
#include "script/lang/script_error.h"
#include "script/object/script_data_object.h"

namespace vk2 {

bool Interpreter::ExecSequence(Value* value) {
  RecursionGuard guard;
  Value current;
  bool needSeparator = false;
  for (;;) {
    int32_t kind = Kind();
    if (kind == kTokEnd || kind == kTokCloseBrace) break;
    if (kind == kTokSemicolon) {
      needSeparator = false;
      Advance();
      continue;
    }
    if (needSeparator) RaiseScriptError(u"Semicolons must seperate statements.");
    bool returned = false;
    switch (kind) {
      case kTokForeach:
        returned = ForeachStatement();
        current = nullptr;
        break;
      case kTokFor:
        returned = ForStatement();
        current = nullptr;
        break;
      case kTokWhile:
        returned = WhileStatement();
        current = nullptr;
        break;
      case kTokIf:
        returned = IfStatement();
        current = nullptr;
        break;
      case kTokReturn: {
        Value result = ReturnStatement();
        if (!skip_) {
          // A return ends every enclosing block, loop and condition up to the Run.
          returnValue_ = result;
          return true;
        }
        break;
      }
      default:
        needSeparator = true;
        // A block's statements give no value; a lone step then needs none of its old value.
        if (!value && Cur().stepStatement && StepStatement()) {
          current = nullptr;
          break;
        }
        current = Cur().assigned ? AssignStatement() : Evaluate();
        break;
    }
    if (returned) return true;
  }
  // A block's value is not wanted (null): only the whole script's is.
  if (value) *value = current ? current : (skip_ ? nullptr : NewEmpty());
  return false;
}

bool Interpreter::StepStatement() {
  if (skip_) return false;
  ExpressionGuard guard;
  const uint32_t index = index_;
  Value variable = Local(index);
  ScriptDataObject* data = ScriptDataObject::From(variable.Get());
  double number = 0;
  if (!data || data->ReadOnly() || !data->Number(&number)) return false;
  // The same number as adding the step's text with "+" and assigning the sum.
  data->SetNumber(number + (tokens_[index + 1].kind == kTokIncrement ? 1 : -1));
  index_ = index + 2;
  return true;
}

bool Interpreter::Block(bool execute, Value* value) {
  if (!execute) {
    PassOverBlock();
    return false;
  }
  Advance();  // "{"
  if (ExecSequence(value)) return true;
  Expect(kTokCloseBrace, u"Missing } in block!");
  Advance();
  return false;
}

void Interpreter::PassOverBlock() {
  uint32_t close = Cur().matchingBrace;
  if (close == kNoMatchingBrace) {
    // Counting braces would have read on to the last token: the end of the text, or the bad
    // token that ended the list.
    index_ = count_ - 1;
    if (Kind() == kTokError) RaiseScriptError(u"Some kind of bad token or something.");
    RaiseScriptError(u"Missing } in block!");
  }
  index_ = close;
  Advance();
}

bool Interpreter::ConditionalBlock(bool run) {
  SkipScope scope(this, !run);
  if (run) return Block(true, nullptr);
  PassOverSkippedBlock();
  return false;
}

namespace {

// Passing over a block in one step stands for parsing it only where that parse could not have
// run out of stack or depth: blocks of modest nesting, with room to spare.
constexpr uint32_t kMaxPassedOverDepth = 32;
constexpr size_t kPassOverStackRoom = 256 * 1024;

// Learning what a skipped block does: collects the locals it looks up and how deep it goes,
// and leaves the enclosing learner (if any) as it would have been after the same parse.
class BlockLearner {
 public:
  explicit BlockLearner(std::vector<uint32_t>*& touched)
      : touched_(touched), outer_(touched), start_(CurrentGuardDepths()) {
    touched_ = &locals_;
    outerPeaks_ = ExchangeGuardPeaks(start_);
  }
  ~BlockLearner() {
    peaks_ = ExchangeGuardPeaks(outerPeaks_);
    GuardDepths merged = outerPeaks_;
    merged.recursion = std::max(merged.recursion, peaks_.recursion);
    merged.expression = std::max(merged.expression, peaks_.expression);
    ExchangeGuardPeaks(merged);
    touched_ = outer_;
    if (outer_) outer_->insert(outer_->end(), locals_.begin(), locals_.end());
  }
  BlockLearner(const BlockLearner&) = delete;
  BlockLearner& operator=(const BlockLearner&) = delete;

  // After the parse: what it did, one local per slot.
  std::unique_ptr<SkippedBlock> Learned(const Token* tokens, uint32_t end) {
    GuardDepths peaks = ExchangeGuardPeaks(start_);
    ExchangeGuardPeaks(peaks);
    auto block = std::make_unique<SkippedBlock>();
    block->end = end;
    block->recursionDepth = peaks.recursion - start_.recursion;
    block->expressionDepth = peaks.expression - start_.expression;
    std::vector<uint32_t> seen;
    for (uint32_t index : locals_) {
      uint32_t slot = tokens[index].slot;
      if (std::find(seen.begin(), seen.end(), slot) != seen.end()) continue;
      seen.push_back(slot);
      block->locals.push_back(index);
    }
    return block;
  }

 private:
  std::vector<uint32_t>*& touched_;
  std::vector<uint32_t>* outer_;
  std::vector<uint32_t> locals_;
  GuardDepths start_;
  GuardDepths outerPeaks_;
  GuardDepths peaks_;
};

}  // namespace

void Interpreter::PassOverSkippedBlock() {
  const uint32_t open = index_;
  if (const SkippedBlock* known = list_.SkippedBlockAt(open)) {
    const GuardDepths now = CurrentGuardDepths();
    if (known->recursionDepth <= kMaxPassedOverDepth &&
        known->expressionDepth <= kMaxPassedOverDepth &&
        now.recursion + known->recursionDepth <= RecursionGuard::kMaxDepth &&
        now.expression + known->expressionDepth < ExpressionGuard::kMaxDepth &&
        StackHasRoom(kPassOverStackRoom)) {
      for (uint32_t local : known->locals)
        Local(local);
      RaiseGuardPeaks(GuardDepths{now.recursion + known->recursionDepth,
                                  now.expression + known->expressionDepth});
      index_ = known->end;
      return;
    }
    Block(true, nullptr);
    return;
  }
  std::unique_ptr<SkippedBlock> learned;
  {
    BlockLearner learner(touched_);
    Block(true, nullptr);
    learned = learner.Learned(tokens_, index_);
  }
  list_.LearnSkippedBlock(open, std::move(learned));
}

Value Interpreter::ReturnStatement() {
  Advance();  // return
  Value result;
  if (Kind() == kTokOpenParen) {
    Advance();
    result = Evaluate();
    Expect(kTokCloseParen, u"Missing close parenthesis in return statement.");
    Advance();
  } else if (!skip_) {
    result = NewEmpty();
  }
  Expect(kTokSemicolon, u"Missing semicolon after return statement.");
  Advance();
  return result;
}

bool Interpreter::IfStatement() {
  const bool outerSkip = skip_;
  Advance();  // if
  Expect(kTokOpenParen, u"Missing parenthesis after if.");
  Advance();
  Value condition = Evaluate();
  Expect(kTokCloseParen, u"Unmatched parenthesis in if statement.");
  Advance();
  Expect(kTokOpenBrace, u"If blocks require curly braces.");
  bool taken = !outerSkip && Truth(condition);
  if (ConditionalBlock(taken)) return true;
  while (Kind() == kTokElse) {
    Advance();
    if (Kind() == kTokIf) {
      Advance();
      Expect(kTokOpenParen, u"Missing parenthesis after else if.");
      Advance();
      bool evaluate = !outerSkip && !taken;
      {
        SkipScope scope(this, !evaluate);
        condition = Evaluate();
      }
      Expect(kTokCloseParen, u"Unmatched parenthesis in else if statement.");
      Advance();
      Expect(kTokOpenBrace, u"Else-if blocks require curly braces.");
      bool run = evaluate && Truth(condition);
      if (ConditionalBlock(run)) return true;
      taken = taken || run;
      continue;
    }
    Expect(kTokOpenBrace, u"Else blocks require curly braces.");
    bool run = !outerSkip && !taken;
    if (ConditionalBlock(run)) return true;
    break;
  }
  return false;
}

bool Interpreter::ForeachStatement() {
  Advance();  // foreach
  Expect(kTokOpenParen, u"Missing parenthesis in foreach statement.");
  Advance();
  Expect(kTokLocal, u"Missing local variable in foreach statement.");
  Value variable = Local(index_);
  Advance();
  Expect(kTokIn, u"Missing keyworkd 'in' in foreach statement.");
  Advance();
  Value list = Evaluate();
  ScriptDataObject* array = nullptr;
  if (!skip_) {
    array = ScriptDataObject::From(list.Get());
    if (!array) RaiseScriptError(u"Strange ForEach error - loop variable must be a data value");
    // An empty value is an empty array: no pass. Any other scalar is not a list.
    if (array->Count() == 0 && !array->Text().IsEmpty()) {
      RaiseScriptError(u"ForEach only applies to arrays.");
    }
  }
  Expect(kTokCloseParen, u"Mismatched parentheses in foreach statement.");
  Advance();
  Expect(kTokOpenBrace, u"ForEach blocks require curly braces.");
  const uint32_t body = index_;
  if (!skip_) {
    for (uint32_t i = 0; i < array->Count(); ++i) {
      CountScriptStep();
      // Other scripts may have run at the step (a long run lets them) and shortened the array.
      if (i >= array->Count()) break;
      // Hold the member: assigning it may free the array's members (foreach ($a in $a)).
      Value member(array->MemberAt(i));
      if (variable) variable->Assign(member.Get(), false);
      if (Block(true, nullptr)) return true;
      index_ = body;
    }
  }
  PassOverBlock();
  return false;
}

bool Interpreter::WhileStatement() {
  Advance();  // while
  Expect(kTokOpenParen, u"Missing parenthesis in While statement.");
  Advance();
  const uint32_t conditionStart = index_;
  Value condition = Evaluate();
  Expect(kTokCloseParen, u"Mismatched parentheses in While statement.");
  Advance();
  Expect(kTokOpenBrace, u"While blocks require curly braces.");
  if (!skip_) {
    for (;;) {
      if (!ConditionHolds(condition)) break;
      CountScriptStep();
      if (Block(true, nullptr)) return true;
      index_ = conditionStart;
      condition = Evaluate();
      Expect(kTokCloseParen, u"Mismatched parentheses in While statement.");
      Advance();
      Expect(kTokOpenBrace, u"While blocks require curly braces.");
    }
  }
  PassOverBlock();
  return false;
}

bool Interpreter::ForStatement() {
  Advance();  // for
  Expect(kTokOpenParen, u"Missing parenthesis in foreach statement.");
  Advance();
  Expect(kTokLocal, u"Missing local variable in foreach statement.");
  Value variable = Local(index_);
  Advance();
  Expect(kTokIn, u"Missing keyworkd 'in' in foreach statement.");
  Advance();
  auto numeric = [this](const Value& value, const char16_t* message) {
    double number = 0;
    if (skip_) return number;
    ScriptDataObject* data = ScriptDataObject::From(value.Get());
    if (!data || !data->Number(&number)) RaiseScriptError(message);
    return number;
  };
  double start = numeric(Evaluate(), u"For loop start must evaluate to a numeric result.");
  Expect(kTokTo, u"Missing 'to' keyword in for loop.");
  Advance();
  double end = numeric(Evaluate(), u"For loop end must evaluate to a numeric result.");
  double step = 1;
  if (Kind() == kTokStep) {
    Advance();
    step = numeric(Evaluate(), u"For loop step must evaluate to a numeric result.");
  }
  Expect(kTokCloseParen, u"Mismatched parentheses in for statement.");
  Advance();
  Expect(kTokOpenBrace, u"For blocks require curly braces.");
  const uint32_t body = index_;
  if (!skip_) {
    // A loop whose counter cannot pass the end would never stop.
    if (start <= end && (step <= 0 || start + step == start)) {
      RaiseScriptError(u"For loop step must move the counter toward the end");
    }
    ScriptDataObject* data = ScriptDataObject::From(variable.Get());
    for (double counter = start; counter <= end;) {
      CountScriptStep();
      if (data && !data->ReadOnly()) {
        data->SetNumber(counter);
      } else if (variable) {
        variable->Assign(ScriptDataObject::MakeNumber(counter).Get(), false);
      }
      if (Block(true, nullptr)) return true;
      index_ = body;
      double next = counter + step;
      if (next == counter) RaiseScriptError(u"For loop step must move the counter toward the end");
      counter = next;
    }
  }
  PassOverBlock();
  return false;
}

}  // namespace vk2
