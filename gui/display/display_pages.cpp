/*
 * Keeps the display's pages in page order, beside the shared entries whose shown list runs index
 * for index with the page list. Showing makes a page through the maker, picks its index (its old
 * docking place, the docking rules, or after the bars when restoring), inserts it, records fill
 * pages in the history and lays out. Hiding lays out with the leaving pages marked, then removes
 * them. A new fill page sends a trailing fill page out first, and the leaving page's state text
 * goes into the current history entry. The lock is recursive because these methods call each other
 * while holding it.
 */
#include "gui/display/display_pages.h"

#include <algorithm>

namespace vk2::gui {

DisplayPages::DisplayPages(PageMaker maker, std::function<void(const TString&)> report,
                           std::function<int32_t()> animationMs)
    : maker_(std::move(maker)),
      report_(std::move(report)),
      animationMs_(std::move(animationMs)),
      entries_(new DisplayEntries) {}

bool DisplayPages::ShowPage(const TString& name, int32_t mode, const TString& argument,
                            bool record) {
  return AddPage(name, mode, argument, record, false);
}

bool DisplayPages::AddPage(const TString& name, int32_t mode, const TString& argument, bool record,
                           bool append) {
  // The replacement is shown with no argument and is listed in shown under its own name.
  if (devTest_ && name == u"VK2_NavigationBar") {
    return AddPage(devTestReplacement_, mode, TString(), record, append);
  }
  std::lock_guard lock(mutex_);
  // The fill page shown under this name is the one a new page of it replaces: it leaves before
  // that page is made, so that the two never stand side by side under the display (the page's
  // name among the display's script children, what the page adds to them).
  if (!pages_.empty() && pages_.back()->Kind() == kPageFill &&
      entries_->shown.size() == pages_.size() && entries_->shown.back() == name) {
    // The check that shown is as long as the page list keeps shown.back() naming pages_.back(). An
    // instant show still hides with a forward slide.
    HidePages({static_cast<int32_t>(pages_.size()) - 1},
              mode != kShowInstant ? mode : kShowForward);
  }
  // A missing maker, or one that returns null, is reported. A page that refuses its argument
  // returns false without a report.
  std::shared_ptr<DisplayPage> page = maker_ ? maker_(name) : nullptr;
  if (!page) {
    if (report_) report_(TString::Format(u"Unable to locate display \"%s\".\n", name));
    return false;
  }
  if (!page->Attach(argument)) return false;
  const bool animate = mode != kShowInstant;
  const int32_t kind = page->Kind();
  // Restored bars come in the order they were docked, after the bars already there and before
  // any fill page: placing them again by kind would put a second bottom bar outside the first,
  // as the docking rules place a newcomer.
  int32_t position = -1;
  // FirstFillPage gives -1 when no fill page stands, and then the bar is appended.
  if (append && kind != kPageFill) {
    position = FirstFillPage();
  } else {
    // A bar shown again takes its old place: by the docking rules alone it would go outside
    // the bars of its edge, and the play bar shown again from the View menu went below the
    // status bar.
    position = DockedPosition(name, kind);
    // -2 means no docked place. InsertPosition then gives an index, or -1 for the back.
    if (position == -2) position = InsertPosition(kind);
  }
  // The mode here only directs how an old fill page leaves, with instant turned into forward. A
  // page that is no window stops here and is not recorded.
  if (!InsertPage(page, position, animate ? mode : kShowForward)) return false;
  DisplayEntries& entries = *entries_;
  // Example: with history [A, B, C], current 2 and a new fill page D, current becomes 3 and
  // history becomes [A, B, D]. current moves only after InsertPage, so the fill page sent out
  // there saved its state into B's entry.
  if (record && kind == kPageFill) {
    const uint32_t c = entries.current;
    entries.current = c + 1;
    if (entries.history.size() > c) entries.history.resize(c);
    entries.history.push_back({name, argument});
  }
  // A negative position means the page went to the back, so it is the last one.
  const auto at =
      static_cast<size_t>(position < 0 ? static_cast<int32_t>(pages_.size()) - 1 : position);
  entries.shown.insert(
      entries.shown.begin() + static_cast<std::ptrdiff_t>(std::min(at, entries.shown.size())),
      name);
  NoteDocked(name, kind, at);
  // Instant shows neither place nor lay out; Created does both later.
  if (animate) {
    PlacePage(static_cast<int32_t>(at));
    LayoutPages({}, mode);
  }
  return true;
}

// Example: docked is [Status, Play], Play is hidden, and the bottom bars shown are [Status].
// Status's place 0 is not past Play's 1, so afterLast becomes Status's index + 1 and Play goes
// back right after it. A shown bar missing from docked has place docked.size(), and a returning
// bar goes before it.
int32_t DisplayPages::DockedPosition(const TString& name, int32_t kind) {
  std::lock_guard lock(mutex_);
  if (kind == kPageFill) return -2;
  const std::vector<TString>& docked = entries_->docked;
  const std::vector<TString>& shown = entries_->shown;
  const auto place = [&](const TString& n) {
    return static_cast<size_t>(std::find(docked.begin(), docked.end(), n) - docked.begin());
  };
  const size_t own = place(name);
  if (own == docked.size() || std::find(shown.begin(), shown.end(), name) != shown.end()) {
    return -2;
  }
  int32_t afterLast = -2;
  for (size_t i = 0; i < pages_.size() && i < shown.size(); ++i) {
    if (pages_[i]->Kind() != kind) continue;
    if (place(shown[i]) > own) return static_cast<int32_t>(i);
    afterLast = static_cast<int32_t>(i) + 1;
  }
  return afterLast;
}

// Runs after the name is already in shown at `at`. A bar that is already docked keeps its first
// place. Otherwise it goes before the first later bar of its edge that is docked, or at the end
// when there is none, so docked follows the page order within each edge.
void DisplayPages::NoteDocked(const TString& name, int32_t kind, size_t at) {
  std::lock_guard lock(mutex_);
  if (kind == kPageFill) return;
  std::vector<TString>& docked = entries_->docked;
  if (std::find(docked.begin(), docked.end(), name) != docked.end()) return;
  const std::vector<TString>& shown = entries_->shown;
  for (size_t i = at + 1; i < pages_.size() && i < shown.size(); ++i) {
    if (pages_[i]->Kind() != kind) continue;
    const auto next = std::find(docked.begin(), docked.end(), shown[i]);
    if (next != docked.end()) {
      docked.insert(next, name);
      return;
    }
  }
  docked.push_back(name);
}

int32_t DisplayPages::FirstFillPage() {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (pages_[i]->Kind() == kPageFill) return static_cast<int32_t>(i);
  }
  return -1;
}

TString DisplayPages::ShownFillName() {
  std::lock_guard lock(mutex_);
  const int32_t index = FirstFillPage();
  if (index < 0 || static_cast<size_t>(index) >= entries_->shown.size()) return TString();
  return entries_->shown[static_cast<size_t>(index)];
}

// A top or left bar goes before the first left, right or bottom bar, a right bar before the first
// right or bottom bar, and a bottom bar before the first bottom bar. With no such page, a bar goes
// before a trailing fill page; a fill page gets -1, the back.
int32_t DisplayPages::InsertPosition(int32_t kind) {
  std::lock_guard lock(mutex_);
  if (pages_.empty()) return -1;
  int32_t r = -1;
  if (kind != kPageFill && pages_.back()->Kind() == kPageFill) {
    r = static_cast<int32_t>(pages_.size()) - 1;
  }
  std::vector<int32_t> set;
  switch (kind) {
    case kPageTop:
    case kPageLeft:
      set = {kPageLeft, kPageRight, kPageBottom};
      break;
    case kPageRight:
      set = {kPageRight, kPageBottom};
      break;
    case kPageBottom:
      set = {kPageBottom};
      break;
    default:
      return r;
  }
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (std::find(set.begin(), set.end(), pages_[i]->Kind()) != set.end()) {
      return static_cast<int32_t>(i);
    }
  }
  return r;
}

// Runs under the lock AddPage holds. Positions outside 0 to size append the page.
bool DisplayPages::InsertPage(const std::shared_ptr<DisplayPage>& page, int32_t position,
                              int32_t mode) {
  if (!page->IsWindow()) return false;
  if (page->Kind() == kPageFill && !pages_.empty() && pages_.back()->Kind() == kPageFill) {
    // The old fill page leaves with the transition of the new one's direction.
    HidePages({static_cast<int32_t>(pages_.size()) - 1}, mode);
  }
  if (position < 0 || position > static_cast<int32_t>(pages_.size())) {
    pages_.push_back(page);
  } else {
    pages_.insert(pages_.begin() + position, page);
  }
  return true;
}

bool DisplayPages::HidePages(std::vector<int32_t> indexes, int32_t mode) {
  std::lock_guard lock(mutex_);
  if (indexes.empty()) return false;
  // Laying out while the leaving pages still stand gives them their slide-out, and the others move
  // into the space freed.
  LayoutPages(indexes, mode);
  // Descending and without repeats, so each erase leaves the smaller indexes still pointing at the
  // same pages.
  std::sort(indexes.begin(), indexes.end(), std::greater<>());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  DisplayEntries& entries = *entries_;
  for (int32_t index : indexes) {
    if (index < 0 || index >= static_cast<int32_t>(pages_.size())) continue;
    const std::shared_ptr<DisplayPage> page = pages_[static_cast<size_t>(index)];
    if (page->IsWindow()) {
      // A page shown before a restore leaves no state in the restored history.
      if (!restoring_ && page->Kind() == kPageFill && entries.current > 0 &&
          entries.current <= entries.history.size()) {
        // The state goes into the current entry, so stepping back shows the page with the state it
        // left with.
        entries.history[entries.current - 1].argument = page->State();
      }
      page->Close(animationMs_ ? animationMs_() : 1000);
    }
    pages_.erase(pages_.begin() + index);
    if (static_cast<size_t>(index) < entries.shown.size()) {
      entries.shown.erase(entries.shown.begin() + index);
    }
  }
  return true;
}

std::vector<int32_t> DisplayPages::FindShownPages(const TString& name) {
  std::lock_guard lock(mutex_);
  std::vector<int32_t> found;
  const std::vector<TString>& shown = entries_->shown;
  // Walking from the back returns every index of the name, in descending order.
  for (size_t i = shown.size(); i-- > 0;) {
    if (shown[i] == name) found.push_back(static_cast<int32_t>(i));
  }
  return found;
}

bool DisplayPages::TogglePage(const TString& name) {
  std::lock_guard lock(mutex_);
  std::vector<int32_t> shown = FindShownPages(name);
  // Hiding removes every page shown under the name at once.
  if (!shown.empty()) return HidePages(std::move(shown), kShowForward);
  return ShowPage(name, kShowForward, TString(), true);
}

bool DisplayPages::StepHistory(int32_t step) {
  if (step == 0) return false;
  std::lock_guard lock(mutex_);
  DisplayEntries& entries = *entries_;
  // int64 keeps current + step from wrapping. Example: with history [A, B, C], current 3 and step
  // -1, n is 2 and B is shown with a back slide. C's page saves its state into history[2], and
  // then current becomes 2.
  const int64_t n = static_cast<int64_t>(entries.current) + step;
  if (n < 1 || n > static_cast<int64_t>(entries.history.size())) return false;
  // The entry is copied before ShowPage, which writes the leaving page's state into history.
  const HistoryEntry entry = entries.history[static_cast<size_t>(n - 1)];
  if (!ShowPage(entry.name, step < 0 ? kShowBack : kShowForward, entry.argument, false)) {
    return false;
  }
  entries.current = static_cast<uint32_t>(static_cast<int64_t>(entries.current) + step);
  return true;
}

void DisplayPages::ShowInitial(const std::vector<TString>& names) {
  std::lock_guard lock(mutex_);
  for (const TString& name : names)
    ShowPage(name, kShowInstant, TString(), true);
}

void DisplayPages::RestoreShown(RefPtr<DisplayEntries> entries) {
  std::lock_guard lock(mutex_);
  if (!entries) return;
  // Pages shown before the entries came back (a window's init script asks for its first page
  // before the display starts) stay under their names until the restored ones replace them.
  std::vector<TString> present = entries_->shown;
  entries_ = std::move(entries);
  // present keeps shown aligned with the pages already in pages_ while the restored names are
  // added. restoring_ stops HidePages from writing those pages' states into the restored history.
  const std::vector<TString> names = entries_->shown;
  entries_->shown = std::move(present);
  restoring_ = true;
  for (const TString& name : names)
    AddPage(name, kShowInstant, TString(), true, true);
  restoring_ = false;
}
void DisplayPages::Created() {
  std::lock_guard lock(mutex_);
  for (size_t i = 0; i < pages_.size(); ++i)
    PlacePage(static_cast<int32_t>(i));
  LayoutPages({}, kShowForward);
}

bool DisplayPages::PlacePage(int32_t index) {
  std::lock_guard lock(mutex_);
  if (index < 0 || index >= static_cast<int32_t>(pages_.size())) return false;
  DisplayPage& page = *pages_[static_cast<size_t>(index)];
  if (!page.IsWindow()) return false;
  return page.Place();
}

void DisplayPages::LayoutPages(const std::vector<int32_t>& removed, int32_t mode) {
  std::lock_guard lock(mutex_);
  // Pages added while the pass runs are not visited.
  const std::vector<std::shared_ptr<DisplayPage>> pages = pages_;
  std::vector<PageGeometry> geometry(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    DisplayPage& page = *pages[i];
    PageGeometry& g = geometry[i];
    g.isWindow = page.IsWindow();
    // A window not yet shown is placed before its geometry and current placement are read.
    if (g.isWindow && !page.IsShown()) page.Place();
    g.kind = page.Kind();
    g.size = page.Size();
    g.border = page.BorderOffset();
    g.removed = std::find(removed.begin(), removed.end(), static_cast<int32_t>(i)) != removed.end();
    if (g.isWindow) g.current = page.Current();
  }
  // Any mode other than kShowForward runs fill pages the back way.
  const std::vector<PageTransition> transitions = gui::LayoutPages(geometry, mode != kShowForward);
  const int32_t duration = animationMs_ ? animationMs_() : 1000;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (!geometry[i].isWindow) continue;
    // Intro takes the display's duration, while the steps that follow each carry kTransitionMs.
    pages[i]->Intro(duration);
    for (const TransitionStep& step : transitions[i].steps)
      pages[i]->Move(step);
  }
}

size_t DisplayPages::PageCount() {
  std::lock_guard lock(mutex_);
  return pages_.size();
}

// An index past the end gives null.
std::shared_ptr<DisplayPage> DisplayPages::PageAt(size_t index) {
  std::lock_guard lock(mutex_);
  return index < pages_.size() ? pages_[index] : nullptr;
}

void DisplayPages::ReleaseAll() {
  std::lock_guard lock(mutex_);
  pages_.clear();
}

}  // namespace vk2::gui
