// Shortening a status text that is too wide for its line so that a file it names stays known.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/text/tstring.h"

namespace vk2::gui {

// `text` made to fit `width` as `widthOf` measures it. A text that names a file or URL keeps the
// file's own name and what follows it: the folders before the name give way first, from their
// start so that the nearest stay, then the text before the path from its end; each cut is
// marked with an ellipsis. A text that names several files keeps every name
// and the words between them: the folders of each path give way in turn, the first path's
// first, then the text before the first path. What alone does not fit comes as "…/name ...",
// to be cut at its end by the drawing. A text without a path, or one that fits, comes back as
// it is.
TString FitKeepingName(const TString& text, int32_t width,
                       const std::function<int32_t(const TString&)>& widthOf);

}  // namespace vk2::gui
