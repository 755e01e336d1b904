/*
 * Builds and links the parts behind native script objects. MakeNativePart makes one part for an
 * outer object, and AttachScriptPart aggregates the script module's script object into a host and
 * names it. AttachScriptToParent then hangs that script object under a parent and registers it
 * with the engine. Naming and parenting both go through the script face that the aggregated part
 * provides.
 */
#include "component/script/native_object.h"

#include "component/module/runtime_loader.h"
#include "component/object/query.h"
#include "component/script/script_factory.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"

namespace vk2 {

int32_t MakeNativePart(const Guid& classId, const Guid& iid, MBaseObject* outer, void** out) {
  *out = nullptr;
  // The script module's classes through the factory, so inside that module its own
  // constructors answer.
  const int32_t r = classId == kMmlModuleClass ? CreateScriptInstance(iid, outer, out)
                                               : RuntimeCreateInstance(classId, iid, out, outer);
  // A success code that still left no object counts as failure, so a caller never gets kOk with a
  // null part.
  if (Failed(r) || !*out) return Failed(r) ? r : kErrFailed;
  return kOk;
}

MScriptObject* AttachScriptPart(MBaseObject* host, MUnknown* part, const TString& name,
                                const TString& className, uint32_t version) {
  if (host->AttachPart(kMmlModuleClass, kIID_MScriptObjectInner) < 0) return nullptr;
  if (part && host->AddPart(part) < 0) return nullptr;
  auto* script = QueryBorrowed<MScriptObject>(host, kIID_MScriptObject);
  if (!script) return nullptr;
  script->SetName(name);
  script->SetClassName(className);
  script->SetVersion(version);
  return script;
}

int32_t AttachScriptToParent(MScriptObject* script, MScriptObject* parent) {
  if (!parent || !script) return kErrFailed;
  auto* registry = static_cast<MScriptMemberRegistry*>(parent->GetMemberRegistry());
  if (!registry || !registry->AddChild(script)) return kErrFailed;
  script->RegisterWithEngine(nullptr);
  return kOk;
}

}  // namespace vk2
