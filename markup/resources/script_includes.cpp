#include "markup/resources/script_includes.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "markup/parse/identifiers.h"
#include "markup/report/error_sink.h"

namespace vk2::markup {

struct ScriptIncludeScope::State {
  // Work a read may do up to `limit`; past it the read says `message` (with the limit for its %d)
  // once, on the element where it happened.
  class Allowance {
   public:
    Allowance(size_t limit, const char16_t* message) : limit_(limit), message_(message) {}
    bool Spend(size_t amount, const Element& at) {
      if (spent_) return false;
      used_ += amount;
      if (used_ <= limit_) return true;
      spent_ = true;
      ReportMmlError(&at, TString::Format(message_, static_cast<int32_t>(limit_)));
      return false;
    }
    bool Spent() const { return spent_; }

   private:
    size_t limit_;
    const char16_t* message_;
    size_t used_ = 0;
    bool spent_ = false;
  };

  // Expanded scripts by name, then by element: a script reached again is not expanded again.
  std::unordered_map<std::u16string, std::vector<std::pair<Element, TString>>> expanded;
  Allowance chars{kMaxIncludedScriptChars,
                  u"Scripts come with their includes to more than %d characters; those still "
                  u"needing includes are left out."};
  // The document's `script` elements by name (AsciiKey), in document order, made on the first
  // include: a name no script carries, or only one, is answered from here instead of a search
  // of the whole document; one that several carry, from where they stand.
  struct Named {
    std::vector<Element> scripts;
    // Each script's ancestors from the top element down to itself, made when first needed.
    std::vector<std::vector<Element>> lines;
  };
  Element indexed;  // the top element the index was made for
  std::unordered_map<std::u16string, Named> scripts;
  // Elements compared while placing scripts that share a name.
  Allowance comparisons{kMaxScriptNameComparisons,
                        u"Scripts that share a name are included too often (more than %d "
                        u"comparisons); those includes are left out."};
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

// The element's ancestors from the top element down to the element itself.
std::vector<Element> LineOf(const Element& element) {
  std::vector<Element> line;
  for (Element at = element; at; at = at.Parent())
    line.push_back(at);
  return {line.rbegin(), line.rend()};
}

// Names compare folding ASCII case only, so a name beyond ASCII never equals a source (an
// identifier, all ASCII) and is left out of the index.
void MakeIndex(State* state, const Element& top) {
  state->indexed = top;
  state->scripts.clear();
  std::u16string key;
  top.WalkDescendants([&](const Element& child, size_t) {
    if (child.Tag() == u"script" && child.HasAttribute(u"name") &&
        AsciiKey(child.Attribute(u"name").view(), &key))
      state->scripts[key].scripts.push_back(child);
    return Element::Walk::kDescend;
  });
}

// Which of the scripts sharing a name a search from `from` (whose ancestors are `line`) meets
// first: FindNamedElement asks `from`, then each ancestor, for its first such descendant, so
// the one below the nearest ancestor wins, and among those the first in document order. False
// once the read's comparisons are spent.
bool Nearest(State* state, State::Named* named, const std::vector<Element>& line,
             const Element& from, Element* found) {
  named->lines.resize(named->scripts.size());
  size_t best = line.size() + 1;
  for (size_t i = 0; i < named->scripts.size(); ++i) {
    std::vector<Element>& theirs = named->lines[i];
    if (theirs.empty()) theirs = LineOf(named->scripts[i]);
    size_t shared = 0;
    while (shared < line.size() && shared < theirs.size() && line[shared].SameAs(theirs[shared]))
      ++shared;
    if (!state->comparisons.Spend(shared + 1, from)) return false;
    // The nearest of `from`'s ancestors (0 being `from` itself) that holds this script below it.
    const size_t level = line.size() - std::min(shared, theirs.size() - 1);
    if (level < best) {
      best = level;
      *found = named->scripts[i];
    }
  }
  return true;
}

// The script `source` (an identifier) names as seen from `script`, as FindNamedElement would
// find it, or none.
Element FindScript(State* state, const Element& script, const TString& source) {
  std::u16string key;
  if (!AsciiKey(source.view(), &key)) return Element();
  const std::vector<Element> line = LineOf(script);
  if (!state->indexed.SameAs(line.front())) MakeIndex(state, line.front());
  auto named = state->scripts.find(key);
  if (named == state->scripts.end()) return Element();
  // The search from any element of the document ends at the only script of that name.
  if (named->second.scripts.size() == 1) return named->second.scripts.front();
  Element found;
  if (state->comparisons.Spent() || !Nearest(state, &named->second, line, script, &found))
    return Element();
  return found;
}

// `text` with each inserted text at its include's position, in one pass. The positions come in
// document order; a position past the end of the text puts the text at the end.
TString JoinAtPositions(const TString& text,
                        const std::vector<std::pair<Element, int32_t>>& includes,
                        const std::vector<TString>& inserted) {
  size_t total = text.Length();
  for (const TString& piece : inserted)
    total += piece.Length();
  if (total == text.Length()) return text;
  if (total > UINT32_MAX) return TString();
  const std::u16string_view whole = text.view();
  std::u16string joined;
  joined.reserve(total);
  size_t written = 0;
  for (size_t i = 0; i < includes.size(); ++i) {
    if (inserted[i].IsEmpty()) continue;
    const size_t at = std::clamp<size_t>(static_cast<size_t>(std::max(includes[i].second, 0)),
                                         written, whole.size());
    joined.append(whole.substr(written, at - written));
    joined.append(inserted[i].view());
    written = at;
  }
  joined.append(whole.substr(written));
  return TString(std::u16string_view(joined));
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
  const std::vector<std::pair<Element, int32_t>> includes =
      script.ChildrenAtTextPositions(u"include");
  if (!includes.empty() && state->chars.Spent()) return TString();
  // The script's own text is written out again around what its includes bring: it counts.
  bool left = !includes.empty() && !state->chars.Spend(text.Length(), script);
  std::vector<TString> inserted(includes.size());
  expanding->push_back(script);
  // What each source names, looked up once however often this script includes it.
  std::unordered_map<std::u16string, Element> found;
  // From the last to the first.
  for (size_t i = includes.size(); i-- > 0 && !left;) {
    TString source = ValidIdentifierOrEmpty(includes[i].first.Attribute(u"source"));
    if (source.IsEmpty()) continue;
    std::u16string key;
    AsciiKey(source.view(), &key);  // an identifier: all ASCII
    auto known = found.find(key);
    if (known == found.end())
      known = found.emplace(std::move(key), FindScript(state, script, source)).first;
    const Element named = known->second;
    if (!named) continue;
    inserted[i] = Expand(named, expanding, state);
    left = !state->chars.Spend(inserted[i].Length(), script);
  }
  if (left) {
    text = TString();
  } else if (!includes.empty()) {
    text = JoinAtPositions(text, includes, inserted);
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
