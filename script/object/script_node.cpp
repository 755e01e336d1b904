/*
 * Implements the tree node behind script objects: a name, a non-owning parent pointer, an optional
 * base object consulted when a lookup misses, and lazily made extras that hold the child list, its
 * name index, version, class name, help and owner value. Each child is held with one reference in
 * `children` and, when named, indexed in `byName`; the parent clears a child's back pointer before
 * letting it go, which is what lets `GetParent` read it. Member lookup tries own children, then
 * the base chain, then optionally creates a data child. Each node locks only its own fields, and
 * calls into the base or into children during registration are made after that lock is dropped,
 * with references taken first.
 */
#include "script/object/script_node.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "component/script/script_report.h"
#include "component/script/script_text.h"
#include "interfaces/ids.h"
#include "script/module_globals.h"
#include "script/object/child_names.h"
#include "script/object/native_function.h"
#include "script/object/script_data_object.h"
#include "script/object/tstring_hasher.h"

namespace vk2 {

// Fields most nodes never set, allocated on first need by MakeExtras so a plain node carries one
// pointer; ResetForReuse refuses a node whose extras hold anything but children.
struct ScriptNode::Extras {
  uint32_t version = 0;
  TString className;
  TString help;
  bool helpNotAvailable = false;
  uintptr_t ownerValue = 0;
  std::vector<MScriptObject*> children;  // one reference each, in the order of addition
  // Indexes named children only; when a name is added twice the earlier child keeps the entry and
  // the later one is held in `children` but cannot be found by name.
  ChildNames byName;
};

namespace {

// ASCII-only case folding, as every case-insensitive compare of the system.
bool LessIgnoringCase(const TString& a, const TString& b) {
  return WideCompare(a.c_str(), b.c_str(), false) < 0;
}

}  // namespace

// Built once on first call; ParamsHash caches the hash of the same text so lookups of this name
// skip rehashing.
const TString& ParamsName() {
  static const TString name(u"params");
  return name;
}

size_t ParamsHash() {
  static const size_t hash = HashName(ParamsName());
  return hash;
}

ScriptNode::ScriptNode(MScriptObject* base) {
  HoldBase(base);
}

// Does not release the previous base: every caller saves `base_` and `baseCounted_` first and
// releases after its lock is dropped. The shared bases are not counted, so `baseCounted_` says
// whether a release is owed later.
void ScriptNode::HoldBase(MScriptObject* base) {
  base_ = base;
  baseCounted_ = base && base != SharedObjectBase() && base != SharedDataBase();
  if (baseCounted_) base->AddRef();
}

// The name index is cleared before any release, and every child that is a ScriptNode loses its
// parent pointer first, so a child that outlives this node never points back at freed memory.
ScriptNode::~ScriptNode() {
  if (extras_) {
    std::vector<MScriptObject*> children;
    children.swap(extras_->children);
    extras_->byName.Clear();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (ScriptNode* node = From(*it)) node->ClearParentIf(this);
      (*it)->Release();
    }
  }
  if (base_ && baseCounted_) base_->Release();
}

bool ScriptNode::ResetForReuse() {
  std::vector<MScriptObject*> children;
  MScriptObject* oldBase;
  bool oldCounted;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    // Only an anonymous, unregistered, writable, unaggregated, parentless node that the caller
    // alone holds can be recycled.
    if (RefCount() != 1 || outer_ || Uid() != 0 || ReadOnly() || parent_ || !name_.IsEmpty()) {
      return false;
    }
    if (extras_) {
      const Extras& extras = *extras_;
      if (extras.version != 0 || !extras.className.IsEmpty() || !extras.help.IsEmpty() ||
          extras.helpNotAvailable || extras.ownerValue != 0) {
        return false;
      }
      children.swap(extras_->children);
      extras_->byName.Clear();
    }
    oldBase = base_;
    oldCounted = baseCounted_;
    // The shared object base is uncounted, so nothing is owed on it later.
    HoldBase(SharedObjectBase());
  }
  // As the destructor lets them go: the last child first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (ScriptNode* node = From(*it)) node->ClearParentIf(this);
    (*it)->Release();
  }
  if (oldBase && oldCounted) oldBase->Release();
  children.clear();
  std::lock_guard<NodeMutex> hold(lock_);
  // The emptied vector keeps its capacity; it is handed back only if no child was added while the
  // lock was dropped, otherwise those children stay and the spare buffer is freed.
  if (extras_ && extras_->children.empty()) extras_->children.swap(children);  // keeps the room
  return true;
}

// Callers hold `lock_`.
ScriptNode::Extras& ScriptNode::MakeExtras() {
  if (!extras_) {
    extras_ = std::make_unique<Extras>();
    // The first children come together: a call's frame gets its arguments and locals.
    extras_->children.reserve(4);
  }
  return *extras_;
}

// Clears only a pointer still aimed at this parent, so a child already moved elsewhere keeps its
// new parent.
void ScriptNode::ClearParentIf(ScriptNode* parent) {
  std::lock_guard<NodeMutex> hold(lock_);
  if (parent_ == parent) parent_ = nullptr;
}

// An aggregated part counts through its outer object, whose count governs both; the inner count
// only tells whether the outer still holds it.
bool ScriptNode::TryAddRef() {
  if (outer_) {
    // Aggregated: the inner count tells whether the outer object still holds this part.
    if (!IsHeld()) return false;
    outer_->AddRef();
    return true;
  }
  return RefCounted::TryAddRef();
}

TString ScriptNode::Name() {
  std::lock_guard<NodeMutex> hold(lock_);
  return name_;
}

void ScriptNode::ReportError(const TString& message) {
  ReportScriptError(ModuleEngine(), Name(), message);
}

// A UID of 0 means the node was never registered and prints as the null UID text.
void ScriptNode::GetUid(TString* out) {
  uint32_t uid = Uid();
  *out = uid ? FormatUidText(uid) : TString(kNullUidText);
}

// Fallback for node kinds that cannot run: reports the error to the given engine, or the module
// engine when none is given.
bool ScriptNode::Call(MScriptObject** /*result*/, MScriptEngine* engine, uintptr_t /*extra*/,
                      MScriptObject* /*caller*/, MScriptObject* /*params*/) {
  ReportScriptError(engine ? engine : ModuleEngine(), Name(),
                    u"This is neither a compiled-in function nor a script.");
  return false;
}

bool ScriptNode::Assign(MScriptObject* /*source*/, bool /*byReference*/) {
  ReportError(u"Unable to assign data to complex objects.");
  return false;
}

bool ScriptNode::FindOwnChild(const TString& name, MScriptObject** out) {
  return FindOwnChild(name, HashName(name), out);
}

// Gives no reference: the pointer stays valid only while the child stays in this node.
MScriptObject* ScriptNode::OwnChildBorrowed(const TString& name, size_t hash) {
  std::lock_guard<NodeMutex> hold(lock_);
  if (!extras_) return nullptr;
  return extras_->byName.Find(name, hash);
}

// Looks in own named children only; `hash` must be HashName(name). On success `*out` carries a new
// reference.
bool ScriptNode::FindOwnChild(const TString& name, size_t hash, MScriptObject** out) {
  std::lock_guard<NodeMutex> hold(lock_);
  if (extras_) {
    if (MScriptObject* found = extras_->byName.Find(name, hash)) {
      found->AddRef();
      *out = found;
      return true;
    }
  }
  *out = nullptr;
  return false;
}

// The reference is taken under the lock, so a concurrent SetBase cannot free the base while the
// caller uses it.
RefPtr<MScriptObject> ScriptNode::BaseObject() {
  std::lock_guard<NodeMutex> hold(lock_);
  return RefPtr<MScriptObject>(base_);
}

// Swaps the base without the read-only and cycle checks that SetBase makes.
void ScriptNode::SetBaseOfNewObject(MScriptObject* base) {
  MScriptObject* old;
  bool oldCounted;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    old = base_;
    oldCounted = baseCounted_;
    HoldBase(base);
  }
  if (old && oldCounted) old->Release();
}

// No reference is taken; the pointer is good only until the base is replaced.
MScriptObject* ScriptNode::BaseRaw() {
  std::lock_guard<NodeMutex> hold(lock_);
  return base_;
}

bool ScriptNode::FindMemberPlain(const TString& name, MScriptObject** out, bool create) {
  return FindMemberPlain(name, HashName(name), out, create);
}

// Order: own children, then the base chain (asked with create false), then creation. Asking for a
// missing "x" with create set adds an empty data item named x to this node, never to a base.
bool ScriptNode::FindMemberPlain(const TString& name, size_t hash, MScriptObject** out,
                                 bool create) {
  if (FindOwnChild(name, hash, out)) return true;
  // The base answers without this object's lock held, so no chain of locks builds up.
  if (RefPtr<MScriptObject> base = BaseObject()) {
    if (base->FindMember(name, out, false)) return true;
  }
  *out = nullptr;
  if (!create) return false;
  // Null when this node is read-only, so creation fails there.
  RefPtr<MScriptObject> made = CreateDataChild(name);
  if (!made) return false;
  *out = made.Detach();
  return true;
}

bool ScriptNode::FindChild(const TString& name, MScriptObject** out) {
  return FindMemberPlain(name, out, false);
}

bool ScriptNode::FindMember(const TString& name, MScriptObject** out, bool create) {
  return FindMemberPlain(name, out, create);
}

// One reference goes to the children list and one is returned to the caller. An empty name is held
// but not indexed. SetParent runs after the lock because it takes the child's lock.
RefPtr<MScriptObject> ScriptNode::CreateDataChild(const TString& name) {
  if (ReadOnly()) return nullptr;
  RefPtr<ScriptDataObject> item = ScriptDataObject::Make();
  item->SetName(name);
  {
    std::lock_guard<NodeMutex> hold(lock_);
    Extras& extras = MakeExtras();
    if (!name.IsEmpty()) extras.byName.Add(name, item.Get());
    item->AddRef();
    extras.children.push_back(item.Get());
  }
  item->SetParent(this);
  return RefPtr<MScriptObject>(std::move(item));
}

bool ScriptNode::GetParent(MScriptObject** out) {
  std::lock_guard<NodeMutex> hold(lock_);
  // The parent clears this pointer under this lock before it is freed, so reading it here is
  // safe; TryAddRef refuses a parent whose count already reached zero.
  if (parent_ && parent_->TryAddRef()) {
    *out = parent_;
    return true;
  }
  *out = nullptr;
  return false;
}

// Stores a non-owning pointer; a parent that is not a ScriptNode is stored as null.
bool ScriptNode::SetParent(MScriptObject* parent) {
  ScriptNode* node = From(parent);
  std::lock_guard<NodeMutex> hold(lock_);
  parent_ = node;
  return true;
}

// Re-indexes a child of this node after its name changed: add false drops its index entry, add
// true indexes it under its current name and fails on an empty or already taken name. The name is
// read before locking, since GetName takes the child's lock.
bool ScriptNode::UpdateChildName(MScriptObject* child, bool add) {
  if (!child) return false;
  TString name;
  child->GetName(&name);
  std::lock_guard<NodeMutex> hold(lock_);
  if (!extras_) return false;
  auto& children = extras_->children;
  if (std::find(children.begin(), children.end(), child) == children.end()) return false;
  auto& byName = extras_->byName;
  if (!add) {
    byName.RemoveChild(child);
    return true;
  }
  return !name.IsEmpty() && byName.Add(name, child);
}

void ScriptNode::GetName(TString* out) {
  *out = Name();
}

void ScriptNode::GetClassName(TString* out) {
  std::lock_guard<NodeMutex> hold(lock_);
  *out = extras_ ? extras_->className : TString();
}

uint32_t ScriptNode::GetVersion() {
  std::lock_guard<NodeMutex> hold(lock_);
  return extras_ ? extras_->version : 0;
}

// Base children come first (the base includes its own bases), then own children in order of
// addition; the list receives one reference per entry.
void ScriptNode::EnumerateChildren(ScriptObjectList* list, int32_t kind, bool includeBase) {
  if (!list) return;
  if (includeBase) {
    if (RefPtr<MScriptObject> base = BaseObject()) base->EnumerateChildren(list, kind, true);
  }
  std::lock_guard<NodeMutex> hold(lock_);
  if (!extras_) return;
  for (MScriptObject* child : extras_->children) {
    if (kind != kScriptKindAll && child->GetKind() != kind) continue;
    // Only children reachable by name are listed (a duplicate name hides the later child).
    if (!extras_->byName.HasChild(child)) continue;
    child->AddRef();
    list->Append(child);
  }
}

// Base names come first in whatever order the base gives; own names are copied under the lock,
// then sorted ignoring ASCII case and appended after it is dropped.
void ScriptNode::EnumerateNames(ScriptNameList* list, int32_t kind, bool includeBase) {
  if (!list) return;
  if (includeBase) {
    if (RefPtr<MScriptObject> base = BaseObject()) base->EnumerateNames(list, kind, true);
  }
  std::vector<TString> own;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    if (!extras_) return;
    extras_->byName.ForEach([&](const TString& name, MScriptObject* child) {
      if (kind == kScriptKindAll || child->GetKind() == kind) own.push_back(name);
    });
  }
  std::sort(own.begin(), own.end(), LessIgnoringCase);
  for (TString& name : own)
    list->Append(std::move(name));
}

void ScriptNode::SetHelp(const TString& text, bool notAvailable) {
  std::lock_guard<NodeMutex> hold(lock_);
  Extras& extras = MakeExtras();
  extras.help = text;
  extras.helpNotAvailable = notAvailable;
}

// When help is marked not available the text stays empty and the error is reported after the lock
// is released.
void ScriptNode::Help(TString* out) {
  bool notAvailable;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    notAvailable = extras_ && extras_->helpNotAvailable;
    *out = extras_ && !notAvailable ? extras_->help : TString();
  }
  if (notAvailable) {
    ReportScriptError(ModuleEngine(), u"Help system.", u"Help system is not yet internationalized");
  }
}

void ScriptNode::SetName(const TString& name) {
  std::lock_guard<NodeMutex> hold(lock_);
  name_ = name;
}

void ScriptNode::SetVersion(uint32_t version) {
  std::lock_guard<NodeMutex> hold(lock_);
  MakeExtras().version = version;
}

// Each call appends: setting "Base" and then "Derived" yields "Base->Derived".
void ScriptNode::SetClassName(const TString& name) {
  std::lock_guard<NodeMutex> hold(lock_);
  Extras& extras = MakeExtras();
  if (extras.className.IsEmpty()) {
    extras.className = name;
  } else {
    extras.className.Append(u"->");
    extras.className.Append(name);
  }
}

void ScriptNode::SetReadOnly(bool readOnly) {
  readOnly_.store(readOnly);
}

bool ScriptNode::IsReadOnly() {
  return ReadOnly();
}

// For example, "(x - Object:<Cls> @ uid)", with the null UID text for an unregistered node.
void ScriptNode::Describe(TString* out, bool /*plain*/, uint32_t /*depth*/) {
  TString name, className, uid;
  GetName(&name);
  GetClassName(&className);
  GetUid(&uid);
  *out = TString::Format(u"(%s - Object:<%s> @ %s)", name, className, uid);
}

uintptr_t ScriptNode::GetOwnerValue() {
  std::lock_guard<NodeMutex> hold(lock_);
  return extras_ ? extras_->ownerValue : 0;
}

bool ScriptNode::SetOwnerValue(uintptr_t value) {
  std::lock_guard<NodeMutex> hold(lock_);
  MakeExtras().ownerValue = value;
  return true;
}

// Registers this node and keeps the UID parsed from the engine's text, then registers only the
// children that are functions and re-points every child's parent here. Children are copied with
// references so no lock is held while the engine or a child runs.
bool ScriptNode::RegisterWithEngine(MScriptEngine* engine) {
  MScriptEngine* target = engine ? engine : ModuleEngine();
  if (!target) return false;
  TString uidText;
  if (!target->RegisterObject(this, &uidText)) return false;
  uid_.store(ParseUidText(uidText));
  std::vector<MScriptObject*> children;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    if (extras_) {
      for (MScriptObject* child : extras_->children) {
        child->AddRef();
        children.push_back(child);
      }
    }
  }
  for (MScriptObject* child : children) {
    if (child->GetKind() == kScriptKindFunction) child->RegisterWithEngine(target);
    child->SetParent(this);
    child->Release();
  }
  return true;
}

// Unlike registration, every child is unregistered, before this node itself.
bool ScriptNode::UnregisterFromEngine(MScriptEngine* engine) {
  MScriptEngine* target = engine ? engine : ModuleEngine();
  if (!target) return false;
  std::vector<MScriptObject*> children;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    if (extras_) {
      for (MScriptObject* child : extras_->children) {
        child->AddRef();
        children.push_back(child);
      }
    }
  }
  for (MScriptObject* child : children) {
    child->UnregisterFromEngine(target);
    child->Release();
  }
  return target->UnregisterObject(this);
}

// A node stands for itself; the caller receives a reference.
void ScriptNode::Resolve(MScriptObject** out) {
  AddRef();
  *out = this;
}

// A null base clears it. With A based on B and B on C, C.SetBase(A) walks A, B, C, meets itself
// and refuses. The walk stops at a base that is not a ScriptNode, whose base cannot be read here.
bool ScriptNode::SetBase(MScriptObject* base) {
  if (ReadOnly()) return false;
  // A cycle of bases would make every failed lookup run forever.
  for (RefPtr<MScriptObject> walk(base); walk;) {
    if (walk.Get() == static_cast<MScriptObject*>(this)) return false;
    ScriptNode* node = From(walk.Get());
    if (!node) break;
    walk = node->BaseObject();
  }
  MScriptObject* old;
  bool oldCounted;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    old = base_;
    oldCounted = baseCounted_;
    HoldBase(base);
  }
  if (old && oldCounted) old->Release();
  return true;
}

// The index name comes from the child itself, so an unnamed child is refused.
bool ScriptNode::AddChildNode(MScriptObject* child) {
  if (ReadOnly()) {
    ReportError(u"Unable to modify non-writable array!");
    return false;
  }
  if (!child) return false;
  TString name;
  child->GetName(&name);
  return AddNamedChild(child, name, HashName(name));
}

// A duplicate name still holds and parents the child but leaves it unindexed, with a console
// warning. The reference for the list is taken under the lock.
bool ScriptNode::AddNamedChild(MScriptObject* child, const TString& name, size_t hash) {
  if (ReadOnly()) {
    ReportError(u"Unable to modify non-writable array!");
    return false;
  }
  if (!child || name.IsEmpty()) return false;
  bool duplicate;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    Extras& extras = MakeExtras();
    duplicate = !extras.byName.Add(name, hash, child);
    child->AddRef();
    extras.children.push_back(child);
  }
  if (duplicate) {
    if (MScriptEngine* engine = ModuleEngine()) {
      engine->WriteConsole(1, TString::Format(u"Duplicate Script Children named %s\n", name));
    }
  }
  child->SetParent(this);
  return true;
}

// Finds the child by identity, drops its index entry and the list's reference; false when it is
// not a child of this node.
bool ScriptNode::RemoveChildNode(MScriptObject* child) {
  if (!child) return false;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    if (!extras_) return false;
    auto& children = extras_->children;
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return false;
    children.erase(it);
    extras_->byName.RemoveChild(child);
  }
  if (ScriptNode* node = From(child)) node->ClearParentIf(this);
  child->Release();
  return true;
}

// Only the child indexed under the name is removed; an unindexed duplicate with that name stays.
bool ScriptNode::RemoveChildByNameNode(const TString& name) {
  if (ReadOnly()) {
    ReportError(u"Unable to modify non-writable array!");
    return false;
  }
  MScriptObject* child = nullptr;
  {
    std::lock_guard<NodeMutex> hold(lock_);
    if (extras_) {
      child = extras_->byName.Take(name);
      if (child) {
        auto& children = extras_->children;
        children.erase(std::find(children.begin(), children.end(), child));
      }
    }
  }
  if (!child) {
    ReportError(TString::Format(u"Attempt to remove non-existant child <%s>", name));
    return false;
  }
  if (ScriptNode* node = From(child)) node->ClearParentIf(this);
  child->Release();
  return true;
}

// Repeats from the last child until the list is empty, so children added meanwhile also go. The
// extra reference keeps each child alive through RemoveChildNode; returns whether any were
// removed.
bool ScriptNode::RemoveAllChildrenNode() {
  bool any = false;
  for (;;) {
    MScriptObject* last = nullptr;
    {
      std::lock_guard<NodeMutex> hold(lock_);
      if (extras_ && !extras_->children.empty()) {
        last = extras_->children.back();
        last->AddRef();
      }
    }
    if (!last) return any;
    any = RemoveChildNode(last) || any;
    last->Release();
  }
}

// Wraps the handler in a native function whose class name and version come from `object` when one
// is given; fails when this node is read-only or the name is empty.
bool ScriptNode::AddFunctionNode(const TString& name, const TString& help, bool helpNotAvailable,
                                 ScriptHandler handler, MScriptObject* object,
                                 uintptr_t handlerData, uintptr_t handlerTag) {
  RefPtr<NativeFunction> function = NativeFunction::Make();
  function->SetHandler(handler, handlerTag, handlerData);
  function->SetAttachedObjectGiven(object != nullptr);
  function->SetName(name);
  function->SetHelp(help, helpNotAvailable);
  TString className;
  if (object) object->GetClassName(&className);
  function->SetClassName(object ? className : TString(u"Generic Object"));
  function->SetVersion(object ? object->GetVersion() : 0x10000);
  if (!AddChildNode(function.Get())) return false;
  // Without an object the function runs on whatever calls it.
  if (!object) function->SetParent(nullptr);
  return true;
}

}  // namespace vk2
