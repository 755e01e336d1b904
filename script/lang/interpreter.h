// Runs script text as it parses it: expressions by precedence climbing, statements straight from
// the token list, loops by moving back to their body. One interpreter serves one Run.
// interpreter.cpp holds the cursor and the whole script, interpreter_statements.cpp the
// statements, interpreter_expressions.cpp the expressions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "interfaces/script/script_object.h"
#include "script/lang/operators.h"
#include "script/lang/script_error.h"
#include "script/lang/token_cache.h"
#include "script/lang/value.h"
#include "script/object/script_data_object.h"

namespace vk2 {

class ScriptEngine;

class Interpreter {
 public:
  Interpreter(ScriptEngine* engine, const TokenList& tokens, MScriptObject* self,
              MScriptObject* frame);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // The whole script: a statement sequence up to the end of the text. Its value, or the value
  // given to return.
  Value RunScript();
  // The read position just after the current token: where an error report puts its marker.
  uint32_t Position() const { return tokens_[index_].end; }

  // What `$params` stands for in this run, known before it starts: the run's lookups of it then
  // find it without searching the frames.
  void KnowParams(MScriptObject* params);

  // A `$` name in a frame: the frame and its scopes (the callers' frames) are searched, ending
  // before the shared built-in base objects; created in the frame when missing and asked to.
  static Value FindLocal(MScriptObject* frame, const TString& name, bool create);
  static Value FindLocal(MScriptObject* frame, const TString& name, size_t hash, bool create);

 private:
  struct Operand {
    Value value;
    Value owner;  // where the value was found as a member; null: the script's this object
    bool lvalue = false;
  };
  // Sets the skip flag for a stretch of parsing and restores it after.
  class SkipScope {
   public:
    SkipScope(Interpreter* interpreter, bool skip)
        : interpreter_(interpreter), saved_(interpreter->skip_) {
      interpreter_->skip_ = skip;
    }
    ~SkipScope() { interpreter_->skip_ = saved_; }
    SkipScope(const SkipScope&) = delete;
    SkipScope& operator=(const SkipScope&) = delete;

   private:
    Interpreter* interpreter_;
    bool saved_;
  };

  // A new empty value: what a statement or a call without a value leaves.
  static Value NewEmpty() { return Value(ScriptDataObject::Make()); }

  const Token& Cur() const { return tokens_[index_]; }
  int32_t Kind() const { return tokens_[index_].kind; }
  void Advance() {
    if (index_ + 1 < count_) ++index_;
  }
  void Expect(int32_t kind, const char16_t* message) const {
    if (Kind() != kind) RaiseScriptError(message);
  }

  // Statements. Those answering bool answer true when a return ended the script; a sequence
  // or block stores its value where asked (null: not wanted).
  bool ExecSequence(Value* value);
  bool Block(bool execute, Value* value);
  void PassOverBlock();
  // The block at the cursor, run, or parsed without running it (passed over in one step once
  // that parse is known). True when a return ended the script.
  bool ConditionalBlock(bool run);
  void PassOverSkippedBlock();
  bool IfStatement();
  bool ForeachStatement();
  bool WhileStatement();
  bool ForStatement();
  Value ReturnStatement();

  // Expressions: operands (a product with its prefixes) joined by binary operators, climbing
  // one call per rise in precedence rather than one per level for every operand.
  Value Evaluate();
  // The operators at `minLevel` and tighter after `left`, applied left to right.
  Value Climb(Value left, int32_t minLevel);
  // Prefixes, operands joined by "*", "/" and "%", with the prefixes applied to the product.
  Value Product();
  // A product, taken straight from its token when the token is one by itself.
  [[gnu::always_inline]] inline Value Factor();
  // One operand: a plain literal or local straight from its token, anything else by Postfix.
  [[gnu::always_inline]] inline Value Term();
  // "$name[N]" with a written-out position and nothing after it: what Postfix does for it.
  Value IndexedLocal();
  Value Compare(int32_t op, const Value& left, const Value& right);
  // An arithmetic operator: numbers straight, into a temporary operand nothing else holds when
  // there is one; any other operands by Binary.
  Value ApplyArithmetic(int32_t op, Value& left, Value& right);
  // TruthOf, answered at once for the shared truth values that comparisons give.
  bool Truth(const Value& value) const {
    MScriptObject* object = value.Get();
    if (!object) return false;
    if (object == trueValue_) return true;
    if (object == falseValue_) return false;
    return TruthOf(object);
  }
  // A loop's condition: true for a data item that is true (anything else ends the loop).
  bool ConditionHolds(const Value& value) const {
    MScriptObject* object = value.Get();
    if (!object) return false;
    if (object == trueValue_) return true;
    if (object == falseValue_) return false;
    ScriptDataObject* data = ScriptDataObject::From(object);
    return data && DataTruth(data);
  }
  // A number as a value: in a kept temporary when there is one.
  Value NewNumber(double number);
  // Keeps `value` for a later NewNumber when nothing else holds it (a result already used).
  void Recycle(Value& value);
  // "$name = ..." as a statement: the value assigned to the variable, which is the statement's.
  Value AssignStatement();
  // "$name++;" or "$name--;" as a whole statement whose value nobody wants: a writable number
  // steps in place. False (nothing read) when the general form must run.
  bool StepStatement();
  Value Postfix();
  [[gnu::always_inline]] inline void Primary(Operand& op);
  void ResolveName(const TString& name, size_t hash, Operand& op);
  Value CallValue(Operand& op);
  Value CallScript(ScriptDataObject* function, MScriptObject* caller, ScriptDataObject* params);
  // After a script call: keeps its argument list, and an argument made for it, when nothing
  // else holds them.
  void Reclaim(RefPtr<ScriptDataObject>& params);
  Value ArrayLiteral();
  Value LiteralValue(uint32_t index) {
    // A UID written out stands for its object when one is registered under it.
    if (tokens_[index].uidShaped && !skip_) {
      if (Value object = LiteralObject(index)) return object;
    }
    // The token list holds its literals for as long as the run holds the list.
    return Value::Borrow(list_.LiteralItem(index));
  }
  // The object a UID-shaped literal names, or null.
  Value LiteralObject(uint32_t index);
  // The variable a "$" token names in this run's frame chain (made in the frame when missing).
  Value Local(uint32_t index) {
    // Found before in this run, and no skipped block being learned.
    if (!touched_) {
      if (MScriptObject* known = slots_[tokens_[index].slot]) return Value::Borrow(known);
    }
    return FindSlot(index);
  }
  Value FindSlot(uint32_t index);
  RefPtr<MScriptObject> Binary(int32_t kind, MScriptObject* left, MScriptObject* right);
  void AddToLvalue(Operand& op, int32_t amount);

  ScriptEngine* engine_;
  const TokenList& list_;
  const Token* tokens_;
  uint32_t count_;
  uint32_t index_ = 0;
  MScriptObject* self_;
  MScriptObject* frame_;
  bool skip_ = false;
  // The shared truth values, read once per run.
  MScriptObject* const trueValue_;
  MScriptObject* const falseValue_;
  Value returnValue_;  // set by the return statement that ends the script
  // A temporary whose use is over, kept for the next operator result; left to the thread's
  // kept values when the run ends.
  RefPtr<ScriptDataObject> spare_;
  // What each "$" name found, by its slot: variables never leave the frames of a running script
  // and a name found once is found the same way again, so a run looks each name up once.
  static constexpr uint32_t kInlineSlots = 8;
  MScriptObject* inlineSlots_[kInlineSlots] = {};
  std::unique_ptr<MScriptObject*[]> moreSlots_;
  MScriptObject** slots_;
  // While a skipped block is learned: the local tokens looked up.
  std::vector<uint32_t>* touched_ = nullptr;
};

}  // namespace vk2
