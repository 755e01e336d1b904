/*
 * A lock guards one shared pointer: Publish swaps the view in, Current copies it out, and Text
 * reads through that copy.
 */
#include "gui/app/language_snapshot.h"

#include <utility>

namespace vk2::gui {

void LanguageSnapshot::Publish(std::shared_ptr<const LanguageView> view) {
  // Declared before the lock, so the replaced view is released after the lock is, outside it.
  std::shared_ptr<const LanguageView> old;
  ScopedLock lock(lock_);
  old = std::exchange(view_, std::move(view));
}

std::shared_ptr<const LanguageView> LanguageSnapshot::Current() const {
  ScopedLock lock(lock_);
  return view_;
}

TString LanguageSnapshot::Text(const char16_t* key) const {
  TString text;
  const std::shared_ptr<const LanguageView> view = Current();
  if (view && view->domain) view->domain->GetText(key, &text);
  return text;
}

}  // namespace vk2::gui
