#include "markup/services/markup_services.h"

#include "component/module/module_glue.h"
#include "component/module/thread_value_list.h"
#include "foundation/util/result.h"
#include "interfaces/gui/app.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "interfaces/runtime/error_registry.h"

namespace vk2::markup {

RefPtr<MXmlDocument> MakeXmlDocument() {
  return CreateRuntimeObject<MXmlDocument>(kServiceClass, kIID_MXmlDocument);
}

// The runtime's per-thread image service serves only the thread that made it and keeps that
// thread's scratch surface, so each drawing thread makes one on first use and keeps it.
RefPtr<MThreadImageService> ImageService() {
  MUnknown* value = ModuleThreadValues(kThreadImageServices).GetOrCreate([]() -> MUnknown* {
    void* made = nullptr;
    if (RuntimeCreateInstance(kImageServiceClass, kIID_MThreadImageService, &made) != 0) {
      return nullptr;
    }
    return static_cast<MThreadImageService*>(made);
  });
  return RefPtr<MThreadImageService>(static_cast<MThreadImageService*>(value));
}

RefPtr<MImageStyleService> ImageStyleService() {
  return CreateRuntimeObject<MImageStyleService>(kImageServiceClass, kIID_MImageStyleService);
}

TString ErrorText(int32_t code) {
  // The error registry is the runtime root's, not a service of ServiceClass.
  auto registry = CreateRuntimeObject<MErrorRegistry>(kRuntimeRootClass, kIID_MErrorRegistry);
  if (!registry) return TString();
  const ErrorRecord* record = registry->GetRecord(code, 0);
  return record && record->message ? FromNarrowText(record->message) : TString();
}

void WriteConsole(int32_t level, const TString& text) {
  auto console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
  if (console) console->Write(level, text.c_str(), 1);
}

int32_t CreateInstance(const Guid& classId, const Guid& iid, void** out, MUnknown* outer) {
  return RuntimeCreateInstance(classId, iid, out, outer);
}

RefPtr<MHostWindow> CreateHost() {
  auto app = CreateRuntimeObject<MOmbrixApp>(kBrintClass, kIID_MOmbrixApp);
  MHostWindow* host = nullptr;
  if (!app || app->CreateHost(&host) != 0) return nullptr;
  return RefPtr<MHostWindow>::Adopt(host);
}

// The runtime serves no canvas over a caller's surface yet: state styles then draw straight
// onto the window's canvas.
RefPtr<MCanvas> MakeCanvas(const SurfaceView& target) {
  auto maker = CreateRuntimeObject<MCanvasMaker>(kImageServiceClass, kIID_MCanvasMaker);
  MCanvas* canvas = nullptr;
  if (!maker || maker->MakeCanvas(target, &canvas) != 0) return nullptr;
  return RefPtr<MCanvas>::Adopt(canvas);
}

}  // namespace vk2::markup
