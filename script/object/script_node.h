// The state and behaviour that script objects, data items and native functions share: name,
// children, parent, base object, UID, help and class name.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "component/object/com_object.h"
#include "component/object/query_answer.h"
#include "component/object/ref_counted.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/ids.h"
#include "interfaces/script/script_object.h"
#include "script/object/node_mutex.h"

namespace vk2 {

// Counts on the kit's one base; what each kind answers is listed once, in ScriptNodeWith.
class ScriptNode : public MScriptObject, public RefCounted {
 public:
  // The implementation behind any script object of this module, or null.
  static ScriptNode* From(MScriptObject* object) {
    return object ? static_cast<ScriptNode*>(object->InternalQueryInterface(kIID_ScriptNodeImpl))
                  : nullptr;
  }

  uint32_t AddRef() override { return RefCounted::AddRef(); }
  uint32_t Release() override { return RefCounted::Release(); }

  // ---- MScriptObject: the behaviour shared by every kind --------------------------------------
  void GetUid(TString* out) override;
  bool Call(MScriptObject** result, MScriptEngine* engine, uintptr_t extra, MScriptObject* caller,
            MScriptObject* params) override;
  bool Assign(MScriptObject* source, bool byReference) override;
  bool FindChild(const TString& name, MScriptObject** out) override;
  bool FindMember(const TString& name, MScriptObject** out, bool create) override;
  bool GetParent(MScriptObject** out) override;
  bool SetParent(MScriptObject* parent) override;
  bool UpdateChildName(MScriptObject* child, bool add) override;
  void GetName(TString* out) override;
  void GetClassName(TString* out) override;
  uint32_t GetVersion() override;
  void EnumerateChildren(ScriptObjectList* list, int32_t kind, bool includeBase) override;
  void EnumerateNames(ScriptNameList* list, int32_t kind, bool includeBase) override;
  void SetHelp(const TString& text, bool notAvailable) override;
  void Help(TString* out) override;
  void SetName(const TString& name) override;
  void SetVersion(uint32_t version) override;
  void SetClassName(const TString& name) override;
  void SetReadOnly(bool readOnly) override;
  bool IsReadOnly() override;
  void Describe(TString* out, bool plain, uint32_t depth) override;
  uintptr_t GetOwnerValue() override;
  bool SetOwnerValue(uintptr_t value) override;
  bool RegisterWithEngine(MScriptEngine* engine) override;
  bool UnregisterFromEngine(MScriptEngine* engine) override;
  void Resolve(MScriptObject** out) override;
  bool SetBase(MScriptObject* base) override;

  // ---- Member registry operations (the registry interfaces forward here) ---------------------
  bool AddChildNode(MScriptObject* child);
  // The same for a child whose name (and its HashName) the caller knows.
  bool AddNamedChild(MScriptObject* child, const TString& name, size_t hash);
  bool RemoveChildNode(MScriptObject* child);
  bool RemoveChildByNameNode(const TString& name);
  bool RemoveAllChildrenNode();
  bool AddFunctionNode(const TString& name, const TString& help, bool helpNotAvailable,
                       ScriptHandler handler, MScriptObject* object, uintptr_t handlerData,
                       uintptr_t handlerTag);

  // ---- Inside the module ----------------------------------------------------------------------
  // Lookup steps 1 to 4 on this object alone: its children, its base, then creation. Data
  // items forward to here after resolving a UID, so a forward is one hop only.
  bool FindMemberPlain(const TString& name, MScriptObject** out, bool create);
  // The same for a name whose hash (HashName) is known.
  bool FindMemberPlain(const TString& name, size_t hash, MScriptObject** out, bool create);
  // The children table only, without the base object.
  bool FindOwnChild(const TString& name, MScriptObject** out);
  // The same for a name whose hash (HashName) is known.
  bool FindOwnChild(const TString& name, size_t hash, MScriptObject** out);
  // The child without a reference, or null: for callers that know the child stays (a running
  // script's frames keep their variables until the run ends).
  MScriptObject* OwnChildBorrowed(const TString& name, size_t hash);
  // Makes a new empty data item child of that name (no lookup first); null when read-only.
  RefPtr<MScriptObject> CreateDataChild(const TString& name);
  RefPtr<MScriptObject> BaseObject();
  // SetBase for an object nobody else knows yet (a new frame): it cannot close a cycle, so the
  // chain is not walked.
  void SetBaseOfNewObject(MScriptObject* base);
  // The base without a reference: for walks over a chain that the caller keeps alive.
  MScriptObject* BaseRaw();
  // For an object held only by the caller that nothing has named, numbered, described or made
  // read-only (a call's frame once its run ends): lets its children go and puts the shared
  // base back, keeping the room it has grown, and answers true. False (nothing changed) for
  // any other object.
  bool ResetForReuse();
  // Adds a reference unless the object is already on its way out.
  bool TryAddRef();
  uint32_t Uid() const { return uid_.load(std::memory_order_relaxed); }
  TString Name();
  // Whether the name is empty, read without the lock: only for a caller that holds the one
  // reference there is, so that no other thread can reach the object.
  bool SoleOwnerSeesNoName() const { return name_.IsEmpty(); }
  bool ReadOnly() const { return readOnly_.load(std::memory_order_relaxed); }

 protected:
  explicit ScriptNode(MScriptObject* base);
  ~ScriptNode() override;

  // An aggregated object keeps its inner count on the base and sends AddRef and Release to its
  // outer object.
  MUnknown* outer_ = nullptr;
  NodeMutex& NodeLock() { return lock_; }

 private:
  struct Extras;
  Extras& MakeExtras();  // under lock_
  void ClearParentIf(ScriptNode* parent);
  void ReportError(const TString& message);
  // Takes `base` as this object's base; the shared bases live as long as the module and are
  // not counted, which spares every value two atomic operations on one shared object.
  void HoldBase(MScriptObject* base);

  NodeMutex lock_;
  TString name_;
  ScriptNode* parent_ = nullptr;   // no reference: the tree holds references downward only
  MScriptObject* base_ = nullptr;  // one reference, unless it is a shared base object
  bool baseCounted_ = false;
  std::atomic<uint32_t> uid_{0};
  std::atomic<bool> readOnly_{false};
  std::unique_ptr<Extras> extras_;  // rarely used state, made on first use
};

// What every kind answers: the script object itself, and inside this module the node.
using ScriptObjectFace = Face<MScriptObject, kIID_MScriptObject>;
using ScriptNodeFace = Face<ScriptNode, kIID_ScriptNodeImpl>;

// One kind of script node, answering by the kit's faces. `KindFace` is the interface the kind
// adds to MScriptObject; QueryInterface serves the two of them, and the three MUnknown slots of
// both reach the node's one answer and count. InternalQueryInterface, the lookup this module
// makes of its own objects, answers `InsideFaces` (the kind's own class), the node, the same two
// interfaces at the same addresses, and last what the kind's InsideMore gives: an answer that is
// a member of the kind, not one of its bases.
template <class Derived, class KindFace, class... InsideFaces>
class ScriptNodeWith : public ScriptNode, public KindFace::Type {
 public:
  int32_t QueryInterface(const Guid& iid, void** out, uint32_t addRef = 1,
                         uint32_t reserved = 0) override {
    (void)reserved;
    return AnswerQuery(out ? Served(iid) : nullptr, out, addRef);
  }
  uint32_t AddRef() override { return ScriptNode::AddRef(); }
  uint32_t Release() override { return ScriptNode::Release(); }

  void* InternalQueryInterface(const Guid& iid) override {
    Derived* self = static_cast<Derived*>(this);
    void* found =
        FindFaceAddress<InsideFaces..., ScriptNodeFace, KindFace, ScriptObjectFace>(self, iid);
    return found ? found : self->InsideMore(iid);
  }

  // No member answers inside lookups unless the kind says otherwise (by its own InsideMore).
  void* InsideMore(const Guid& iid) {
    (void)iid;
    return nullptr;
  }

 protected:
  using ScriptNode::ScriptNode;
  ~ScriptNodeWith() override = default;

  // The interface QueryInterface hands out for `iid` (no reference added), or null.
  MUnknown* Served(const Guid& iid) { return FindFace<KindFace, ScriptObjectFace>(this, iid); }
};

}  // namespace vk2
