#include "markup/resources/script_includes.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "markup/parse/identifiers.h"
#include "markup/report/error_sink.h"

namespace vk2::markup {

struct ScriptIncludeScope::State {
  // Expanded scripts by name, then by element: a script reached again is not expanded again.
  std::unordered_map<std::u16string, std::vector<std::pair<Element, TString>>> expanded;
  size_t chars = 0;
  bool spent = false;
};

namespace {

// Include chains longer than this are refused, so a long chain cannot exhaust the stack.
constexpr size_t kMaxIncludeDepth = 64;

thread_local ScriptIncludeScope::State* tState = nullptr;

using State = ScriptIncludeScope::State;

const TString* Expanded(const State& state, const std::u16string& name, const Element& script) {
  auto bucket = state.expanded.find(name);
  if (bucket == state.expanded.end()) return nullptr;
  for (const auto& [element, text] : bucket->second) {
    if (element.SameAs(script)) return &text;
  }
  return nullptr;
}

// Counts `text` against the read's characters; false once they are spent (reported once).
bool Spend(State* state, const Element& script, size_t chars) {
  if (state->spent) return false;
  state->chars += chars;
  if (state->chars <= kMaxIncludedScriptChars) return true;
  state->spent = true;
  ReportMmlError(&script, TString::Format(u"Scripts come with their includes to more than %d "
                                          u"characters; those still needing includes are left "
                                          u"out.",
                                          static_cast<int32_t>(kMaxIncludedScriptChars)));
  return false;
}

TString Expand(const Element& script, std::vector<Element>* expanding, State* state) {
  const std::u16string name(script.Attribute(u"name").view());
  if (const TString* done = Expanded(*state, name, script)) return *done;
  for (const Element& open : *expanding) {
    if (open.SameAs(script)) {
      ReportMmlError(&script,
                     TString::Format(u"Script \"%s\" includes itself.", script.Attribute(u"name")));
      return TString();
    }
  }
  if (expanding->size() >= kMaxIncludeDepth) {
    ReportMmlError(&script, TString(u"Script includes are nested too deeply."));
    return TString();
  }
  TString text = script.Text();
  std::vector<Element> includes = script.Children(u"include");
  if (!includes.empty() && state->spent) return TString();
  expanding->push_back(script);
  // From the last to the first, so earlier positions stay valid while text is inserted.
  for (auto it = includes.rbegin(); it != includes.rend(); ++it) {
    TString source = ValidIdentifierOrEmpty(it->Attribute(u"source"));
    if (source.IsEmpty()) continue;
    Element named = FindNamedElement(script, u"script", u"name", source.view());
    if (!named) continue;
    TString inserted = Expand(named, expanding, state);
    if (state->spent || !Spend(state, script, inserted.Length())) {
      text = TString();
      break;
    }
    int32_t at = it->TextPosition();
    int32_t length = static_cast<int32_t>(text.Length());
    if (at == 0) {
      text = inserted.Concat(text);
    } else if (at > 0 && at < length) {
      text = text.Mid(0, at).Concat(inserted).Concat(text.Mid(at));
    } else {
      text += inserted;
    }
  }
  expanding->pop_back();
  state->expanded[name].emplace_back(script, text);
  return text;
}

}  // namespace

ScriptIncludeScope::ScriptIncludeScope() {
  if (!tState) {
    state_ = std::make_unique<State>();
    tState = state_.get();
  }
}

ScriptIncludeScope::~ScriptIncludeScope() {
  if (state_) tState = nullptr;
}

TString ParseIncludeOrScript(const Element& script) {
  ScriptIncludeScope read;
  std::vector<Element> expanding;
  return Expand(script, &expanding, tState);
}

}  // namespace vk2::markup
