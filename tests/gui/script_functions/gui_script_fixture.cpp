/*
 * Builds a test fixture for the GUI layer's script functions. It starts a harness with one default
 * playlist and player, makes the main object and an interface enumerator, and registers the script
 * functions against a services table. The table's window, exit and language callbacks act on no
 * window: they record each call as a string in windowCalls_ or languagesSet_. TearDown undoes the
 * listener and publishing before letting objects go. AddInterfaces feeds a package description
 * into the enumerator.
 */
#include "tests/gui/script_functions/gui_script_fixture.h"

#include "component/module/runtime_loader.h"
#include "gui/packages/package_description.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/enumeration_service.h"
#include "interfaces/runtime/xml_document.h"

namespace vk2::gui::test {

void GuiScriptTest::SetUp() {
  ASSERT_TRUE(harness_.Start()) << harness_.Error();
  ASSERT_EQ(harness_.Core()->GetPlaylistManager()->AddRemove(u"default", 1), kOk);
  ASSERT_EQ(harness_.Core()->GetPlayerManager()->AddRemove(u"default", 1), kOk);
  core_ = std::make_unique<RuntimeCoreAccess>();
  host_ = std::make_unique<EngineHost>(&harness_);
  PackageServices packages = RuntimePackageServices();
  // Log messages from package reading are dropped.
  packages.log = [](int32_t, const TString&) {};
  interfaces_ = std::make_unique<InterfaceEnumerator>(std::move(packages), 3);
  main_ = GuiMainObject::Create(host_.get(), core_.get());
  main_->Status()->AddRemoveListener(&status_, 1);
  status_.Take();

  services_ = RuntimeGuiScriptServices();
  services_.main = queue_.Get();
  services_.status = main_->Status();
  services_.players = core_.get();
  services_.core = [this] { return harness_.Core(); };
  services_.interfaces = [this] { return interfaces_.get(); };
  services_.setDefaultInterface = [this](const InterfaceRecord& record) {
    windowCalls_.push_back("default " + std::to_string(record.identifier));
    return true;
  };
  services_.reloadWindows = [this] { windowCalls_.push_back("reload"); };
  services_.openWindow = [this](const TString& name) {
    windowCalls_.push_back("open " + std::string(Utf8(name).c_str()));
    // Opening succeeds only for the name "known", so tests can see the failure path for any other
    // name.
    return name == TString(u"known");
  };
  services_.openRemoteWindow = [this](const InterfaceRecord& record, const TString& name) {
    windowCalls_.push_back("remote " + std::to_string(record.identifier) + " " +
                           Utf8(name).c_str());
    return true;
  };
  services_.createWindow = [this](const WindowRequest& request) {
    std::string call = "create " + std::to_string(request.record.identifier);
    call += request.definition ? " def" : " nodef";
    call += request.classId ? " class" : " noclass";
    // A recorded call reads like "create 5 def noclass main 'frame'": identifier, whether a
    // definition and class id were given, then name and quoted type name.
    call +=
        " " + std::string(Utf8(request.name).c_str()) + " '" + Utf8(request.typeName).c_str() + "'";
    windowCalls_.push_back(call);
    return true;
  };
  services_.exit = [this] { windowCalls_.push_back("exit"); };
  services_.setLanguages = [this](const TArray<TString>& languages) {
    languagesSet_.push_back(languages);
    return true;
  };
  // Runs only after every services_ member is filled, since the functions get the table's address;
  // Publish comes last.
  ASSERT_TRUE(RegisterGuiScriptFunctions(main_->Script(), &services_));
  ASSERT_TRUE(main_->Publish());
}

void GuiScriptTest::TearDown() {
  // SetUp may have stopped at a failed assertion before main_ existed.
  if (main_) {
    main_->Status()->AddRemoveListener(&status_, 0);
    main_->Unpublish();
  }
  // main_ goes before interfaces_ and core_, which its registered services still point at.
  main_ = nullptr;
  interfaces_.reset();
  core_.reset();
}

void GuiScriptTest::AddInterfaces(const char16_t* packagePath,
                                  std::vector<const char16_t*> uniqueNames) {
  // A stored description of the package, as a reading would have left it: the runtime's own
  // when the package exists, so that removals reach it.
  RefPtr<MXmlNode> description;
  auto service = CreateRuntimeObject<MEnumerationService>(kServiceClass, kIID_MEnumerationService);
  ASSERT_TRUE(service);
  EnumerationEntry entry;
  if (service->BeginListing(packagePath, 0) > 0 && service->Next(&entry)) {
    description = entry.description;
  }
  // Drains the rest of the listing; only the first entry's description is used.
  while (service->Next(&entry)) {
  }
  RefPtr<MXmlDocument> document =
      CreateRuntimeObject<MXmlDocument>(kServiceClass, kIID_MXmlDocument);
  // No such package was listed: a bare package element from a fresh document stands in, 10 being
  // the length of the markup.
  if (!description) {
    RefPtr<MXmlNode> root;
    ASSERT_TRUE(document);
    ASSERT_EQ(document->Load("<package/>", 10, 0), kOk);
    ASSERT_EQ(document->Root(root.Put()), kOk);
    ASSERT_EQ(root->GetChild(u"package", 0, kXmlElement, description.Put()), kOk);
  }
  for (const char16_t* name : uniqueNames) {
    InterfaceRecord record;
    record.uniqueName = name;
    record.path = packagePath;
    DescribeInterface(description.Get(), record);
  }
  // The count written matches the names added, and the enumerator must report loading exactly that
  // many.
  SetDescribedCount(description.Get(), static_cast<uint32_t>(uniqueNames.size()));
  ASSERT_EQ(interfaces_->LoadDescription(packagePath, description.Get()), uniqueNames.size());
}

}  // namespace vk2::gui::test
