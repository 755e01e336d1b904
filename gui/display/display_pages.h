// The display's pages: shown by name, docked in page order (top bars, left, right and bottom
// bars, the fill page), a history of fill pages walked back and forth, toggled bars, and the
// layout pass after each change. All operations take one re-entrant lock: they call each other
// and the pages while holding it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/util/ref_ptr.h"
#include "gui/display/display_entries.h"
#include "gui/display/display_page.h"

namespace vk2::gui {

enum ShowMode : int32_t { kShowForward = 0, kShowBack = 1, kShowInstant = 2 };

class DisplayPages {
 public:
  // `report` receives the console's messages; `animationMs` gives the display's animation
  // duration (its window property, 1000 without one).
  DisplayPages(PageMaker maker, std::function<void(const TString&)> report,
               std::function<int32_t()> animationMs);

  // Takes over `entries` (restored from the state store, or new).
  void SetEntries(RefPtr<DisplayEntries> entries) { entries_ = std::move(entries); }
  DisplayEntries* Entries() { return entries_.Get(); }
  // In dev-test mode the navigation bar's name shows `replacement` (the console) instead.
  void SetDevTest(bool on, TString replacement) {
    devTest_ = on;
    devTestReplacement_ = std::move(replacement);
  }

  bool ShowPage(const TString& name, int32_t mode, const TString& argument, bool record);
  bool HidePages(std::vector<int32_t> indexes, int32_t mode);
  bool TogglePage(const TString& name);
  bool StepHistory(int32_t step);
  // Shows the given names (from the preferences) instantly, recording fill pages.
  void ShowInitial(const std::vector<TString>& names);
  // Takes over `entries` (restored from the state store) and shows again, instantly and in
  // their order, the pages they name.
  void RestoreShown(RefPtr<DisplayEntries> entries);
  // The window was created: places every page and lays out forward.
  void Created();
  void LayoutPages(const std::vector<int32_t>& removed, int32_t mode);
  bool PlacePage(int32_t index);

  int32_t InsertPosition(int32_t kind);
  // The index of the first fill page, or -1.
  int32_t FirstFillPage();
  // The name by which the fill page shown was asked for; empty when none is shown.
  TString ShownFillName();
  std::vector<int32_t> FindShownPages(const TString& name);
  size_t PageCount();
  std::shared_ptr<DisplayPage> PageAt(size_t index);
  // Drops every page without closing it (the display goes).
  void ReleaseAll();

 private:
  // ShowPage's work; `append` puts a bar after the other bars instead of by its kind.
  bool AddPage(const TString& name, int32_t mode, const TString& argument, bool record,
               bool append);
  bool InsertPage(const std::shared_ptr<DisplayPage>& page, int32_t position, int32_t mode);
  // Where a bar shown before and hidden since goes back to: among the bars of its edge, in the
  // order they docked. -2 when the bar is new, shown now or alone on its edge.
  int32_t DockedPosition(const TString& name, int32_t kind);
  // Notes a bar just inserted at `at` in the docking order, before the next bar of its edge.
  void NoteDocked(const TString& name, int32_t kind, size_t at);

  const PageMaker maker_;
  const std::function<void(const TString&)> report_;
  const std::function<int32_t()> animationMs_;
  std::recursive_mutex mutex_;
  std::vector<std::shared_ptr<DisplayPage>> pages_;
  RefPtr<DisplayEntries> entries_;
  bool devTest_ = false;
  bool restoring_ = false;
  TString devTestReplacement_;
};

}  // namespace vk2::gui
