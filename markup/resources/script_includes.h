// Script texts with their `include` children expanded in place.
#pragma once

#include <cstddef>
#include <memory>

#include "foundation/text/tstring.h"
#include "markup/dom/element.h"

namespace vk2::markup {

// The scripts expanded during one read come, with their includes, to at most this many
// characters (UTF-16 units) in all. Real interfaces stay far below it; scripts that include
// each other many times over would otherwise grow without bound. Past it the scripts that
// still need includes are left out, with one report.
inline constexpr size_t kMaxIncludedScriptChars = size_t{1} << 22;

// An include's source is found once per read and script, from an index of the document's
// scripts by name: a name no script or one script carries costs nothing more. Which of several
// scripts sharing the name an include means is settled by comparing the including script's
// ancestors with theirs; one read makes at most this many such comparisons (real interfaces a
// few dozen), past which includes of shared names are left out, with one report.
inline constexpr size_t kMaxScriptNameComparisons = size_t{1} << 20;

// The element's text with each `include source="name"` replaced by the named script's expanded
// text, inserted at the include's position in the text. Unknown sources are skipped; a script
// already being expanded (one that includes itself, directly or through others) is refused.
// Each script is expanded once per read (see ScriptIncludeScope); a script whose includes would
// pass kMaxIncludedScriptChars is left out (empty).
TString ParseIncludeOrScript(const Element& script);

// While this lives, the scripts expanded on the calling thread share one read: each is expanded
// once and they share kMaxIncludedScriptChars. Without one, each call is a read of its own. A
// definition's read holds one. Nested scopes join the outer one.
class ScriptIncludeScope {
 public:
  ScriptIncludeScope();
  ~ScriptIncludeScope();
  ScriptIncludeScope(const ScriptIncludeScope&) = delete;
  ScriptIncludeScope& operator=(const ScriptIncludeScope&) = delete;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace vk2::markup
