/*
 * Keeps the process-wide dialog answerers in one mutex-guarded static and turns raw dialog
 * arguments into requests. Each ScopedDialogAnswerers swaps its functions in and puts back the
 * ones it replaced on destruction, so guards nest and must end in reverse order. The Current
 * functions return copies taken under the lock. MessageBoxRequestFor and FiltersFromPairs
 * normalise caller input: null texts become empty, unknown style bits fall back to defaults.
 */
#include "oru/gui/dialogs/dialog_requests.h"

#include <mutex>

namespace vk2::brint {

namespace {

struct Answerers {
  std::mutex mutex;
  FileDialogAnswerer files;
  MessageBoxAnswerer boxes;
};

Answerers& Installed() {
  static Answerers answerers;
  return answerers;
}

}  // namespace

ScopedDialogAnswerers::ScopedDialogAnswerers(FileDialogAnswerer files, MessageBoxAnswerer boxes) {
  Answerers& installed = Installed();
  std::scoped_lock guard(installed.mutex);
  previousFiles_ = std::exchange(installed.files, std::move(files));
  previousBoxes_ = std::exchange(installed.boxes, std::move(boxes));
}

ScopedDialogAnswerers::~ScopedDialogAnswerers() {
  Answerers& installed = Installed();
  std::scoped_lock guard(installed.mutex);
  installed.files = std::move(previousFiles_);
  installed.boxes = std::move(previousBoxes_);
}

FileDialogAnswerer CurrentFileDialogAnswerer() {
  Answerers& installed = Installed();
  std::scoped_lock guard(installed.mutex);
  // Returned by copy, so the caller can run it after the lock is released even if another thread
  // installs new answerers meanwhile.
  return installed.files;
}

MessageBoxAnswerer CurrentMessageBoxAnswerer() {
  Answerers& installed = Installed();
  std::scoped_lock guard(installed.mutex);
  return installed.boxes;
}

MessageBoxRequest MessageBoxRequestFor(const char16_t* text, const char16_t* caption,
                                       int32_t style) {
  MessageBoxRequest request{text ? text : u"", caption ? caption : u""};
  // Any other button bits, 0 included, become a plain OK button.
  switch (const int32_t buttons = style & kMessageBoxButtonsMask) {
    case kMessageBoxOkCancel:
    case kMessageBoxYesNo:
      request.buttons = buttons;
      break;
    default:
      request.buttons = kMessageBoxOk;
  }
  switch (const int32_t kind = style & kMessageBoxKindMask) {
    case kMessageBoxError:
    case kMessageBoxQuestion:
    case kMessageBoxWarning:
    case kMessageBoxInformation:
      request.kind = kind;
      break;
    default:
      request.kind = 0;
  }
  request.keepAbove = (style & kMessageBoxForeground) != 0;
  return request;
}

std::vector<FileFilter> FiltersFromPairs(const TString* texts, uint32_t count) {
  std::vector<FileFilter> filters;
  // `i + 1 < count` stops before an unpaired last text: a count of 5 gives the pairs 0-1 and 2-3
  // and drops text 4; a null array gives no filters.
  for (uint32_t i = 0; texts && i + 1 < count; i += 2) {
    filters.push_back({texts[i], texts[i + 1]});
  }
  return filters;
}

}  // namespace vk2::brint
