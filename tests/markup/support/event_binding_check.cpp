/*
 * Walks every window under an interface element, nested windows included. Each window's type
 * (Generic when the attribute is absent) is resolved to a class through the definition. Every
 * script whose name is an event name is then checked against the engine's event table for that
 * class. Each fault becomes a line of text with the window's first line, name and type. A type
 * that cannot be resolved is reported once and its scripts are skipped, but its child windows are
 * still walked.
 */
#include "tests/markup/support/event_binding_check.h"

#include "interfaces/ids.h"
#include "markup/window/event_table.h"

namespace vk2::test {
namespace {

std::string Text(const TString& text) {
  return Utf8(text).c_str();
}

// Scripts a module's window type runs by name rather than as the markup engine's events: a
// display's page is told when the pages shown change.
bool RunByItsWindowType(const Guid& classId, const TString& name) {
  // This is the only class and name pair exempted.
  return classId == kBorderElementClass && name == u"OnPageShown";
}

void CollectWindow(MInterfaceDefinition* definition, const markup::Element& window,
                   std::vector<std::string>* faults) {
  const TString type = window.Attribute(u"type", u"Generic");
  const std::string where = "line " + std::to_string(window.FirstLine()) + ": window " +
                            Text(window.Attribute(u"name")) + " (" + Text(type) + ")";
  Guid classId{};
  // A negative result means the definition and its parents know no such window type.
  if (definition->GetWindowTypeClass(type.c_str(), &classId) < 0) {
    faults->push_back(where + ": the type is not known");
  } else {
    for (const markup::Element& script : window.Children(u"script")) {
      const TString name = script.Attribute(u"name");
      if (IsEventName(name) && !markup::FindFiredEvent(classId, name.c_str()) &&
          !RunByItsWindowType(classId, name))
        faults->push_back(where + ": " + Text(name) + " is never fired");
    }
  }
  // Child windows are walked whether or not this window had a fault.
  for (const markup::Element& child : window.Children(u"window"))
    CollectWindow(definition, child, faults);
}

}  // namespace

bool IsEventName(const TString& name) {
  // Needs more than two characters, with an upper-case letter after "On": "OnClick" passes, while
  // "On" and "Onset" do not.
  return name.Length() > 2 && name[0] == u'O' && name[1] == u'n' && name[2] >= u'A' &&
         name[2] <= u'Z';
}

std::vector<std::string> UnfiredEventScripts(MInterfaceDefinition* definition,
                                             const markup::Element& interfaceElement) {
  std::vector<std::string> faults;
  // A null definition gives one fault line rather than an empty list, so a caller that expects no
  // faults still fails.
  if (!definition) return {"no definition for the interface"};
  for (const markup::Element& window : interfaceElement.Children(u"window"))
    CollectWindow(definition, window, &faults);
  return faults;
}

}  // namespace vk2::test
