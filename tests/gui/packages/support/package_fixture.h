// Interface packages for tests: DUV index texts, zip and folder packages in a temporary
// interface folder, and the runtime (with the markup engine) loaded from a sandbox, with the
// package services pointed at that folder and the log captured.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/packages/package_services.h"
#include "tests/support/audio_compare.h"
#include "tests/support/files.h"
#include "tests/support/runtime_sandbox.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tools.h"

namespace vk2::test {

using Members = std::map<std::string, std::string>;

// One `interface` element of an index.
struct IndexInterface {
  std::string uniqueName;
  std::string attributes;  // further attributes, e.g. author="x"
  std::string body;        // elements inside the interface
};

// A DUV 0.5 index holding the interfaces.
std::string IndexText(const std::vector<IndexInterface>& interfaces);

class PackageFixture {
 public:
  PackageFixture();
  ~PackageFixture();

  // The program folder; its "interfaces" folder is the default interface folder.
  std::string ProgramFolder() const { return root_.Path(); }
  std::string InterfaceFolder() const { return root_.Path() + "/interfaces"; }
  // Another folder, outside the interface folder.
  const TempFolder& Elsewhere() const { return elsewhere_; }

  // A zip (or folder) package at `path` with those members; answers the path.
  static std::string MakeZip(const std::string& path, const Members& members);
  static std::string MakeFolder(const std::string& path, const Members& members);
  // Moves the file's last-write time by `seconds` from now.
  static void SetAge(const std::string& path, int seconds);

  PackageServices& Services() { return services_; }
  // The runtime unloaded and loaded again, as at a restart of the program: what its services
  // keep on disk stays, the rest starts afresh.
  // `whileDown` runs between the two, e.g. to damage what the runtime stored.
  bool Restart(const std::function<void()>& whileDown = {});
  // Where the runtime stores the package descriptions.
  static std::string DescriptionFile();
  // Archives the package services made so far (one per package opened).
  int ArchivesMade() const { return *archives_; }
  // The runtime's description of a package (null when it has none).
  RefPtr<MXmlNode> Description(const std::string& path);
  // Everything logged so far, entries joined, and cleared.
  std::string TakeLog();
  int Installs() const { return installs_; }
  bool Ready() const { return ready_; }

 private:
  TempFolder root_;
  TempFolder elsewhere_;
  std::unique_ptr<RuntimeSandbox> sandbox_;
  PackageServices services_;
  std::shared_ptr<std::string> log_ = std::make_shared<std::string>();
  std::shared_ptr<int> archives_ = std::make_shared<int>(0);
  int installs_ = 0;
  bool ready_ = false;
};

}  // namespace vk2::test
