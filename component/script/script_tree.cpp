/*
 * Removes a script object from its parent's member registry.
 */
#include "component/script/script_tree.h"

#include "foundation/util/ref_ptr.h"

namespace vk2 {

bool DetachFromScriptParent(MScriptObject* child) {
  if (!child) return false;
  // The parent is held by reference while its registry drops the child.
  RefPtr<MScriptObject> parent;
  if (!child->GetParent(parent.Put()) || !parent) return false;
  auto* registry = static_cast<MScriptMemberRegistry*>(parent->GetMemberRegistry());
  return registry && registry->RemoveChild(child);
}

}  // namespace vk2
