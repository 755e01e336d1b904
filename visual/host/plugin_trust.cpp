/*
 * Checks a plug-in path before any load. Failures to resolve the path become module-loader
 * results, and a refusal becomes an access error that is also reported on stderr and the runtime
 * console.
 */
#include "visual/host/plugin_trust.h"

#include <cerrno>
#include <cstdio>

#include "component/module/module_library.h"
#include "component/module/runtime_access.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "platform/trusted_path.h"

namespace vk2 {
namespace {

void SayRefused(const TString& given, const std::string& refusal) {
  const TString text = TString::Format(
      u"Visual plug-in '%s' refused: %s. Plug-ins load only from files and folders owned by you "
      u"or root that no other user can write.",
      given, Utf16(refusal));
  // On stderr too: a refusal at start-up comes before the console's log is written to disk.
  std::fprintf(stderr, "velkora2: %s\n", Utf8(text).c_str());
  if (RefPtr<MConsole> console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole))
    console->Write(kConsoleWarning, text.c_str(), 1);
}

}  // namespace

int32_t TrustedPluginPath(const TString& given, TString* real) {
  const PathTrust trust = CheckPathTrust(ModuleFileName(given).c_str());
  // A missing file or folder reads as not found; any other resolution error reads as a failed
  // load.
  if (trust.error) {
    const bool missing = trust.error == std::errc::no_such_file_or_directory ||
                         trust.error == std::errc::not_a_directory;
    return missing ? kModuleNotFound : kModuleLoadFailed;
  }
  if (!trust.Trusted()) {
    // Only a refusal is reported; resolution errors are returned without a message.
    SayRefused(given, trust.refusal);
    return kErrAccessDenied;
  }
  *real = Utf16(trust.realPath);
  return kOk;
}

}  // namespace vk2
