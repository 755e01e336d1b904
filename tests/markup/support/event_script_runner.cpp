/*
 * Gathers the whole window tree first. Then, for each window that has a control definition, it
 * looks up every script's name in the event table for the window's class. Rows triggered by
 * destruction are skipped, as are scripts the caller's `skip` picks. The rest are raised according
 * to their trigger, through Notify or Query. The names raised are returned in the order they were
 * raised.
 */
#include "tests/markup/support/event_script_runner.h"

#include "component/object/query.h"
#include "foundation/util/ref_ptr.h"
#include "interfaces/ids.h"
#include "interfaces/markup/window_definition.h"
#include "markup/window/event_table.h"

namespace vk2::test {
namespace {

void Collect(MWindowElement* window, std::vector<RefPtr<MWindowElement>>* windows) {
  // Each window is listed before its children, depth first, and RefPtr keeps every window alive
  // while its scripts run.
  windows->emplace_back(window);
  for (int32_t i = 0; i < window->ChildCount(); ++i) {
    if (MWindowElement* child = window->ChildAt(i)) Collect(child, windows);
  }
}

std::string NameOf(MWindowElement* window) {
  const char16_t* name = nullptr;
  // The name value is read into a char16_t pointer; if it stays null, "(unnamed)" is used.
  window->GetValue(kValueName, &name, sizeof name);
  return name ? std::string(Utf8(TString(name)).c_str()) : std::string("(unnamed)");
}

void Raise(MWindowElement* window, const markup::EventRow& row) {
  switch (row.trigger) {
    case markup::EventTrigger::kNotify: {
      // A query for a position change reads nothing, but is given somewhere to point at.
      int32_t position = 0;
      // Only a position-change query gets a pointer to a local; every other notification gets the
      // row's own argument.
      const uintptr_t argument =
          row.code == kNotifyQueryPosChange ? reinterpret_cast<uintptr_t>(&position) : row.argument;
      window->Notify(row.code, argument);
      return;
    }
    case markup::EventTrigger::kPointerQuery: {
      // The point (1,1) lies inside the window, and the answer written to `out` is not used.
      PointI point{1, 1};
      int32_t out = 0;
      window->Query(row.code, reinterpret_cast<uintptr_t>(&point),
                    reinterpret_cast<uintptr_t>(&out), 0);
      return;
    }
    case markup::EventTrigger::kDock: {
      DockChangeRecord record;
      record.name = u"";
      // The dock kind comes from the event row's argument; the name is left empty.
      record.kind = static_cast<int32_t>(row.argument);
      window->Notify(kNotifyDock, reinterpret_cast<uintptr_t>(&record));
      return;
    }
    case markup::EventTrigger::kDestroy:
      return;
  }
}

}  // namespace

std::vector<std::string> RaiseEventScripts(MWindowElement* root,
                                           const std::function<bool(const TString& text)>& skip) {
  std::vector<std::string> raised;
  if (!root) return raised;
  // Gathered first: a script may take windows away while the events run.
  std::vector<RefPtr<MWindowElement>> windows;
  Collect(root, &windows);
  for (const RefPtr<MWindowElement>& window : windows) {
    // Windows with no control or no definition have no scripts to raise and are skipped.
    auto* control = QueryBorrowed<MControl>(window.Get(), kIID_MControl);
    MWindowDefinition* definition = control ? control->GetDefinition() : nullptr;
    if (!definition) continue;
    Guid classId{};
    definition->GetTypeClass(&classId);
    const int32_t count = definition->GetScriptCount();
    for (int32_t i = 0; i < count; ++i) {
      TString text, name;
      // A script that cannot be read is skipped; the other scripts are still tried.
      if (definition->GetScript(i, &text, &name) < 0) continue;
      const markup::EventRow* row = markup::FindFiredEvent(classId, name.c_str());
      if (!row || row->trigger == markup::EventTrigger::kDestroy) continue;
      if (skip && skip(text)) continue;
      Raise(window.Get(), *row);
      // Recorded only after raising, so the list follows the order of the events.
      raised.push_back(NameOf(window.Get()) + "." + Utf8(name).c_str());
    }
  }
  return raised;
}

}  // namespace vk2::test
