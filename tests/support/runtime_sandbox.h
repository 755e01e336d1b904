// A private world for tests that load the runtime: a temporary folder holding a copy of the
// runtime and the given modules (which the runtime registers from its own folder), private
// per-user folders, and the environment pointing there until it goes. Tests that use it link the
// platform layer.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/environment.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {

class RuntimeSandbox {
 public:
  // `files`: the runtime's shared object first, then the modules.
  explicit RuntimeSandbox(const std::vector<std::string>& files) {
    for (const char* sub : {"/lib", "/config", "/state", "/cache"}) {
      std::filesystem::create_directory(dir_.Path() + sub);
    }
    for (const std::string& file : files) {
      const std::filesystem::path from(file);
      PlaceFile(from, LibDir() + "/" + from.filename().string());
    }
    Set("XDG_CONFIG_HOME", dir_.Path() + "/config");
    Set("XDG_STATE_HOME", dir_.Path() + "/state");
    Set("XDG_CACHE_HOME", dir_.Path() + "/cache");
    Set("ORU_SHARED_PATH", LibDir() + "/" + std::filesystem::path(files.at(0)).filename().string());
    // The registry is the sandbox's own, never one a caller pointed at.
    Unset("VK2_REGISTRY");
  }
  ~RuntimeSandbox() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        SetEnv(it->first, *it->second);
      } else {
        UnsetEnv(it->first);
      }
    }
  }
  RuntimeSandbox(const RuntimeSandbox&) = delete;
  RuntimeSandbox& operator=(const RuntimeSandbox&) = delete;

  const std::string& Root() const { return dir_.Path(); }
  // The full path of `relative` inside the sandbox.
  std::string operator/(const std::string& relative) const { return dir_ / relative; }
  // Holds the runtime and the modules (links to the built files, or copies).
  std::string LibDir() const { return dir_.Path() + "/lib"; }
  std::string RegistryPath() const { return dir_.Path() + "/config/velkora2/registry.xml"; }
  std::string PrefsPath() const { return dir_.Path() + "/config/velkora2/prefs.xml"; }
  std::string ConsoleLogPath() const { return dir_.Path() + "/state/velkora2/console.log"; }

  // Sets a variable for the sandbox's lifetime.
  void Set(const std::string& name, const std::string& value) {
    saved_.emplace_back(name, GetEnv(name));
    SetEnv(name, value);
  }
  // Removes a variable for the sandbox's lifetime.
  void Unset(const std::string& name) {
    saved_.emplace_back(name, GetEnv(name));
    UnsetEnv(name);
  }

  // Makes `relative` (and the folders above it) inside the sandbox; its full path.
  std::string MakeFolder(const std::string& relative) const {
    const std::string path = dir_.Path() + "/" + relative;
    std::filesystem::create_directories(path);
    return path;
  }
  // Writes `contents` to `relative` inside the sandbox; its full path.
  std::string WriteFile(const std::string& relative, const std::string& contents) const {
    const std::string path = dir_.Path() + "/" + relative;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    return path;
  }
  // Copies the file `from` into `folder` (made when missing); the copy's path.
  static std::string CopyInto(const std::string& from, const std::string& folder) {
    std::filesystem::create_directories(folder);
    const std::string to = folder + "/" + std::filesystem::path(from).filename().string();
    PlaceFile(from, to);
    return to;
  }

  // Puts `from` at `to` as a hard link where the file system allows, else as a copy: a sandbox
  // holds up to 150 MB of modules, and hundreds are made in a test run. Whatever was at `to` is
  // removed first, so that writing over a placed file never reaches the build's own.
  static void PlaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::remove(to);
    std::error_code linkFailed;
    std::filesystem::create_hard_link(from, to, linkFailed);
    if (linkFailed) std::filesystem::copy_file(from, to);
  }

 private:
  TempFolder dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vk2::test
