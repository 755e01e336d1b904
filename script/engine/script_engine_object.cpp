/*
 * Runs script text for callers and for script function calls, keeps the global name tree and the
 * table of registered objects, and writes error reports to the console. Execute enters the
 * interpreter lock, a run budget and a recursion guard, tokenizes through a cache, builds or
 * adopts a frame, and runs an Interpreter over it. Every exception is caught there and reported
 * with the marked script text, the owner's name, the arguments and the parent's UID. Nested
 * failures repeat the report as "Called from" lines. The UID table holds one reference per object
 * under a recursive mutex, and releases happen outside that mutex.
 */
#include "script/engine/script_engine_object.h"

#include <new>
#include <optional>
#include <vector>

#include "component/object/query.h"
#include "component/script/script_text.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "script/engine/interpreter_lock.h"
#include "script/engine/run_budget.h"
#include "script/engine/run_limits.h"
#include "script/lang/frame_pool.h"
#include "script/lang/interpreter.h"
#include "script/lang/script_error.h"
#include "script/lang/token_cache.h"
#include "script/module_globals.h"
#include "script/object/plain_script_object.h"
#include "script/object/script_data_object.h"
#include "script/object/tstring_hasher.h"

namespace vk2 {

// A script run ended in an error, reported with its position.
constexpr int32_t kScriptRunFailed = kErrMissingArg;

RefPtr<ScriptEngine> ScriptEngine::Make(std::shared_ptr<ScriptConsole> console, uint32_t uidSeed) {
  return RefPtr<ScriptEngine>(new ScriptEngine(std::move(console), uidSeed));
}

// `uidSeed` is the first UID RegisterObject tries; 0 is always skipped.
ScriptEngine::ScriptEngine(std::shared_ptr<ScriptConsole> console, uint32_t uidSeed)
    : uidCounter_(uidSeed),
      console_(std::move(console)),
      root_(ScriptObject::Make()),
      trueValue_(SharedTrueValue()),
      falseValue_(SharedFalseValue()) {}

// Registered objects are released before the root's children are detached.
ScriptEngine::~ScriptEngine() {
  ReleaseAllObjects();
  if (root_) root_->RemoveAllChildren();
}

MScriptObject* ScriptEngine::GlobalRoot() {
  return root_.Get();
}

void ScriptEngine::SetUidCounter(uint32_t next) {
  std::lock_guard<std::recursive_mutex> hold(uidLock_);
  uidCounter_ = next;
}

// Swapping the table out under the lock leaves it empty, so a destructor that unregisters itself
// finds nothing and returns false.
void ScriptEngine::ReleaseAllObjects() {
  std::unordered_map<uint32_t, MScriptObject*> objects;
  {
    std::lock_guard<std::recursive_mutex> hold(uidLock_);
    objects.swap(uids_);
  }
  // Outside the lock: a destructor may unregister itself and come back into the table.
  for (auto& [uid, object] : objects)
    object->Release();
}

namespace {

// What a run hands back: a copy of its value, or the value itself where that is a plain text or
// number that nothing else holds or has named (as most results are: made by the last operator).
RefPtr<ScriptDataObject> ResultOf(Value& value) {
  // The value is handed back as it stands only when it owns a data object with a single reference
  // and no members, that is writable, has no UID and is seen under no name; anything else is
  // copied.
  ScriptDataObject* data = ScriptDataObject::From(value.Get());
  if (data && value.Owned() && data->RefCount() == 1 && data->Count() == 0 && !data->ReadOnly() &&
      data->Uid() == 0 && data->SoleOwnerSeesNoName()) {
    return RefPtr<ScriptDataObject>(data);
  }
  // A kept number stands in for a new item: copying a value replaces all it holds.
  RefPtr<ScriptDataObject> copy = value ? TakeSpareValue() : nullptr;
  if (!copy) copy = ScriptDataObject::Make();
  copy->Assign(value.Get(), false);
  return copy;
}

}  // namespace

int32_t ScriptEngine::Run(const TString& script, MScriptObject** result, MScriptObject* self,
                          MScriptObject* scope, MScriptObject* owner) {
  // An empty script succeeds at once and leaves `*result` untouched.
  if (script.IsEmpty()) return 0;
  return Execute(script, result, self, scope, nullptr, nullptr, owner);
}

int32_t ScriptEngine::RunCall(const TString& script, MScriptObject** result, MScriptObject* self,
                              ScriptObject* frame, MScriptObject* params, MScriptObject* owner) {
  if (script.IsEmpty()) return 0;
  return Execute(script, result, self, nullptr, frame, params, owner);
}

int32_t ScriptEngine::Execute(const TString& script, MScriptObject** result, MScriptObject* self,
                              MScriptObject* scope, ScriptObject* ready, MScriptObject* params,
                              MScriptObject* owner) {
  // Asked before the lock is entered, since afterwards it is always true: only the outermost run
  // on this thread, or one that took the lock back, starts a fresh budget.
  const bool tookLock = !InterpreterLock::HeldByThisThread();
  InterpreterLockScope locked;
  // Declared after the lock scope, so the budget is restored before the lock is let go.
  RunBudgetScope budget(tookLock);
  std::shared_ptr<const TokenList> tokens;
  RefPtr<ScriptObject> frame;
  // Left empty when tokenizing or making the frame fails, so the error is then reported at
  // position 0.
  std::optional<Interpreter> interpreter;
  TString failure;
  try {
    tokens = CachedTokens(script);
    if (ready) {
      frame = RefPtr<ScriptObject>(ready);
    } else {
      frame = ScriptObject::Make();
      if (scope) frame->SetBaseOfNewObject(scope);
    }
    interpreter.emplace(this, *tokens, self, frame.Get());
    // The arguments, or an empty list made in this frame when no scope has one.
    if (!ready) {
      Value found = Interpreter::FindLocal(frame.Get(), ParamsName(), ParamsHash(), true);
      params = found.Get();  // the frame or its scope keeps it for the run
    }
    interpreter->KnowParams(params);
    Value value;
    {
      // Each run is one recursion level; nested Run and RunCall calls add up to the guard's bound.
      RecursionGuard guard;
      value = interpreter->RunScript();
    }
    if (result) {
      // The caller's previous object is released and the new reference handed over with Detach.
      if (*result) (*result)->Release();
      *result = ResultOf(value).Detach();
    }
    return 0;
  } catch (const ScriptError& error) {
    // An inner run that failed has already reported its error and rethrown with an empty message.
    // ReportError then writes only this run's "Called from" line, so the report grows outward call
    // by call.
    failure = error.message;
    ReportError(script, interpreter ? interpreter->Position() : 0, failure, owner, frame.Get());
  } catch (const std::bad_alloc&) {
    ReportError(script, interpreter ? interpreter->Position() : 0, u"Out of memory.", owner,
                frame.Get());
  } catch (...) {
    ReportError(script, interpreter ? interpreter->Position() : 0, u"Internal error.", owner,
                frame.Get());
  }
  return kScriptRunFailed;
}

// For "f(a\nb)" at position 5: "f(a", a newline, six spaces (depth 1 gives two units), "b", the
// marker, then ")".
TString MarkScriptText(const TString& script, uint32_t position) {
  TString out;
  const char16_t* chars = script.c_str();
  uint32_t length = script.Length();
  int32_t depth = 0;
  uint32_t runStart = 0;
  auto flush = [&](uint32_t end) {
    if (end > runStart) out.AppendPart(chars + runStart, static_cast<int32_t>(end - runStart));
  };
  // Runs to `length` inclusive so a position at the very end still gets the marker.
  for (uint32_t i = 0; i <= length; ++i) {
    if (i == position) {
      flush(i);
      runStart = i;
      out.Append(u"<--- (!!!!)");
    }
    if (i == length) break;
    char16_t c = chars[i];
    if (c == '\t' || c == '\n') {
      flush(i);
      runStart = i + 1;
      if (c == '\n') {
        out.Append(u"\n");
        // Writes depth + 1 units of three spaces; a negative depth, from more closing brackets
        // than opening ones, writes none.
        for (int32_t k = 0; depth >= 0 && k <= depth; ++k)
          out.Append(u"   ");
      }
      continue;
    }
    if (c == '(' || c == '{') ++depth;
    if (c == ')' || c == '}') --depth;
  }
  flush(length);
  return out;
}

// The text reads "[parent name.]owner name(arg,arg)" and, when the owner has a parent, " -- " and
// the parent's UID; with no owner it reads "unnamed script(...)".
void ScriptEngine::ReportError(const TString& script, uint32_t position, const TString& message,
                               MScriptObject* owner, MScriptObject* frame) {
  TString header;
  TString report;
  if (!message.IsEmpty()) {
    header = u"Error in script";
    report = TString::Format(u"\n%s\n\t%s\nError occured in:", MarkScriptText(script, position),
                             message);
  } else {
    // Already reported by the run that failed first; this run only says where it was called.
    header = u"Called from ";
  }
  RefPtr<MScriptObject> parent;
  if (!owner) {
    report.Append(u"unnamed script(");
  } else {
    TString name;
    if (owner->GetParent(parent.Put())) {
      parent->GetName(&name);
      if (!name.IsEmpty()) report.AppendPrintf(u"%s.", name);
    }
    owner->GetName(&name);
    report.AppendPrintf(u"%s(", name);
  }
  if (frame) {
    // Looks only, with no list made when the frame has none; a frame without arguments gives "()".
    Value params = Interpreter::FindLocal(frame, ParamsName(), false);
    if (ScriptDataObject* list = ScriptDataObject::From(params.Get())) {
      for (uint32_t i = 0; i < list->Count(); ++i) {
        TString text;
        list->MemberAt(i)->Describe(&text, true, 0);
        report.AppendPrintf(i + 1 < list->Count() ? u"%s," : u"%s", text);
      }
    }
  }
  report.Append(u")");
  if (parent) {
    TString uid;
    parent->GetUid(&uid);
    report.AppendPrintf(u" -- %s", uid);
  }
  WriteConsole(0, TString::Format(u"%s: %s\n", header, report));
}

// Each segment before a '.' is found under the current node or made there. Text after the last '.'
// is not used: "ui.panels.x" makes or finds "ui" and then "panels", and adds the item under
// "panels" with its own name. A path with no dot adds the item under the root.
bool ScriptEngine::AddGlobal(MUnknown* object, const char16_t* path) {
  if (!object) return false;
  auto item = Query<MScriptObject>(object, kIID_MScriptObject);
  if (!item) return false;
  RefPtr<MScriptObject> node(root_.Get());
  if (path) {
    TString text(path);
    const char16_t* chars = text.c_str();
    uint32_t segmentStart = 0;
    for (uint32_t i = 0; i < text.Length(); ++i) {
      if (chars[i] != '.') continue;
      TString segment(TString::View(chars + segmentStart, i - segmentStart));
      segmentStart = i + 1;
      RefPtr<MScriptObject> child;
      if (!node->FindMember(segment, child.Put(), false)) {
        RefPtr<ScriptObject> made = ScriptObject::Make();
        made->SetName(segment);
        ScriptNode* parentNode = ScriptNode::From(node.Get());
        // Returns false with any nodes already made left in the tree.
        if (!parentNode || !parentNode->AddChildNode(made.Get())) return false;
        child = RefPtr<MScriptObject>(made.Get());
      }
      node = child;
    }
  }
  ScriptNode* target = ScriptNode::From(node.Get());
  return target && target->AddChildNode(item.Get());
}

bool ScriptEngine::RemoveGlobal(const TString& name) {
  return root_->RemoveChildByName(name);
}

// Fails when the object's current UID is already in the table. Otherwise the counter advances past
// 0 and past taken numbers, wrapping at 2^32. The object's own UID is not set here; the new one
// comes back in `uidText`, and the table takes one reference.
bool ScriptEngine::RegisterObject(MScriptObject* object, TString* uidText) {
  if (!object) return false;
  TString current;
  object->GetUid(&current);
  uint32_t currentUid = ParseUidText(current);
  std::lock_guard<std::recursive_mutex> hold(uidLock_);
  if (currentUid && uids_.count(currentUid)) return false;
  uint32_t uid;
  do {
    uid = uidCounter_++;
  } while (uid == 0 || uids_.count(uid));
  object->AddRef();
  uids_.emplace(uid, object);
  if (uidText) *uidText = FormatUidText(uid);
  return true;
}

bool ScriptEngine::UnregisterObject(MScriptObject* object) {
  if (!object) return false;
  TString current;
  object->GetUid(&current);
  uint32_t uid = ParseUidText(current);
  if (!uid) return false;
  MScriptObject* removed = nullptr;
  {
    std::lock_guard<std::recursive_mutex> hold(uidLock_);
    auto it = uids_.find(uid);
    // Only the very object registered under that UID is removed; a different object claiming the
    // same UID is refused.
    if (it == uids_.end() || it->second != object) return false;
    removed = it->second;
    uids_.erase(it);
  }
  // Released outside the lock, as in ReleaseAllObjects.
  removed->Release();
  return true;
}

bool ScriptEngine::FindObject(const TString& uidText, MScriptObject** out) {
  uint32_t uid = ParseUidText(uidText);
  if (!uid || !out) return false;
  std::lock_guard<std::recursive_mutex> hold(uidLock_);
  auto it = uids_.find(uid);
  if (it == uids_.end()) return false;
  // The reference is taken before `*out` is released, so an `*out` already holding this object is
  // not freed in between.
  it->second->AddRef();
  if (*out) (*out)->Release();
  *out = it->second;
  return true;
}

int32_t ScriptEngine::WriteConsole(int32_t level, const TString& text) {
  if (!console_) return 0;
  // Level 0 is written as 7 and level 1 as 6; other levels pass unchanged.
  int32_t mapped = level == 0 ? 7 : level == 1 ? 6 : level;
  console_->Write(mapped, text);
  return 0;
}

bool ScriptEngine::IsValidName(const TString& text) {
  return IsValidIdentifier(text.c_str());
}

}  // namespace vk2
