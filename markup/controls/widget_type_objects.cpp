/*
 * Hands out MWidgetType objects, each bound to one widget kind. CreateWidgetTypeInstance finds the
 * kind by class id and returns a new type object with one reference. Create makes a window of that
 * kind, aggregated when an outer object is given. LoadProperties gives an existing window its
 * definition, then loads its properties from the interface definition.
 */
#include "markup/controls/widget_type_objects.h"

#include <new>

#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/markup/widget_type.h"
#include "markup/controls/widget_kinds.h"

namespace vk2::markup {
namespace {

class WidgetTypeObject final
    : public ComObject<WidgetTypeObject, Face<MWidgetType, kIID_MWidgetType>> {
 public:
  explicit WidgetTypeObject(const WidgetKind& kind) : kind_(kind) {}

  int32_t Create(MUnknown* outer, MUnknown** out) override {
    if (!out) return kErrMissingArg;
    *out = nullptr;
    // With an outer object, the aggregation call itself fills `out` with the inner unknown. No
    // window pointer is asked for.
    if (outer) return AggregateWidget(kind_, outer, out, nullptr);
    RefPtr<MarkupWindow> window = MakeWidget(kind_);
    if (!window) return kErrOutOfMemory;
    *out = static_cast<MWindowElement*>(window.Detach());
    return kOk;
  }

  MWindowElement* LoadProperties(MWindowElement* window, MWindowDefinition* definition,
                                 MInterfaceDefinition* iface) override {
    MarkupWindow* wrapper = MarkupWindow::From(window);
    if (!wrapper) return nullptr;
    if (definition) wrapper->SetDefinition(definition);
    wrapper->LoadProperties(iface);
    return window;
  }

 private:
  ~WidgetTypeObject() override = default;
  // Refers into the static table of FindWidgetKind, which outlives every type object.
  const WidgetKind& kind_;
};

}  // namespace

int32_t CreateWidgetTypeInstance(const Guid& classId, const Guid& iid, void** out) {
  if (!out) return kErrMissingArg;
  *out = nullptr;
  const WidgetKind* kind = FindWidgetKind(classId);
  if (!kind || iid != kIID_MWidgetType) return kErrNoInterface;
  // The kind is checked before anything is allocated, so an unknown class or a wrong interface id
  // allocates nothing.
  auto* type = new (std::nothrow) WidgetTypeObject(*kind);
  if (!type) return kErrOutOfMemory;
  type->AddRef();
  *out = static_cast<MWidgetType*>(type);
  return kOk;
}

}  // namespace vk2::markup
