#include "gui/visual_control/visual_folders.h"

#include <stdlib.h>

#include <cstdio>
#include <memory>

#include "component/module/runtime_access.h"
#include "gui/paths/path_routines.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "platform/executable_path.h"
#include "platform/user_folders.h"

namespace vk2 {
namespace {

// The path with every link resolved; empty when it does not exist.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  return real ? std::string(real.get()) : std::string();
}

bool HasWildcard(const std::string& path) {
  return path.find_first_of("*?") != std::string::npos;
}

// Whether `real` is `folder` itself or lies below it.
bool Within(const std::string& real, const std::string& folder) {
  if (real == folder) return true;
  const std::string prefix = folder == "/" ? folder : folder + "/";
  return real.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

VisualFolders::VisualFolders(const TString& programFolder, const TString& userFolder)
    : shipped_(gui::JoinPath(programFolder, u"vis")) {
  std::vector<TString> folders{shipped_};
  if (!userFolder.IsEmpty()) {
    own_ = gui::JoinPath(userFolder, u"vis");
    folders.push_back(own_);
  }
  for (const TString& folder : folders) {
    std::string real = RealPath(Utf8(folder));
    if (!real.empty()) allowed_.push_back(std::move(real));
  }
}

std::string VisualFolders::Refusal(const TString& path) const {
  std::string narrow = Utf8(path);
  // A search pattern is judged by the folder it searches, which must hold no wildcard itself.
  if (HasWildcard(narrow)) {
    const size_t slash = narrow.rfind('/');
    narrow = slash == std::string::npos ? std::string(".") : narrow.substr(0, slash);
    if (HasWildcard(narrow)) return "a folder named by a pattern is not searched for plug-ins";
  }
  const std::string real = RealPath(narrow);
  if (real.empty()) return "it was not found";
  for (const std::string& folder : allowed_) {
    if (Within(real, folder)) return {};
  }
  std::string where = Utf8(shipped_);
  if (!own_.IsEmpty()) where += " and " + Utf8(own_);
  return "plug-ins load only from " + where + ", not from a path an interface or a setting names";
}

VisualFolders VisualFolders::OfThisProgram() {
  const std::string program = ExecutableFolder();
  return VisualFolders(program.empty() ? TString(u".") : Utf16(program),
                       Utf16(UserFolderPath(UserFolder::kConfig, nullptr, FolderNote::kQuiet)));
}

void SayVisualRefused(const TString& path, const std::string& why) {
  const TString text = TString::Format(u"Visual plug-in '%s' not loaded: %s.", path, Utf16(why));
  // On stderr too: a refusal at start-up comes before the console's log is written to disk.
  std::fprintf(stderr, "velkora2: %s\n", Utf8(text).c_str());
  if (RefPtr<MConsole> console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole))
    console->Write(kConsoleWarning, text.c_str(), 1);
}

}  // namespace vk2
