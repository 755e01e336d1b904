#include "script/object/plain_script_object.h"

#include "interfaces/ids.h"
#include "script/module_globals.h"

namespace vk2 {

// Builds ScriptObjects, either standalone or as aggregated parts of an outer object, and answers
// queries made on a part's inner side.
ScriptObject::ScriptObject(MUnknown* outer, MScriptObject* base) : ScriptNodeWith(base) {
  outer_ = outer;
}

RefPtr<ScriptObject> ScriptObject::Make() {
  return RefPtr<ScriptObject>(new ScriptObject(nullptr, SharedObjectBase()));
}

MScriptObjectInner* ScriptObject::MakeAggregated(MUnknown* outer) {
  auto* object = new ScriptObject(outer, SharedObjectBase());
  // The outer object's one reference is taken on the node's own count, because AddRef through the
  // object forwards to outer_.
  object->inner_.InnerAddRef();
  return &object->inner_;
}

int32_t ScriptObject::InnerSide::QueryInterface(const Guid& iid, void** out, uint32_t addRef,
                                                uint32_t /*reserved*/) {
  // The inner side counts the part; what else it hands out counts the controlling object.
  MUnknown* found = nullptr;
  if (out) {
    found = iid == kIID_MScriptObjectInner ? static_cast<MScriptObjectInner*>(this)
                                           : owner_->Served(iid);
  }
  // With a null out, found stays null and AnswerQuery alone decides the answer.
  return AnswerQuery(found, out, addRef);
}

void* ScriptObject::InnerSide::FindInterface(const Guid& iid) {
  return owner_->Served(iid);
}

}  // namespace vk2
