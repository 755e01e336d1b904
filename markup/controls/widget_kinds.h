// The markup window types this engine makes: the one table of widget kinds, from which the
// module's class list and the built-in window types of interface definitions are read. Each
// kind has its class id, its name in interface files, the GUI part it wraps and the maker of
// its wrapper.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "foundation/util/guid.h"
#include "foundation/util/ref_ptr.h"
#include "markup/window/markup_window.h"

namespace vk2::markup {

struct WidgetKind {
  const Guid* classId;
  const char16_t* name;  // the window type's name in interface files
  const Guid* partIid;   // the GUI part made from BrintClass for a stand-alone window
  MarkupWindow::Maker make;
};

inline constexpr size_t kWidgetKindCount = 9;

// Every kind, in the order the module registers their classes and definitions list their types.
std::span<const WidgetKind, kWidgetKindCount> WidgetKinds();

// The kind of `classId`, or null for a type the engine does not make.
const WidgetKind* FindWidgetKind(const Guid& classId);

// A stand-alone window of `kind` (one reference), or null.
RefPtr<MarkupWindow> MakeWidget(const WidgetKind& kind);
// A window of `kind` aggregated into `outer`: see MarkupWindow::CreateAggregatedWith.
int32_t AggregateWidget(const WidgetKind& kind, MUnknown* outer, MUnknown** inner,
                        MarkupWindow** window);

}  // namespace vk2::markup
