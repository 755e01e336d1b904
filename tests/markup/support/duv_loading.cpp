/*
 * LoadDuv stores the text as index.mml in a new memory package, loads it with a new loader for the
 * given language under an optional parent, and keeps the result code, error text, loader and
 * package together; Definition then reads definitions from that loader. Duv wraps a body in a DUV
 * 0.5 document.
 */
#include "tests/markup/support/duv_loading.h"

#include "tests/markup/support/markup_fixture.h"

namespace vk2::test {

RefPtr<markup::InterfaceDefinition> LoadedDuv::Definition(const char16_t* name) const {
  MInterfaceDefinition* found = nullptr;
  // With no name, the definition at index 0 is taken; a nonzero result from either lookup gives
  // null.
  int32_t r = name ? loader->GetByName(name, &found) : loader->GetByIndex(0, &found);
  if (r != 0) return nullptr;
  // `held` takes over the reference from the out-parameter and drops it on return; the returned
  // pointer refers to the same object.
  auto held = RefPtr<MInterfaceDefinition>::Adopt(found);
  return RefPtr<markup::InterfaceDefinition>(static_cast<markup::InterfaceDefinition*>(found));
}

LoadedDuv LoadDuv(const std::string& text, const char16_t* language, MInterfaceDefinition* parent,
                  std::map<std::string, std::string> files) {
  LoadedDuv loaded;
  loaded.loader = markup::InterfaceLoader::Make();
  // This overwrites any entry of that name already in `files`.
  files["index.mml"] = text;
  loaded.package = markup::MemoryPackage::Make(std::move(files));
  LoadContext context;
  context.language = language;
  TString error;
  loaded.result =
      loaded.loader->LoadFromPackage(loaded.package.Get(), "index.mml", &context, &error, parent);
  loaded.error = Utf8(error);
  return loaded;
}

std::string Duv(const std::string& body, const std::string& attributes) {
  return "<?mml version=\"0.5\"?>\n<mml>\n<interface " + attributes + ">\n" + body +
         "</interface>\n</mml>\n";
}

}  // namespace vk2::test
