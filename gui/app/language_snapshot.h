// The language the user interface shows, as the add-files worker reads it: the GUI thread owns
// the language and its fonts and publishes each choice whole; the worker reads the newest choice
// without touching what the GUI thread replaces.
#pragma once

#include <memory>

#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "gui/fonts/interface_fonts.h"
#include "interfaces/runtime/language_service.h"
#include "platform/critical_section.h"

namespace vk2::gui {

// One language choice; never changed once published.
struct LanguageView {
  RefPtr<MTextDomain> domain;  // the domain the texts come from
  TString language;            // the language list, as the preferences keep it
  InterfaceFontChoice displayFont;
};

class LanguageSnapshot {
 public:
  // GUI thread: makes `view` the one readers get from now on.
  void Publish(std::shared_ptr<const LanguageView> view);
  // Any thread: the newest view, kept alive while the caller holds it; null before the first.
  std::shared_ptr<const LanguageView> Current() const;
  // Any thread: the text of `key` in the newest view's domain; empty where it has none.
  TString Text(const char16_t* key) const;

 private:
  mutable CriticalSection lock_;
  std::shared_ptr<const LanguageView> view_;
};

}  // namespace vk2::gui
