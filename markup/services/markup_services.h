// What the markup engine takes from the runtime: XML documents, the console, error texts, the
// image services, host windows and canvases over scratch images. Each comes through the one
// runtime access by the class ids the runtime serves it under; a test or fuzz program hooks that
// access to serve in-process ones.
#pragma once

#include <cstdint>

#include "component/module/runtime_access.h"
#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/graphics/canvas.h"
#include "interfaces/graphics/image.h"
#include "interfaces/gui/host_window.h"
#include "interfaces/runtime/xml_document.h"

namespace vk2::markup {

inline constexpr int32_t kConsoleError = 7;

// Shorthands that degrade when the runtime serves nothing (null objects, empty text, no output).
RefPtr<MXmlDocument> MakeXmlDocument();
// The calling thread's image service: made on the thread's first use and kept in the module's
// thread-keyed list until the module's last detach.
RefPtr<MThreadImageService> ImageService();
RefPtr<MImageStyleService> ImageStyleService();
// The error registry's message for a result code; empty when it has none.
TString ErrorText(int32_t code);
void WriteConsole(int32_t level, const TString& text);
// The runtime's MCreateInstance (base objects, GUI parts, dock points, dialog providers).
int32_t CreateInstance(const Guid& classId, const Guid& iid, void** out, MUnknown* outer = nullptr);
// A new top-level host window (GUI loop thread).
RefPtr<MHostWindow> CreateHost();
// A canvas drawing on `target`; composing state styles draws into scratch surfaces with it.
RefPtr<MCanvas> MakeCanvas(const SurfaceView& target);

template <class T>
RefPtr<T> CreateObject(const Guid& classId, const Guid& iid, MUnknown* outer = nullptr) {
  return CreateRuntimeObject<T>(classId, iid, outer);
}

}  // namespace vk2::markup
