// Expressions by precedence climbing over four levels (logical operators, comparisons, sums,
// products with their prefixes), then postfix forms (calls, indexes, members, assignments,
// steps) over a primary (parentheses, literals, names, locals, arrays). What the tokens say of
// themselves (an operator's level, an operand that is whole by itself) is worked out once when
// the text is read.
#include "component/script/script_text.h"
#include "script/engine/run_budget.h"
#include "script/engine/run_limits.h"
#include "script/engine/script_engine_object.h"
#include "script/lang/frame_pool.h"
#include "script/lang/interpreter.h"
#include "script/lang/operators.h"
#include "script/lang/script_error.h"
#include "script/module_globals.h"
#include "script/object/plain_script_object.h"
#include "script/object/script_data_object.h"
#include "script/object/tstring_hasher.h"

namespace vk2 {
namespace {

// A refused assignment that ran into the run's bounds (the copy stopped growing) says which
// bound; any other refusal is the plain one.
const char16_t* AssignmentRefusal() {
  const char16_t* passed = GrowthBoundPassed();
  return passed ? passed : u"Error in assignment.";
}

bool IsCompoundAssign(int32_t kind) {
  return kind >= kTokPlusAssign && kind <= kTokConcatAssign;
}

TString NameOf(MScriptObject* object) {
  TString name;
  if (object) object->GetName(&name);
  return name;
}

TString PlainDescription(MScriptObject* object) {
  TString text;
  if (object) object->Describe(&text, true, 0);
  return text;
}

const char16_t* DataValuesMessage(int32_t kind) {
  switch (kind) {
    case kTokPlus:
    case kTokPlusAssign:
      return u"Can only add data values.";
    case kTokMinus:
    case kTokMinusAssign:
      return u"Can only subtract data values.";
    case kTokConcat:
    case kTokConcatAssign:
      return u"Can only concaternate data values.";
    case kTokTimes:
    case kTokTimesAssign:
      return u"Can only multiply data values.";
    case kTokDivide:
    case kTokDivideAssign:
      return u"Can only divide data values.";
    default:
      return u"Can only mod data values.";
  }
}

// Read-only values (the shared truth values, literals) go to a callee as copies: passed by
// reference, a callee could otherwise try to change them for every later use.
bool IsReadOnlyData(MScriptObject* value) {
  ScriptDataObject* data = ScriptDataObject::From(value);
  return data && data->ReadOnly();
}

}  // namespace

Value Interpreter::LiteralObject(uint32_t index) {
  Value object;
  engine_->FindObject(tokens_[index].text, object.Put());
  return object;
}

Value Interpreter::Factor() {
  return Cur().soleFactor ? Term() : Product();
}

Value Interpreter::Evaluate() {
  ExpressionGuard guard;
  // A value or local alone is its own value.
  if (Cur().lone) {
    const uint32_t index = index_;
    if (Kind() == kTokLocal) {
      Value local = Local(index);
      Advance();
      return local;
    }
    Advance();
    return LiteralValue(index);
  }
  // Two operands and one operator (as in "$i < 10"): no level of the climb has more to do.
  if (Cur().simpleBinary) {
    Value left = Term();
    const int32_t op = Kind();
    const int32_t level = Cur().binaryLevel;
    Advance();
    Value right = Term();
    if (skip_) return left;
    return level == 2 ? Compare(op, left, right) : ApplyArithmetic(op, left, right);
  }
  Value left = Factor();
  if (Cur().binaryLevel == 0) return left;
  return Climb(std::move(left), 1);
}

Value Interpreter::Climb(Value left, int32_t minLevel) {
  for (;;) {
    const int32_t op = Kind();
    const int32_t level = Cur().binaryLevel;
    if (level == 0 || level < minLevel) return left;
    Advance();
    if (level != 1) {
      Value right = Factor();
      while (Cur().binaryLevel > level)
        right = Climb(std::move(right), level + 1);
      if (skip_) continue;
      if (level == 2) {
        left = Compare(op, left, right);
      } else {
        left = ApplyArithmetic(op, left, right);
      }
      continue;
    }
    // The right side is parsed in any case: passed over while skipping and where the left side
    // decides.
    const bool skipping = skip_;
    bool leftTrue = false;
    bool decided = false;
    if (!skipping) {
      leftTrue = Truth(left);
      decided = (op == kTokAnd && !leftTrue) || (op == kTokOr && leftTrue);
    }
    Value right;
    {
      SkipScope scope(this, skipping || decided);
      right = Factor();
      while (Cur().binaryLevel > 1)
        right = Climb(std::move(right), 2);
    }
    if (skipping) continue;
    const bool rightEvaluated = !decided;
    bool result;
    if (rightEvaluated && !ScriptDataObject::From(right.Get())) {
      result = false;
    } else {
      bool rightTrue = rightEvaluated && Truth(right);
      switch (op) {
        case kTokAnd:
          result = leftTrue && rightTrue;
          break;
        case kTokOr:
          result = rightTrue || leftTrue;
          break;
        default:
          result = leftTrue != rightTrue;
          break;
      }
    }
    left = Value::Borrow(result ? trueValue_ : falseValue_);
  }
}

Value Interpreter::Compare(int32_t op, const Value& left, const Value& right) {
  // Two numbers order straight; everything else (one value with itself, texts, arrays) as the
  // general comparison does.
  ScriptDataObject* a = ScriptDataObject::From(left.Get());
  ScriptDataObject* b = ScriptDataObject::From(right.Get());
  double x = 0, y = 0;
  Order order;
  if (a && b && a != b && a->Number(&x) && b->Number(&y)) {
    order = x == y  ? Order::kEqual
            : x < y ? Order::kLess
            : x > y ? Order::kGreater
                    : Order::kUnordered;
  } else {
    order = CompareValues(left.Get(), right.Get());
  }
  bool result = false;
  switch (op) {
    case kTokEqual:
      result = order == Order::kEqual;
      break;
    case kTokNotEqual:
      result = order != Order::kEqual;
      break;
    case kTokGreater:
      result = order == Order::kGreater;
      break;
    case kTokGreaterEqual:
      result = order == Order::kGreater || order == Order::kEqual;
      break;
    case kTokLess:
      result = order == Order::kLess;
      break;
    case kTokLessEqual:
      result = order == Order::kLess || order == Order::kEqual;
      break;
    default:
      break;
  }
  return Value::Borrow(result ? trueValue_ : falseValue_);
}

RefPtr<MScriptObject> Interpreter::Binary(int32_t kind, MScriptObject* left, MScriptObject* right) {
  ScriptDataObject* a = ScriptDataObject::From(left);
  ScriptDataObject* b = ScriptDataObject::From(right);
  if (!a || !b) RaiseScriptError(DataValuesMessage(kind));
  RefPtr<ScriptDataObject> result;
  switch (kind) {
    case kTokPlus:
    case kTokPlusAssign:
      result = Arithmetic(ArithmeticOp::kAdd, a, b);
      break;
    case kTokMinus:
    case kTokMinusAssign:
      result = Arithmetic(ArithmeticOp::kSubtract, a, b);
      break;
    case kTokTimes:
    case kTokTimesAssign:
      result = Arithmetic(ArithmeticOp::kMultiply, a, b);
      break;
    case kTokDivide:
    case kTokDivideAssign:
      result = Arithmetic(ArithmeticOp::kDivide, a, b);
      break;
    case kTokMod:
    case kTokModAssign:
      result = Arithmetic(ArithmeticOp::kMod, a, b);
      break;
    default:
      result = Concatenate(a, b);
      break;
  }
  return RefPtr<MScriptObject>(std::move(result));
}

Value Interpreter::Term() {
  const Token& token = Cur();
  if (token.indexedPlain) return IndexedLocal();
  if (!token.plain) return Postfix();
  const uint32_t index = index_;
  if (token.kind == kTokLocal) {
    Value local = Local(index);
    Advance();
    return local;
  }
  Advance();
  return LiteralValue(index);
}

Value Interpreter::IndexedLocal() {
  Value base = Local(index_);
  Advance();  // the local
  Advance();  // "["
  ScriptDataObject* array = nullptr;
  if (!skip_) {
    array = ScriptDataObject::From(base.Get());
    if (!array || array->Count() == 0) {
      RaiseScriptError(TString(u"Unable to index non-array. Contents are:\n")
                           .Concat(PlainDescription(base.Get())));
    }
  }
  { ExpressionGuard keyGuard; }  // as evaluating the key would enter it
  const uint32_t position = Cur().index;
  Advance();  // the key
  Advance();  // "]"
  if (skip_) return base;
  MScriptObject* member = array->GetAt(position);
  if (!member) {
    RaiseScriptError(TString(u"Invalid index. Array is:\n").Concat(PlainDescription(array)));
  }
  return Value(member);
}

Value Interpreter::Product() {
  bool negate = false;
  bool invert = false;
  for (;;) {
    if (Kind() == kTokMinus) {
      negate = !negate;
    } else if (Kind() == kTokNot) {
      invert = !invert;
    } else {
      break;
    }
    Advance();
  }
  Value left = Term();
  while (Cur().binaryLevel == 4) {
    const int32_t op = Kind();
    Advance();
    Value right = Term();
    if (!skip_) left = ApplyArithmetic(op, left, right);
  }
  if (!skip_) {
    // The prefix covers the whole product: -2 * 3 is -(2 * 3).
    if (invert) left = Value::Borrow(LogicalNot(left.Get()));
    if (negate) left = Value(InvertSign(left.Get()));
  }
  return left;
}

namespace {

// A value this expression made and nothing else holds or knows by name or number: an operator
// may put its result there instead of making a new one.
ScriptDataObject* Temporary(const Value& value, ScriptDataObject* data) {
  if (!data || !value.Owned() || data->RefCount() != 1 || data->Count() != 0 || data->ReadOnly() ||
      data->Uid() != 0 || !data->SoleOwnerSeesNoName()) {
    return nullptr;
  }
  return data;
}

ScriptDataObject* Temporary(const Value& value) {
  return value.Owned() ? Temporary(value, ScriptDataObject::From(value.Get())) : nullptr;
}

}  // namespace

Value Interpreter::ApplyArithmetic(int32_t op, Value& left, Value& right) {
  ScriptDataObject* a = ScriptDataObject::From(left.Get());
  ScriptDataObject* b = ScriptDataObject::From(right.Get());
  double x = 0, y = 0;
  if (a && b && a->Number(&x) && b->Number(&y)) {
    double result;
    switch (op) {
      case kTokPlus:
        result = x + y;
        break;
      case kTokMinus:
        result = x - y;
        break;
      case kTokTimes:
        result = x * y;
        break;
      default:
        // Division, remainders and joined texts with their own errors.
        return Binary(op, left.Get(), right.Get());
    }
    // The other operand, if it too is a temporary, is kept for a later result.
    if (ScriptDataObject* temporary = Temporary(left, a)) {
      temporary->SetNumber(result);
      Recycle(right);
      return std::move(left);
    }
    if (ScriptDataObject* temporary = Temporary(right, b)) {
      temporary->SetNumber(result);
      Recycle(left);
      return std::move(right);
    }
    return NewNumber(result);
  }
  return Binary(op, left.Get(), right.Get());
}

Value Interpreter::NewNumber(double number) {
  RefPtr<ScriptDataObject> value = spare_ ? std::move(spare_) : TakeSpareValue();
  if (!value) return Value(ScriptDataObject::MakeNumber(number));
  value->SetNumber(number);
  return Value(std::move(value));
}

void Interpreter::Recycle(Value& value) {
  if (!value.Owned()) return;
  ScriptDataObject* data = Temporary(value);
  // Only numbers are kept: a kept text would hold its memory past its use.
  if (data && data->HoldsNumberOnly()) {
    // The value's own reference moves to the kept one (Temporary: it is owned).
    value.DetachOwned();
    RefPtr<ScriptDataObject> kept = RefPtr<ScriptDataObject>::Adopt(data);
    if (!spare_) {
      spare_ = std::move(kept);
    } else {
      KeepSpareValue(std::move(kept));
    }
  }
}

void Interpreter::AddToLvalue(Operand& op, int32_t amount) {
  // A writable number adds in place: the same value as adding the step's text with "+" and
  // assigning the sum, without making either.
  ScriptDataObject* data = ScriptDataObject::From(op.value.Get());
  double number = 0;
  if (data && !data->ReadOnly() && data->Number(&number)) {
    data->SetNumber(number + amount);
    return;
  }
  RefPtr<ScriptDataObject> step = ScriptDataObject::MakeNumber(amount);
  Value sum = Binary(kTokPlus, op.value.Get(), step.Get());
  if (!op.value->Assign(sum.Get(), true)) RaiseScriptError(AssignmentRefusal());
}

Value Interpreter::Postfix() {
  int32_t prefix = 0;
  while (Kind() == kTokIncrement || Kind() == kTokDecrement) {
    prefix += Kind() == kTokIncrement ? 1 : -1;
    Advance();
  }
  Operand op;
  Primary(op);
  for (;;) {
    int32_t kind = Kind();
    if (kind == kTokOpenParen) {
      op.value = CallValue(op);
      op.owner = nullptr;
      op.lvalue = false;
    } else if (kind == kTokOpenBracket) {
      Advance();
      ScriptDataObject* array = nullptr;
      if (!skip_) {
        array = ScriptDataObject::From(op.value.Get());
        if (!array || array->Count() == 0) {
          RaiseScriptError(TString(u"Unable to index non-array. Contents are:\n")
                               .Concat(PlainDescription(op.value.Get())));
        }
      }
      const Token& key = Cur();
      if (key.isIndex && key.lone && tokens_[index_ + 1].kind == kTokCloseBracket) {
        // A position written out ("[0]"): the member at it, as its text would find it.
        { ExpressionGuard keyGuard; }
        Advance();
        Advance();
        if (!skip_) {
          MScriptObject* member = array->GetAt(key.index);
          if (!member) {
            RaiseScriptError(
                TString(u"Invalid index. Array is:\n").Concat(PlainDescription(array)));
          }
          op.value = Value(member);
        }
        continue;
      }
      Value index = Evaluate();
      Expect(kTokCloseBracket, u"Unmatched open bracket in array index.");
      Advance();
      if (!skip_) {
        ScriptDataObject* key = ScriptDataObject::From(index.Get());
        if (!key || key->Count() != 0) RaiseScriptError(u"Unable to use array to index array.");
        Value member(array->GetMember(key->Text()));
        if (!member) {
          RaiseScriptError(TString(u"Invalid index. Array is:\n").Concat(PlainDescription(array)));
        }
        op.value = member;
      }
    } else if (kind == kTokDot) {
      Advance();
      if (Kind() == kTokName) {
        TString name = Cur().text;
        Advance();
        if (!skip_) {
          bool create = Kind() == kTokAssign;
          Value member;
          if (!op.value || !op.value->FindMember(name, member.Put(), create)) {
            RaiseScriptError(create ? TString::Format(u"No child object found named <%s> or "
                                                      u"object is read-only",
                                                      name)
                                    : TString::Format(u"No child object found named <%s>", name));
          }
          op.owner = op.value;
          op.value = member;
        }
      } else if (Kind() == kTokThis) {
        Advance();
      } else if (Kind() == kTokParent) {
        Advance();
        if (!skip_) {
          Value parent;
          if (!op.value || !op.value->GetParent(parent.Put())) {
            RaiseScriptError(
                TString::Format(u"Item <%s> does not have a parent!", NameOf(op.value.Get())));
          }
          op.owner = op.value;
          op.value = parent;
        }
      } else {
        RaiseScriptError(u"Child names must be valid identifiers.");
      }
      op.lvalue = true;
    } else if (kind == kTokAssign) {
      if (!op.lvalue) RaiseScriptError(u"lValue required for assignment.");
      // The assignment ends the expression, so a prefix step could never apply to its result.
      if (prefix != 0) RaiseScriptError(u"Unable to preincrement non lValue");
      Advance();
      Value source = Evaluate();
      if (!skip_ && (!op.value || !op.value->Assign(source.Get(), false))) {
        RaiseScriptError(AssignmentRefusal());
      }
      Recycle(source);
      return std::move(op.value);
    } else if (IsCompoundAssign(kind)) {
      if (!op.lvalue) RaiseScriptError(u"lValue required for += operation");
      if (prefix != 0) RaiseScriptError(u"Unable to preincrement non lValue");
      Advance();
      Value source = Evaluate();
      if (!skip_) {
        ScriptDataObject* target = ScriptDataObject::From(op.value.Get());
        ScriptDataObject* added = ScriptDataObject::From(source.Get());
        // Appending in place gives the value the general form computes, without copying the
        // whole text or array on every append.
        if (kind == kTokConcatAssign && target && added && ConcatenateInPlace(target, added)) {
          // appended in place
        } else {
          Value result = Binary(kind, op.value.Get(), source.Get());
          if (!op.value->Assign(result.Get(), true)) RaiseScriptError(AssignmentRefusal());
        }
      }
      return std::move(op.value);
    } else {
      break;
    }
  }
  if (prefix != 0) {
    if (!op.lvalue) RaiseScriptError(u"Unable to preincrement non lValue");
    if (!skip_) AddToLvalue(op, prefix);
  }
  int32_t postfix = 0;
  while (Kind() == kTokIncrement || Kind() == kTokDecrement) {
    postfix += Kind() == kTokIncrement ? 1 : -1;
    Advance();
  }
  if (postfix != 0) {
    if (!op.lvalue) RaiseScriptError(u"Unable to postincrement non lValue");
    if (!skip_) {
      RefPtr<ScriptDataObject> old = ScriptDataObject::Make();
      if (!old->Assign(op.value.Get(), false)) RaiseScriptError(AssignmentRefusal());
      AddToLvalue(op, postfix);
      return Value(std::move(old));
    }
  }
  return std::move(op.value);
}

Value Interpreter::AssignStatement() {
  // What the descent does for a local followed by "=", without passing through its levels.
  ExpressionGuard guard;
  Value variable = Local(index_);
  Advance();  // the local
  Advance();  // "="
  Value source = Evaluate();
  if (!skip_ && (!variable || !variable->Assign(source.Get(), false))) {
    RaiseScriptError(AssignmentRefusal());
  }
  Recycle(source);
  return variable;
}

Value Interpreter::FindSlot(uint32_t index) {
  if (touched_) touched_->push_back(index);
  const Token& token = tokens_[index];
  if (MScriptObject* known = slots_[token.slot]) return Value::Borrow(known);
  Value found = FindLocal(frame_, token.text, token.hash, true);
  // The frame keeps what it made or found for the whole run, so the table may borrow it.
  slots_[token.slot] = found.Get();
  return found;
}

void Interpreter::Primary(Operand& op) {
  switch (Kind()) {
    case kTokOpenParen: {
      Advance();
      op.value = Evaluate();
      Expect(kTokCloseParen, u"Mismatched parenthesis.");
      Advance();
      return;
    }
    case kTokValue: {
      uint32_t index = index_;
      Advance();
      op.value = LiteralValue(index);
      return;
    }
    case kTokName: {
      const Token& name = Cur();  // the list outlives the run
      Advance();
      op.lvalue = true;
      if (!skip_) ResolveName(name.text, name.hash, op);
      return;
    }
    case kTokLocal: {
      op.value = Local(index_);
      Advance();
      op.lvalue = true;
      return;
    }
    case kTokThis: {
      Advance();
      op.lvalue = true;
      if (skip_) return;
      if (!self_) RaiseScriptError(u"Cannot get this without a object context.");
      op.value = Value(self_);
      return;
    }
    case kTokParent: {
      Advance();
      op.lvalue = true;
      if (skip_) return;
      if (!self_) RaiseScriptError(u"Parent of what?");
      if (!self_->GetParent(op.value.Put())) {
        RaiseScriptError(TString::Format(u"Item <%s> does not have a parent!", NameOf(self_)));
      }
      return;
    }
    case kTokGlobal:
    case kTokColon: {
      Advance();
      if (Kind() != kTokName) {
        RaiseScriptError(u"The :: symbol may only be followed by a valid object name.");
      }
      TString name = Cur().text;
      Advance();
      op.lvalue = true;
      if (skip_) return;
      MScriptObject* root = engine_->GlobalRoot();
      op.owner = Value(root);
      if (!root || !root->FindMember(name, op.value.Put(), false)) {
        RaiseScriptError(TString::Format(u"No global object named <%s> exists.", name));
      }
      return;
    }
    case kTokOpenBrace:
      op.value = ArrayLiteral();
      return;
    default:
      RaiseScriptError(
          TString::Format(u"I don't know what to do with this token! - %s", Cur().text));
  }
}

void Interpreter::ResolveName(const TString& name, size_t hash, Operand& op) {
  if (!self_) RaiseScriptError(u"Child referenced without child context.");
  Value walk(self_);
  while (walk) {
    Value member;
    // An object of this module other than a data item (which may stand for another object)
    // answers FindMember with its plain lookup: asked directly, the name's hash is known.
    ScriptNode* node = ScriptNode::From(walk.Get());
    const bool found = node && walk->GetKind() != kScriptKindData
                           ? node->FindMemberPlain(name, hash, member.Put(), false)
                           : walk->FindMember(name, member.Put(), false);
    if (found) {
      op.value = member;
      op.owner = walk;
      return;
    }
    if (NameOf(walk.Get()) == name) {
      op.value = walk;
      op.owner = walk;
      return;
    }
    Value parent;
    if (!walk->GetParent(parent.Put())) break;
    walk = parent;
  }
  // A new name comes into being only by plain assignment, and only in this object.
  if (Kind() == kTokAssign) {
    Value made;
    if (self_->FindMember(name, made.Put(), true) && made) {
      op.value = made;
      op.owner = nullptr;
      return;
    }
  }
  RaiseScriptError(
      TString::Format(u"No object named <%s> was found, and we can't create one.", name));
}

Value Interpreter::CallValue(Operand& op) {
  Advance();  // "("
  RefPtr<ScriptDataObject> params = TakeSpareParams();
  if (!params) {
    params = ScriptDataObject::Make();
    params->SetName(ParamsName());
  }
  if (Kind() != kTokCloseParen) {
    for (;;) {
      Value argument = Evaluate();
      if (!skip_ && argument) {
        // Arguments go by reference, except the shared truth values, which a callee could
        // otherwise change for every later comparison.
        if (IsReadOnlyData(argument.Get())) {
          RefPtr<ScriptDataObject> copy = ScriptDataObject::Make();
          if (!copy->Assign(argument.Get(), false))
            RaiseScriptError(ScriptDataObject::CopyFailure());
          params->Append(copy.Get());
        } else {
          params->Append(argument.Get());
        }
      }
      if (Kind() != kTokComma) break;
      Advance();
    }
  }
  Expect(kTokCloseParen, u"Mismatched parentheses, or missing comma between parameters.");
  Advance();
  if (skip_) return nullptr;
  CountScriptStep();
  params->Assign(nullptr, false);
  MScriptObject* callee = op.value.Get();
  if (!callee) {
    RaiseScriptError(u"This is neither a compiled-in function nor a script.");
  }
  Value caller;
  MScriptObject* owner = op.owner ? op.owner.Get() : self_;
  if (owner) owner->Resolve(caller.Put());
  // A script function of this engine runs straight on one frame that holds its arguments:
  // what its own Call would do through a second frame based on this one.
  ScriptDataObject* function = ScriptDataObject::From(callee);
  if (function && static_cast<MScriptObject*>(function) == callee &&
      ModuleEngine() == static_cast<MScriptEngine*>(engine_)) {
    Value result = CallScript(function, caller.Get(), params.Get());
    Reclaim(params);
    return result;
  }
  RefPtr<ScriptObject> callFrame = ScriptObject::Make();
  callFrame->AddChild(params.Get());
  callFrame->SetBaseOfNewObject(frame_);
  Value result;
  bool ok = callee->Call(result.Put(), engine_, reinterpret_cast<uintptr_t>(self_), caller.Get(),
                         callFrame.Get());
  if (!ok) {
    if (callee->GetKind() == kScriptKindData) RaiseScriptError(TString());
    RaiseScriptError(TString::Format(u"Function call %s failed", NameOf(callee)));
  }
  return result ? result : NewEmpty();
}

Value Interpreter::CallScript(ScriptDataObject* function, MScriptObject* caller,
                              ScriptDataObject* params) {
  // The text stays alive even if the script replaces the function's value.
  TString script = function->Text();
  // An empty value or an array runs nothing and answers an empty value.
  if (script.IsEmpty() || function->Count() != 0) return NewEmpty();
  RefPtr<ScriptObject> frame = TakeCallFrame(frame_);
  frame->AddNamedChild(params, ParamsName(), ParamsHash());
  Value result;
  const bool ok =
      engine_->RunCall(script, result.Put(), caller, frame.Get(), params, function) == 0;
  ReturnCallFrame(std::move(frame));
  // The run has reported its error; the callers only say where they were.
  if (!ok) RaiseScriptError(TString());
  return result ? result : NewEmpty();
}

void Interpreter::Reclaim(RefPtr<ScriptDataObject>& params) {
  // Only a list that nothing kept (the callee's frame has let it go) and that is as a call
  // made it.
  if (params->RefCount() != 1 || params->ReadOnly() || params->Uid() != 0) return;
  for (uint32_t i = 0; i < params->Count(); ++i) {
    MScriptObject* member = params->MemberAt(i);
    ScriptDataObject* data = ScriptDataObject::From(member);
    // An argument the expression made, held by the list alone.
    if (data && data->RefCount() == 1 && data->HoldsNumberOnly() && !data->ReadOnly() &&
        data->Uid() == 0 && data->SoleOwnerSeesNoName()) {
      KeepSpareValue(RefPtr<ScriptDataObject>(data));
    }
  }
  params->ClearForReuse();
  KeepSpareParams(std::move(params));
}

Value Interpreter::ArrayLiteral() {
  Advance();  // "{"
  RefPtr<ScriptDataObject> array = skip_ ? nullptr : ScriptDataObject::Make();
  for (;;) {
    TString key;
    if (Kind() == kTokKey) {
      key = Cur().text;
      Advance();
    }
    Value element = Evaluate();
    if (!skip_ && element) {
      ScriptDataObject* data = ScriptDataObject::From(element.Get());
      if (data && element.Owned() && data->RefCount() == 1) {
        // A value made by this expression alone (held by nothing else): it takes the key as
        // its name.
        data->SetName(key);
        if (!array->Append(data)) RaiseScriptError(u"Array too large.");
      } else {
        // A variable, member or object is not renamed: the array takes a copy of it (an object
        // becomes the UID text that refers to it) named by the key.
        RefPtr<ScriptDataObject> copy = ScriptDataObject::Make();
        if (!copy->Assign(element.Get(), false)) RaiseScriptError(ScriptDataObject::CopyFailure());
        copy->SetName(key);
        if (!array->Append(copy.Get())) RaiseScriptError(u"Array too large.");
      }
    }
    if (Kind() == kTokComma) {
      Advance();
      continue;
    }
    if (Kind() == kTokCloseBrace) {
      Advance();
      break;
    }
    RaiseScriptError(u"Arrays elements must be separated with commas and end with curly braces.");
  }
  return Value(std::move(array));
}

}  // namespace vk2
