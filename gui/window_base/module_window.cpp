/*
 * Helpers behind ModuleWindowCore, plus the builders of the base objects that AssembleOnBase and
 * CreateModuleWindowAs put wrappers on. MakeControlBase, CompleteWindowBase and
 * MakeModuleWindowBase each return a base object with the runtime's parts aggregated under it, or
 * null at the first step that fails. AddModuleWindowPart then adds the wrapper as the last part.
 * Next caches the element behind the wrapper, GetValue folds the wrapper's hints into the state
 * flags, and Notify keeps the window alive while a hook runs.
 */
#include "gui/window_base/module_window.h"

#include <cstring>

#include "component/module/runtime_loader.h"
#include "foundation/util/result.h"

namespace vk2::gui {

// Asks the base object for the window element that follows this one among its parts, and caches it
// without taking a reference. A failed lookup leaves the cache null, so a later call tries again.
MWindowElement* ModuleWindowCore::Next() {
  if (next_) return next_;
  auto* base = QueryBorrowed<MBaseObject>(Outer(), kIID_MBaseObject);
  void* found = nullptr;
  if (base && base->QueryInterfaceAfter(kIID_MWindowElement, &found, 0,
                                        static_cast<MWindowElement*>(this)) == kOk) {
    next_ = static_cast<MWindowElement*>(found);
  }
  return next_;
}

MScriptObject* ModuleWindowCore::Script() {
  return QueryBorrowed<MScriptObject>(Outer(), kIID_MScriptObject);
}

bool ModuleWindowCore::DrawOverWindow(MImageStyleDrawing* image, MCanvas* canvas) {
  if (!image || !canvas) return false;
  SizeI size;
  GetValue(kValueSize, &size, sizeof size);
  return image->Draw(RectI{0, 0, size.width, size.height}, canvas, kStyleStateNormal, 1.0,
                     VisualParameters{}) != 0;
}

// Hints are merged only for the state-flags id, only after forwarding succeeded, and only into a
// buffer large enough for them. The copy goes through memcpy because the buffer need not be
// aligned. For example, forwarded flags 0x1 with hints 0x2000 read back as 0x2001.
int32_t ModuleWindowCore::GetValue(uint32_t id, void* buffer, uint32_t size) {
  const int32_t result = ForwardingWindow::GetValue(id, buffer, size);
  if (id == kValueStateFlags && result == kOk && buffer && size >= sizeof(uint32_t)) {
    uint32_t flags = 0;
    std::memcpy(&flags, buffer, sizeof flags);
    flags |= windowFlags_;
    std::memcpy(buffer, &flags, sizeof flags);
  }
  return result;
}

// No background gives NoBackground|Composite, a transparent one gives Composite, and an opaque one
// gives 0.
uint32_t ModuleWindowCore::BackgroundFlags(MImageStyleDrawing* background) {
  if (!background) return kWindowFlagNoBackground | kWindowFlagComposite;
  return background->IsTransparent() ? kWindowFlagComposite : 0u;
}

int32_t ModuleWindowCore::Notify(uint32_t code, uintptr_t argument) {
  // A hook may run scripts that drop the last outside reference to the window.
  RefPtr<MWindowElement> keep(static_cast<MWindowElement*>(this));
  return OnNotify(code, argument);
}

// A new root base object gets a single part of kBrintClass, made with the base as its controlling
// unknown. The creation's own reference is adopted and given up when `held` goes out of scope
// after AddPart.
RefPtr<MBaseObject> MakeControlBase(const Guid& partIid) {
  RefPtr<MBaseObject> base = CreateRuntimeObject<MBaseObject>(kRuntimeRootClass, kIID_MBaseObject);
  if (!base) return nullptr;
  void* part = nullptr;
  if (RuntimeCreateInstance(kBrintClass, partIid, &part, static_cast<MUnknown*>(base.Get())) !=
          kOk ||
      !part)
    return nullptr;
  auto held = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(part));
  if (base->AddPart(held.Get()) != kOk) return nullptr;
  return base;
}

// A window element part is added before the script part, and each only when the base does not
// already answer that interface. A failure at either step returns null.
RefPtr<MBaseObject> CompleteWindowBase(MUnknown* outer) {
  RefPtr<MBaseObject> base;
  if (outer) {
    base = RefPtr<MBaseObject>(QueryBorrowed<MBaseObject>(outer, kIID_MBaseObject));
  } else {
    base = CreateRuntimeObject<MBaseObject>(kRuntimeRootClass, kIID_MBaseObject);
  }
  if (!base) return nullptr;
  auto* controlling = static_cast<MUnknown*>(base.Get());
  const auto addPart = [&](const Guid& classId, const Guid& iid) {
    void* part = nullptr;
    if (RuntimeCreateInstance(classId, iid, &part, controlling) != kOk || !part) return false;
    auto held = RefPtr<MUnknown>::Adopt(static_cast<MUnknown*>(part));
    return base->AddPart(held.Get()) == kOk;
  };
  if (!QueryBorrowed<MWindowElement>(controlling, kIID_MWindowElement) &&
      !addPart(kBrintClass, kIID_MWindowElement))
    return nullptr;
  if (!QueryBorrowed<MScriptObject>(controlling, kIID_MScriptObject) &&
      !addPart(kMmlModuleClass, kIID_MScriptObjectInner))
    return nullptr;
  return base;
}

// Needs a definition; `widget` may be null.
RefPtr<MBaseObject> MakeModuleWindowBase(MInterfaceDefinition* definition,
                                         MWindowDefinition* widget) {
  if (!definition) return nullptr;
  RefPtr<MBaseObject> base = MakeControlBase(kIID_MWindowElement);
  if (!base) return nullptr;
  auto* controlling = static_cast<MUnknown*>(base.Get());
  MUnknown* generic = nullptr;
  if (definition->AggregateWidget(controlling, kGenericWindowClass, widget, &generic) != kOk ||
      !generic)
    return nullptr;
  // The base object's part list holds the Generic window; drop the maker's reference.
  generic->Release();
  return base;
}

// True only when the wrapper's inner unknown became a part of `base`. A null base counts as a
// failure.
bool AddModuleWindowPart(MBaseObject* base, AggregatableObject* window) {
  if (base && base->AddPart(window->Inner()) == kOk) return true;
  // Nobody holds it: let its count go round once so it deletes itself.
  window->Inner()->AddRef();
  window->Inner()->Release();
  return false;
}

}  // namespace vk2::gui
