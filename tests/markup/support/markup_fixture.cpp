/*
 * Captures the console into one process-wide string guarded by a mutex, since any thread may write
 * to it; CapturingConsole appends and TakeConsole takes the text and empties it. InProcessMarkup
 * serves on its runtime: XML documents, per-thread image services that share one PSD cache, a
 * single image style service, the error registry entry, and the capturing console. It forgets
 * thread image services when it is both built and destroyed, so no service outlives the runtime
 * that served it. LoadElement and FindTag build and search elements made from text.
 */
#include "tests/markup/support/markup_fixture.h"

#include <memory>
#include <mutex>
#include <new>

#include "component/module/module_glue.h"
#include "component/module/thread_value_list.h"
#include "component/object/com_object.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "oru/graphics/images/image_service.h"
#include "oru/graphics/images/psd_cache.h"
#include "oru/graphics/images/thread_image_service.h"
#include "oru/services/xml/xml_document_object.h"

namespace vk2::test {
namespace {

std::mutex gConsoleMutex;
// Shared by every CapturingConsole, so text from any instance or thread ends up in one place.
std::string gConsole;

// The console, keeping what is written for TakeConsole.
class CapturingConsole final : public ComObject<CapturingConsole, Face<MConsole, kIID_MConsole>> {
 public:
  int32_t AddRemoveListener(MConsoleListener*, int32_t) override { return kErrNotSupported; }
  int32_t Write(int32_t, const char16_t* text, int32_t) override {
    std::lock_guard lock(gConsoleMutex);
    // Entries are appended with no separator, which is why TakeConsole's text is the entries
    // joined together.
    gConsole += Utf8(TString(text));
    return kOk;
  }
  int32_t PrintfArgs(int32_t, const char16_t*, FormatArgs) override { return kErrNotSupported; }
  int32_t GetNewest(uint32_t*, uint32_t*) override { return kErrNotSupported; }
  int32_t GetEntry(TString*, uint32_t, int32_t*) override { return kErrNotSupported; }
  // Turning disk logging on or off is accepted and does nothing; the other optional calls answer
  // kErrNotSupported.
  int32_t SetDiskLogging(bool) override { return kOk; }

 private:
  ~CapturingConsole() override = default;
};

RefPtr<MXmlDocument> MakeDocument() {
  return RefPtr<MXmlDocument>(new oru::XmlDocumentObject());
}

// Each drawing thread's image service is kept from its first use; the ones this program served
// go with the runtime that served them.
void ForgetThreadImageServices() {
  ModuleThreadValues(kThreadImageServices).ReleaseAll();
}

}  // namespace

InProcessMarkup::InProcessMarkup() {
  ForgetThreadImageServices();
  runtime_.Serve(kServiceClass, kIID_MXmlDocument, [] { return RefPtr<MUnknown>(MakeDocument()); });
  runtime_.Serve(kImageServiceClass, kIID_MThreadImageService, [] {
    // Static, so every thread's image service shares one cache for the whole run.
    static auto cache = std::make_shared<oru::PsdCache>();
    return Served<MThreadImageService>(new oru::ThreadImageServiceObject(cache));
  });
  runtime_.Serve(kImageServiceClass, kIID_MImageStyleService, [] {
    // The runtime owns its one image service; here the test program does, for its whole run.
    static oru::ImageServiceObject service(nullptr);
    return Served<MImageStyleService>(&service);
  });
  runtime_.Serve(kRuntimeRootClass, kIID_MErrorRegistry, nullptr);
  runtime_.Serve(kServiceClass, kIID_MConsole,
                 [] { return Served<MConsole>(new CapturingConsole()); });
  // Drops any text written before these services were in place.
  TakeConsole();
}

InProcessMarkup::~InProcessMarkup() {
  // Also forgotten here, so a later InProcessMarkup starts with no thread image services left from
  // this one.
  ForgetThreadImageServices();
}

std::string InProcessMarkup::TakeConsole() {
  std::lock_guard lock(gConsoleMutex);
  // Under the lock, exchange returns the text and empties it in one step.
  return std::exchange(gConsole, std::string());
}

markup::Element LoadElement(const std::string& text) {
  RefPtr<MXmlDocument> document = MakeDocument();
  // A document that fails to load gives an empty element, not an error.
  if (document->Load(text.data(), text.size(), 0) != 0) return markup::Element();
  MXmlNode* root = nullptr;
  document->Root(&root);
  MXmlNode* top = nullptr;
  // Takes the first element child of the document root; the root's reference is released, and the
  // child's is taken over by the element.
  root->GetChild(nullptr, 0, kXmlElement, &top);
  root->Release();
  return top ? markup::Element(RefPtr<MXmlNode>::Adopt(top)) : markup::Element();
}

markup::Element FindTag(const markup::Element& root, const char16_t* tag) {
  // Checks the element itself before its children, depth first, so the first match in document
  // order wins.
  if (root.Tag() == tag) return root;
  for (markup::Element child : root.Children(nullptr)) {
    if (markup::Element found = FindTag(child, tag)) return found;
  }
  return markup::Element();
}

}  // namespace vk2::test
