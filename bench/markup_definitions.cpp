// An interface package of many colour definitions, loaded and looked up: 100,000 definitions
// side by side with the same work on 10,000. Half the colours name the one before them, so the
// reading resolves a reference per definition; every colour is then looked up once by name.
// A script of many includes of an empty script ahead of a long text, expanded: 60,000 includes
// ahead of 4,000,000 characters side by side with a tenth of both.
// Each benchmark's time is ours at the full size; "tenth_ms" is the reference's time per
// iteration and "ratio" ours over it: about 10 when the work is linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "interfaces/ids.h"
#include "interfaces/markup/font_record.h"
#include "markup/definition/interface_loader_object.h"
#include "markup/package/memory_package.h"
#include "markup/resources/script_includes.h"
#include "oru/services/xml/xml_document_object.h"
#include "tests/support/served_runtime.h"

namespace vk2::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

std::string Package(int count) {
  std::string text = "<?mml version=\"0.5\"?>\n<mml>\n<interface unique_name=\"t\">\n";
  for (int i = 0; i < count; ++i) {
    text += "<color name=\"c" + std::to_string(i) + "\">";
    text += i % 2 ? "c" + std::to_string(i - 1) + ":rg" : "#" + std::to_string(100000 + i);
    text += "</color>\n";
  }
  return text + "</interface>\n</mml>\n";
}

// Loads the package and looks every colour up; the number found.
int LoadAndLookUp(const std::string& text, int count) {
  auto loader = markup::InterfaceLoader::Make();
  auto package = markup::MemoryPackage::Make({{"index.mml", text}});
  LoadContext context;
  context.language = u"english";
  TString error;
  if (loader->LoadFromPackage(package.Get(), "index.mml", &context, &error, nullptr) != 0) return 0;
  MInterfaceDefinition* definition = nullptr;
  if (loader->GetByIndex(0, &definition) != 0) return 0;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    uint32_t color = 0;
    std::u16string name = u"c";
    for (char digit : std::to_string(i))
      name += static_cast<char16_t>(digit);
    found += definition->GetColor(name.c_str(), &color) == 0;
  }
  definition->Release();
  return found;
}

void BM_ColourDefinitions100k(benchmark::State& state) {
  test::ServedRuntime runtime;
  runtime.Serve(kServiceClass, kIID_MXmlDocument,
                [] { return RefPtr<MUnknown>(new oru::XmlDocumentObject()); });
  constexpr int kFull = 100000;
  const std::string full = Package(kFull);
  const std::string tenth = Package(kFull / 10);
  double oursMs = 0;
  double tenthMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int foundFull = LoadAndLookUp(full, kFull);
    const auto t1 = Clock::now();
    const int foundTenth = LoadAndLookUp(tenth, kFull / 10);
    const auto t2 = Clock::now();
    if (foundFull != kFull || foundTenth != kFull / 10) state.SkipWithError("colours not found");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    oursMs += Ms(t1 - t0);
    tenthMs += Ms(t2 - t1);
  }
  state.counters["tenth_ms"] = tenthMs / static_cast<double>(state.iterations());
  state.counters["ratio"] = tenthMs > 0 ? oursMs / tenthMs : 0;
}
BENCHMARK(BM_ColourDefinitions100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

std::string IncludingScript(int includes, size_t textLength) {
  std::string text = "<interface><script name=\"e\"></script><script name=\"big\">";
  for (int i = 0; i < includes; ++i)
    text += "<include source=\"e\"/>";
  return text + std::string(textLength, 'x') + "</script></interface>";
}

markup::Element Load(const std::string& text) {
  RefPtr<MXmlDocument> document(new oru::XmlDocumentObject());
  if (document->Load(text.data(), text.size(), 0) != 0) return markup::Element();
  MXmlNode* root = nullptr;
  if (document->Root(&root) != 0 || !root) return markup::Element();
  MXmlNode* top = nullptr;
  root->GetChild(nullptr, 0, kXmlElement, &top);
  root->Release();
  return top ? markup::Element(RefPtr<MXmlNode>::Adopt(top)) : markup::Element();
}

// The expanded script's length.
size_t Expand(const markup::Element& document) {
  return markup::ParseIncludeOrScript(document.Child(u"script", 1)).Length();
}

void BM_IncludesAheadOfALongText(benchmark::State& state) {
  constexpr int kIncludes = 60000;
  constexpr size_t kText = 4000000;
  const markup::Element full = Load(IncludingScript(kIncludes, kText));
  const markup::Element tenth = Load(IncludingScript(kIncludes / 10, kText / 10));
  double oursMs = 0;
  double tenthMs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const size_t fullLength = Expand(full);
    const auto t1 = Clock::now();
    const size_t tenthLength = Expand(tenth);
    const auto t2 = Clock::now();
    if (fullLength != kText || tenthLength != kText / 10) state.SkipWithError("not expanded");
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    oursMs += Ms(t1 - t0);
    tenthMs += Ms(t2 - t1);
  }
  state.counters["tenth_ms"] = tenthMs / static_cast<double>(state.iterations());
  state.counters["ratio"] = tenthMs > 0 ? oursMs / tenthMs : 0;
}
BENCHMARK(BM_IncludesAheadOfALongText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace vk2::bench
