// `NativeScriptObject<Derived, Faces...>`: the base of every module's native script objects. It
// gathers parts through MBaseObject, the first of them the script object it publishes, names
// and marks that object, and registers native functions on it. Ids the object does not serve
// itself are asked of the parts, the newest first; QueryInterfaceAfter resumes below a given
// provider. The face list names MBaseObject among the object's faces, where its identity needs.
// An id nobody answers gives kNativeNoAnswer (-1), the native objects' own failure, not the
// runtime's -15.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "component/object/com_object.h"
#include "component/object/part_list.h"
#include "component/script/script_functions.h"
#include "foundation/text/tstring.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/base_object.h"
#include "interfaces/script/script_object.h"

namespace vk2 {

// The version mark of native script objects.
inline constexpr uint32_t kNativeScriptVersion = 0x10000;

// Makes a part for `outer`: the script module's own classes through the script factory, any
// other through the runtime. The part's inner side with one reference, or a negative code.
int32_t MakeNativePart(const Guid& classId, const Guid& iid, MBaseObject* outer, void** out);

// Aggregates the script module's script object into `host`, with `part` added beside it when
// given, and names and marks it. The script face without a reference (the host's parts hold
// it), or null without the script module.
MScriptObject* AttachScriptPart(MBaseObject* host, MUnknown* part, const TString& name,
                                const TString& className, uint32_t version = kNativeScriptVersion);

// Makes `script` a child of `parent` and registers it with the module's engine: 0, or -1 when
// there is no script or the parent did not take it.
int32_t AttachScriptToParent(MScriptObject* script, MScriptObject* parent);

// What a native object's QueryInterface and QueryInterfaceAfter answer when no face or part
// serves the id (or nothing lies below the given provider); the result pointer is null then.
inline constexpr int32_t kNativeNoAnswer = kErrFailed;

template <class Derived, class... Faces>
class NativeScriptObject : public ComObject<Derived, Faces...> {
 public:
  int32_t QueryInterface(const Guid& iid, void** out, uint32_t addRef = 1,
                         uint32_t reserved = 0) override {
    return NativeAnswer(ComObject<Derived, Faces...>::QueryInterface(iid, out, addRef, reserved));
  }
  int32_t AttachPart(const Guid& classId, const Guid& iid) override {
    void* made = nullptr;
    // Any failure to make the part is -1, as for a null part below.
    if (MakeNativePart(classId, iid, static_cast<MBaseObject*>(this), &made) < 0) return kErrFailed;
    // The creator's reference to the part's inner side passes to the part list.
    auto* part = static_cast<MUnknown*>(made);
    const int32_t added = parts_.Add(part);
    part->Release();
    return added;
  }
  int32_t AddPart(MUnknown* part) override { return part ? parts_.Add(part) : kErrFailed; }
  int32_t QueryInterfaceAfter(const Guid& iid, void** out, uint32_t addRef,
                              const void* after) override {
    return NativeAnswer(parts_.FindAfter(iid, out, addRef, after));
  }

  // The published script object (no reference: the part list holds it), or null when the
  // script module could not make one.
  MScriptObject* Script() const { return script_; }

  // The script object becomes a child of `parent` (an MScriptObject) and is registered with the
  // engine: 0, or -1 when the parent did not take it.
  int32_t AttachTo(uintptr_t parent) {
    return AttachScriptToParent(script_, reinterpret_cast<MScriptObject*>(parent));
  }
  void UnregisterFromEngine() {
    if (script_) script_->UnregisterFromEngine(nullptr);
  }

 protected:
  NativeScriptObject() {
    static_assert(std::is_base_of_v<MBaseObject, Derived>, "a native object is an MBaseObject");
  }
  ~NativeScriptObject() override { parts_.Clear(); }

  // Aggregates the script object and names it. False without the script module.
  bool AttachScriptObject(const TString& name, const TString& className,
                          uint32_t version = kNativeScriptVersion) {
    script_ = AttachScriptPart(this, nullptr, name, className, version);
    return script_ != nullptr;
  }
  bool AddFunction(const char16_t* name, const char16_t* help, ScriptHandler handler,
                   const void* data, uintptr_t tag = 0) {
    return AddScriptFunction(script_, name, help, handler, data, tag);
  }
  bool AddFunctions(std::span<const ScriptFunctionRow> rows, const void* data) {
    return AddScriptFunctions(script_, rows, data);
  }

 private:
  static int32_t NativeAnswer(int32_t result) {
    return result == kErrNoInterface ? kNativeNoAnswer : result;
  }
  MUnknown* QueryMore(const Guid& iid) override { return parts_.Find(iid); }

  PartList parts_;
  MScriptObject* script_ = nullptr;
};

}  // namespace vk2
