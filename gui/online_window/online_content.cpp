/*
 * Runs the online content window's single pass away from the GUI loop. It reads the welcome flag
 * and the content update date from the preference store and shows the welcome package at most
 * once. When the content is due, it downloads a fresh package and falls back to the stored one.
 * Show opens a package window only when a host exists and the file is readable. Download writes to
 * a side file and renames it over the current package. ApplyCoreProxy copies the media core's
 * proxy onto a network connection through a receiver on the stack.
 */
#include "gui/online_window/online_content.h"

#include <cstdio>
#include <filesystem>

#include "interfaces/core/core.h"
#include "interfaces/runtime/network.h"
#include "interfaces/runtime/preference_store.h"

namespace vk2::gui {
namespace {

bool Show(const OnlinePass& pass, const TString& path, const char16_t* package,
          const char16_t* document, const char16_t* window) {
  if (!pass.host || !IsReadableFile(path)) return false;
  return pass.host->ShowPackageWindow(PackageWindowRef{path, package, document, window});
}

// Fetches the content package into "OnlineNew.zip" and, once it is complete, puts it in the
// place of "Online.zip" in one rename, so that a failure at any point keeps the old package.
bool Download(const OnlinePass& pass) {
  if (!pass.network) return false;
  const TString fresh = PathInFolder(pass.folder, kOnlineNewFile);
  const std::string url = Utf8(pass.url);
  if (pass.network->Download(url.c_str(), fresh.c_str(), nullptr, pass.cancel) != kNetworkOk)
    return false;
  const std::string from = Utf8(fresh);
  const std::string to = Utf8(PathInFolder(pass.folder, kOnlineFile));
  // When the rename fails the side file is deleted, so no leftover new package stays behind and
  // Online.zip is left as it was.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    std::remove(from.c_str());
    return false;
  }
  return true;
}

// The media core hands its proxy record here; it goes on to the connection as it is.
class ConnectionProxyReceiver final : public MProxyReceiver {
 public:
  explicit ConnectionProxyReceiver(MNetwork* connection) : connection_(connection) {}
  void SetProxy(const ProxyRecord& proxy) override {
    NetworkProxySettings settings;
    // The settings point into the proxy record's strings instead of copying them.
    settings.url = proxy.url.c_str();
    settings.user = proxy.user.c_str();
    settings.password = proxy.password.c_str();
    connection_->SetProxy(settings);
  }

 private:
  MNetwork* connection_;
};

}  // namespace

void ApplyCoreProxy(MCore* core, MNetwork* connection) {
  if (!core || !connection) return;
  // The receiver lives only on this stack frame, so the core must hand over its proxy during
  // GetProxySettings itself.
  ConnectionProxyReceiver receiver(connection);
  core->GetProxySettings(&receiver);
}

TString ReadOnlineUrl(MPreferenceStore* store) {
  TString url;
  if (store && store->OpenSection(u"velkora/gui", 1) == 0)
    store->GetString(u"velkora_online_url", &url);
  // An empty stored value is treated like a missing one, as is a store that cannot open the
  // section.
  return url.IsEmpty() ? TString(kBuiltInOnlineUrl) : url;
}

OnlinePassResult RunOnlinePass(const OnlinePass& pass) {
  OnlinePassResult result;
  MPreferenceStore* store = pass.store;
  // Without the onlinecontent section the pass stops at once: it shows the unavailable state and
  // returns a result with every flag false.
  if (!store || store->OpenSection(u"onlinecontent", 1) != 0) {
    if (pass.host) pass.host->ShowUnavailable();
    return result;
  }
  store->PrepBool(u"showwelcomescreen", true);
  bool welcome = true;
  if (store->GetBool(u"showwelcomescreen", &welcome) != 0) {
    if (pass.host) pass.host->ShowUnavailable();
    return result;
  }

  const TString welcomePath = PathInFolder(pass.folder, kWelcomeFile);
  const TString onlinePath = PathInFolder(pass.folder, kOnlineFile);
  if (welcome && std::filesystem::exists(Utf8(welcomePath).c_str())) {
    // Shown at most once per preference store, whether or not it opens.
    store->SetBool(u"showwelcomescreen", false);
    if (Show(pass, welcomePath, kWelcomePackage, kWelcomeDocument, kWelcomeWindow)) {
      result.welcomeShown = true;
      result.contentShown = true;
    }
  } else {
    // From here, welcome means the welcome package was attempted. It is cleared when the flag is
    // off or the file is absent, so a fresh download may then show the content package.
    welcome = false;
  }

  uint32_t updateDate = 0;
  store->GetUnsigned(u"contentupdatedate", &updateDate);
  // The stored date is compared with now in seconds. For example, a date of 1000 with now 2000
  // triggers a download, while a date at or after now skips it.
  if (static_cast<int64_t>(updateDate) < pass.now && Download(pass)) {
    result.downloaded = true;
    // After a download the content is shown here only if the welcome package was not attempted. If
    // the welcome package failed to open, the check below still tries the content.
    if (!welcome && Show(pass, onlinePath, kOnlinePackage, kOnlineDocument, kOnlineWindow))
      result.contentShown = true;
  }
  // This also covers a skipped or failed download and a failed show after a download: the stored
  // content package is tried once more.
  if (!result.contentShown &&
      Show(pass, onlinePath, kOnlinePackage, kOnlineDocument, kOnlineWindow)) {
    result.contentShown = true;
  }
  if (!result.contentShown && pass.host) pass.host->ShowUnavailable();
  return result;
}

}  // namespace vk2::gui
