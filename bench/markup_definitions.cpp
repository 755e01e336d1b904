// An interface package of many colour definitions, loaded and looked up: 100,000 definitions
// side by side with the same work on 10,000. Half the colours name the one before them, so the
// reading resolves a reference per definition; every colour is then looked up once by name.
// Each benchmark's time is ours at the full size; "tenth_ms" is the reference's time per
// iteration and "ratio" ours over it: about 10 when loading is linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "interfaces/ids.h"
#include "interfaces/markup/font_record.h"
#include "markup/definition/interface_loader_object.h"
#include "markup/package/memory_package.h"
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

}  // namespace
}  // namespace vk2::bench
