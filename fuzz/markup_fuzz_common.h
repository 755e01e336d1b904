#pragma once
// Shared by the markup fuzz targets: the runtime the markup engine reaches, serving what it
// needs to read a document and its images, and the walk over the interfaces a fuzzed index.mml
// defines, each handed to the target with a small canvas to draw on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "component/module/module_glue.h"
#include "component/module/thread_value_list.h"
#include "interfaces/ids.h"
#include "markup/definition/interface_definition_object.h"
#include "markup/definition/interface_loader_object.h"
#include "markup/package/memory_package.h"
#include "markup/services/markup_services.h"
#include "oru/graphics/canvas/canvas_object.h"
#include "oru/graphics/canvas/surface_object.h"
#include "oru/graphics/images/psd_cache.h"
#include "oru/graphics/images/thread_image_service.h"
#include "oru/services/xml/xml_document_object.h"
#include "tests/support/served_runtime.h"

namespace vk2::markupfuzz {

// The runtime the markup engine reaches for the whole run, serving XML documents; a target
// serves more on it. Nothing else is served: no console, no error texts.
inline test::ServedRuntime& Runtime() {
  static test::ServedRuntime* runtime = [] {
    auto* served = new test::ServedRuntime();
    served->Serve(kServiceClass, kIID_MXmlDocument,
                  [] { return test::Served<MXmlDocument>(new oru::XmlDocumentObject()); });
    return served;
  }();
  return *runtime;
}

// Serves the threaded image service too, over one shared cache. Each drawing thread keeps the
// one it made; they go before the program's statics do.
inline void ServeImages() {
  Runtime().Serve(kImageServiceClass, kIID_MThreadImageService, [] {
    static auto cache = std::make_shared<oru::PsdCache>();
    return test::Served<MThreadImageService>(new oru::ThreadImageServiceObject(cache));
  });
  std::atexit([] { ModuleThreadValues(kThreadImageServices).ReleaseAll(); });
}

// Loads `members` as a package whose "index.mml" is `data`, and calls `exercise(iface, canvas)`
// for every interface it defines, with a `side` x `side` canvas. Input the loader refuses ends
// the walk before any call.
template <class Exercise>
void ForEachInterface(const uint8_t* data, size_t size, std::map<std::string, std::string> members,
                      int32_t side, Exercise exercise) {
  members["index.mml"] = std::string(reinterpret_cast<const char*>(data), size);
  auto package = markup::MemoryPackage::Make(std::move(members));
  auto loader = markup::InterfaceLoader::Make();
  LoadContext context;
  context.language = u"english";
  TString error;
  if (loader->LoadFromPackage(package.Get(), "index.mml", &context, &error, nullptr) != 0) return;
  RefPtr<MSurface> surface;
  RefPtr<MCanvas> canvas;
  if (gfx::CreateSurface(side, side, PixelFormat::kArgb32, &surface) != 0 ||
      gfx::CreateCanvas(surface.Get(), &canvas) != 0)
    return;
  for (int32_t i = 0; i < loader->Count(); ++i) {
    MInterfaceDefinition* found = nullptr;
    if (loader->GetByIndex(i, &found) != 0) continue;
    auto held = RefPtr<MInterfaceDefinition>::Adopt(found);
    // The loader hands out its own definitions.
    exercise(static_cast<markup::InterfaceDefinition*>(held.Get()), canvas.Get());
  }
  loader->Clear();
}

}  // namespace vk2::markupfuzz
