/*
 * Builds the disk and runtime setting for package tests. The constructor creates the interface
 * folder, loads the runtime from a sandbox of two shared libraries, then takes the runtime's
 * package services and replaces the program folder, language text, log, change notice and archive
 * maker so they report into the fixture. The log and the archive count live in shared pointers
 * copied into the lambdas, while the change notice captures the fixture itself, which is why the
 * destructor resets the services before unloading. Static helpers write zip and folder packages
 * and shift file times.
 */
#include "tests/gui/packages/support/package_fixture.h"

#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "component/module/runtime_loader.h"

namespace vk2::test {

// Fields are pasted in verbatim with no escaping, so callers pass attributes and body as
// ready-made markup.
std::string IndexText(const std::vector<IndexInterface>& interfaces) {
  std::string text = "<?mml version=\"0.5\"?>\n<mml>\n";
  for (const IndexInterface& one : interfaces) {
    text += "<interface unique_name=\"" + one.uniqueName + "\" " + one.attributes + ">\n" +
            one.body + "</interface>\n";
  }
  return text + "</mml>\n";
}

PackageFixture::PackageFixture() {
  std::filesystem::create_directories(InterfaceFolder());
  sandbox_ = std::make_unique<RuntimeSandbox>(
      std::vector<std::string>{VK2_TEST_ORU_SO, VK2_TEST_TESSEL_SO});
  ready_ = LoadRuntime();
  services_ = RuntimePackageServices();
  const std::string program = ProgramFolder();
  services_.programFolder = [program] { return WideFromNarrow(program.c_str()); };
  services_.languageText = [](const char16_t* key) {
    return TString(u"<").ConcatText(key).ConcatText(u">");
  };
  std::shared_ptr<std::string> log = log_;
  services_.log = [log](int32_t level, const TString& text) {
    *log += std::to_string(level) + ":" + Utf8(text).c_str();
  };
  services_.interfacesChanged = [this] { ++installs_; };
  std::shared_ptr<int> archives = archives_;
  // The original maker is captured by value before the member is replaced, so the wrapper calls
  // the runtime's maker rather than itself.
  services_.newArchive = [archives, make = services_.newArchive] {
    ++*archives;
    return make();
  };
}

// Unloads only what was loaded, and stores the new load result in ready_ as well as returning it.
bool PackageFixture::Restart(const std::function<void()>& whileDown) {
  if (ready_) UnloadRuntime();
  if (whileDown) whileDown();
  ready_ = LoadRuntime();
  return ready_;
}

std::string PackageFixture::DescriptionFile() {
  // When XDG_CONFIG_HOME is unset, the path starts at "/velkora2".
  return GetEnv("XDG_CONFIG_HOME").value_or("") + "/velkora2/packages.xml";
}

RefPtr<MXmlNode> PackageFixture::Description(const std::string& path) {
  RefPtr<MEnumerationService> service = services_.enumerationService();
  RefPtr<MXmlNode> node;
  if (!service || service->GetDescription(WideFromNarrow(path.c_str()).c_str(), node.Put()) != 0) {
    return nullptr;
  }
  return node;
}

PackageFixture::~PackageFixture() {
  // Dropping the services first releases the lambdas holding this fixture before the runtime goes
  // away.
  services_ = PackageServices();
  if (ready_) UnloadRuntime();
}

std::string PackageFixture::TakeLog() {
  std::string text;
  // Swapping hands back the text and leaves the shared log empty for the lambdas that still write
  // to it.
  text.swap(*log_);
  return text;
}

std::string PackageFixture::MakeZip(const std::string& path, const Members& members) {
  int error = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!z) return {};
  for (const auto& [name, data] : members) {
    // With freep 0 the buffer is not copied, so each member's data must live until zip_close; the
    // const members map outlives it. A source is freed here only when adding it failed.
    zip_source_t* source = zip_source_buffer(z, data.data(), data.size(), 0);
    if (!source || zip_file_add(z, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      if (source) zip_source_free(source);
      zip_discard(z);
      return {};
    }
  }
  // Any failure answers an empty string; discard drops the archive without writing it.
  return zip_close(z) == 0 ? path : std::string();
}

std::string PackageFixture::MakeFolder(const std::string& path, const Members& members) {
  for (const auto& [name, data] : members) {
    const std::filesystem::path file = std::filesystem::path(path) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << data;
  }
  return path;
}

void PackageFixture::SetAge(const std::string& path, int seconds) {
  std::filesystem::path target(path);
  // For a folder package, the time of its index.mml is moved. A positive number of seconds moves
  // it into the future and a negative one into the past.
  if (std::filesystem::is_directory(target)) target /= "index.mml";
  std::filesystem::last_write_time(
      target, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

}  // namespace vk2::test
