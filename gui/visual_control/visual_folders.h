// Where visual plug-ins may be loaded from. A plug-in is native code run inside the player, so
// a path that an interface package's script names (a file it adds or loads, a "visuals_path" it
// stores) must not choose it: plug-ins load only from the visuals folder the player ships beside
// its program and the user's own visuals folder ("vis" in the configuration folder), each taken
// through its real path, links resolved. The visual host checks besides that whatever it loads
// is out of other users' reach.
#pragma once

#include <string>
#include <vector>

#include "foundation/text/tstring.h"

namespace vk2 {

class VisualFolders {
 public:
  // The shipped folder is `programFolder`/vis; the user's own lies in `userFolder` (empty: none).
  VisualFolders(const TString& programFolder, const TString& userFolder);
  // The folders of the running program and of the user it runs for.
  static VisualFolders OfThisProgram();

  // The folder the player ships.
  const TString& Shipped() const { return shipped_; }
  // Why visuals may not be loaded from `path` (a file, or a folder's search pattern such as
  // "dir/*.vvp", judged by its folder), in words for the user; empty when they may.
  std::string Refusal(const TString& path) const;

 private:
  TString shipped_;
  TString own_;  // the user's visuals folder; empty without a configuration folder
  std::vector<std::string> allowed_;  // real paths of the folders that exist
};

// Says in the runtime console, as a warning, that `path` was not loaded and why.
void SayVisualRefused(const TString& path, const std::string& why);

}  // namespace vk2
