// DUV documents: any text loads, or is refused, without crashing, and every lookup on what
// loaded answers. Texts are bounded in size; nesting is bounded by the reader itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/markup_fuzz_common.h"
#include "interfaces/ids.h"
#include "markup/definition/interface_loader_object.h"
#include "markup/package/memory_package.h"

namespace {

using namespace vk2;
using namespace vk2::markup;

// Inputs longer than 64 KiB are skipped at once (see the test below), which keeps each run
// bounded.
constexpr size_t kMaxText = 64 * 1024;

void InstallQuietServices() {
  // The static initializer calls markupfuzz::Runtime() only on the first call in the process;
  // later calls do nothing.
  static bool installed = [] {
    markupfuzz::Runtime();
    return true;
  }();
  (void)installed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxText) return 0;
  InstallQuietServices();
  // The input becomes the package's only file, under the same name that LoadFromPackage is given.
  auto package =
      MemoryPackage::Make({{"index.mml", std::string(reinterpret_cast<const char*>(data), size)}});
  auto loader = InterfaceLoader::Make();
  LoadContext context;
  context.language = u"english";
  TString error;
  // A nonzero result means the text was refused, which is an allowed outcome, so there is nothing
  // left to check.
  if (loader->LoadFromPackage(package.Get(), "index.mml", &context, &error, nullptr) != 0) return 0;
  for (int32_t i = 0; i < loader->Count(); ++i) {
    MInterfaceDefinition* definition = nullptr;
    if (loader->GetByIndex(i, &definition) != 0) continue;
    // Adopt takes over the reference handed out by GetByIndex, so each definition is released at
    // the end of its iteration.
    auto held = RefPtr<MInterfaceDefinition>::Adopt(definition);
    double values[4];
    uint32_t color = 0;
    TString text;
    FontRecord font;
    // Every getter runs on each name and its result is ignored; only a crash or hang counts as
    // failure.
    for (const char16_t* name : {u"a", u"b", u"main", u"0,0,1,1", u"a @ b"}) {
      held->GetRect(name, values);
      held->GetPoint(name, values);
      held->GetColor(name, &color);
      held->GetScript(name, &text);
      held->GetFont(name, nullptr, &font);
      MMarkupDefinition* style = nullptr;
      // A style is returned only on success and is released at once, because nothing keeps it.
      if (held->GetImageStyle(name, &style) == 0) style->Release();
      MHitStyleDefinition* hit = nullptr;
      if (held->GetHitStyle(name, &hit) == 0) hit->Release();
    }
    TArray<TString> names;
    held->ListWindowNames(&names, kGenericWindowClass);
  }
  loader->Clear();
  return 0;
}
