#include "core/formats/xpl_scanner.h"

#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/formats/xml_safe_text.h"
#include "foundation/text/utf.h"

namespace vk2 {
namespace {

constexpr size_t kNone = std::string_view::npos;

// The blanks of XML, the only ones the document's reader skips.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
// Names in ASCII only: a name the scanner does not take goes to the document.
bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}
bool AllBlank(std::string_view text) {
  for (char c : text) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the reference starting at the '&' at `at`; the index just past it, or kNone for a
// reference the scanner leaves to the document (unknown, unterminated, nul, a surrogate or
// beyond Unicode: the document has rules of its own for those).
size_t DecodeReference(std::string_view text, size_t at, std::string* out) {
  const std::string_view rest = text.substr(at + 1);
  static constexpr std::pair<std::string_view, char> kNamed[] = {
      {"lt;", '<'}, {"gt;", '>'}, {"amp;", '&'}, {"apos;", '\''}, {"quot;", '"'}};
  for (const auto& [name, c] : kNamed) {
    if (rest.starts_with(name)) {
      out->push_back(c);
      return at + 1 + name.size();
    }
  }
  if (!rest.starts_with('#')) return kNone;
  size_t i = 1;
  const bool hex = i < rest.size() && rest[i] == 'x';
  if (hex) ++i;
  uint32_t value = 0;
  size_t digits = 0;
  for (; i < rest.size(); ++i) {
    const int digit = DigitValue(rest[i], hex);
    if (digit < 0) break;
    if (++digits > 7) return kNone;
    value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
  }
  if (digits == 0 || i >= rest.size() || rest[i] != ';') return kNone;
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kNone;
  AppendUtf8(value, out);
  return at + 1 + i + 1;
}

// Appends `text` as the document reads it: references decoded and line ends as line feeds; in
// an attribute value every blank becomes a space (a CR LF pair one space). False on a reference
// left to the document.
bool DecodeText(std::string_view text, bool attribute, std::string* out) {
  size_t i = 0;
  while (i < text.size()) {
    size_t run = i;
    while (run < text.size() && text[run] != '&' && text[run] != '\r' &&
           !(attribute && (text[run] == '\t' || text[run] == '\n'))) {
      ++run;
    }
    out->append(text.data() + i, run - i);
    i = run;
    if (i == text.size()) break;
    const char c = text[i];
    if (c == '&') {
      i = DecodeReference(text, i, out);
      if (i == kNone) return false;
    } else if (c == '\r') {
      out->push_back(attribute ? ' ' : '\n');
      ++i;
      if (i < text.size() && text[i] == '\n') ++i;
    } else {
      out->push_back(' ');
      ++i;
    }
  }
  return true;
}

// CDATA: line ends only.
void DecodeCData(std::string_view text, std::string* out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out->push_back(text[i]);
      continue;
    }
    out->push_back('\n');
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
}

enum class Role : uint8_t { kOther, kList, kEntry, kField };
enum Field : uint8_t { kUrl, kTitle, kAuthor, kDurationType, kDuration, kScan, kToken, kNoField };

Field FieldNamed(std::string_view name) {
  static constexpr std::pair<std::string_view, Field> kFields[] = {
      {"URL", kUrl},           {"Title", kTitle},
      {"Author", kAuthor},     {"Duration_Type", kDurationType},
      {"Duration", kDuration}, {"ScanCompletedness", kScan},
      {"Token", kToken}};
  for (const auto& [text, field] : kFields) {
    if (name == text) return field;
  }
  return kNoField;
}

struct Frame {
  std::string_view name;
  Role role;
  Field field;
};

// The attributes a member's element may carry.
struct FieldAttributes {
  std::optional<std::string> name;
  std::optional<std::string> encoding;
};

class Scanner {
 public:
  Scanner(std::string_view text, XplOutline* outline, const std::function<bool(XplEntry&)>& onEntry)
      : t_(text), outline_(outline), onEntry_(onEntry) {}

  bool Run() {
    if (t_.size() > kMaxXplTextBytes) return false;
    // UTF-16 is converted by the document first; a nul byte ends its text early.
    if (t_.size() >= 2 &&
        ((t_[0] == '\xFF' && t_[1] == '\xFE') || (t_[0] == '\xFE' && t_[1] == '\xFF'))) {
      return false;
    }
    if (!t_.empty() && std::memchr(t_.data(), 0, t_.size())) return false;
    if (t_.starts_with("\xEF\xBB\xBF")) i_ = 3;
    while (i_ < t_.size()) {
      const char c = t_[i_];
      if (c == '<') {
        if (!Markup()) return false;
      } else if (stack_.empty()) {
        // Only blanks lie between the top-level nodes.
        if (!IsBlank(c)) return false;
        ++i_;
      } else {
        const size_t end = t_.find('<', i_);
        if (end == kNone || !Text(t_.substr(i_, end - i_))) return false;
        i_ = end;
      }
    }
    return stack_.empty() && rootSeen_;
  }

 private:
  bool Markup() {
    const std::string_view rest = t_.substr(i_);
    if (rest.starts_with("<!--")) {
      const size_t end = t_.find("-->", i_ + 4);
      if (end == kNone) return false;
      i_ = end + 3;
      return true;
    }
    if (rest.starts_with("<![CDATA[")) {
      const size_t end = t_.find("]]>", i_ + 9);
      if (stack_.empty() || end == kNone) return false;
      if (stack_.back().role == Role::kField) DecodeCData(t_.substr(i_ + 9, end - i_ - 9), &text_);
      i_ = end + 3;
      return true;
    }
    if (rest.starts_with("<!")) return false;
    if (rest.starts_with("<?")) return Instruction();
    if (rest.starts_with("</")) return EndTag();
    return StartTag();
  }

  // The name starting at `at`, or empty.
  std::string_view NameAt(size_t at) const {
    if (at >= t_.size() || !IsNameStart(t_[at])) return {};
    size_t end = at;
    while (end < t_.size() && IsNameChar(t_[end]))
      ++end;
    return t_.substr(at, end - at);
  }

  bool Instruction() {
    const std::string_view target = NameAt(i_ + 2);
    const size_t after = i_ + 2 + target.size();
    if (target.empty() || after >= t_.size()) return false;
    const bool declaration = target.size() == 3 && (target[0] | 0x20) == 'x' &&
                             (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
    if (declaration) {
      // Only the usual one: first, at the top, with attributes.
      if (!stack_.empty() || rootSeen_ || declarationSeen_ || !IsBlank(t_[after])) return false;
      declarationSeen_ = true;
      const size_t close = t_.find("?>", after);
      if (close == kNone) return false;
      const size_t end = Attributes(after, close, nullptr);
      if (end != close) return false;
      i_ = close + 2;
      return true;
    }
    size_t value = after;
    if (t_[after] == '?') {
      if (after + 1 >= t_.size() || t_[after + 1] != '>') return false;
    } else {
      if (!IsBlank(t_[after])) return false;
      while (value < t_.size() && IsBlank(t_[value]))
        ++value;
    }
    const size_t close = t_.find("?>", value);
    if (close == kNone) return false;
    if (stack_.empty() && target == "xpl" && !outline_->instruction) {
      const std::string_view text = t_.substr(value, close - value);
      // The document's own reading of an empty value or one with trailing blanks is its own.
      if (text.empty() || IsBlank(text.back())) return false;
      outline_->instruction = Utf16(text);
    }
    i_ = close + 2;
    return true;
  }

  // Reads the attributes from `at` up to the end of the tag or `limit`: the index of the
  // character that ends them ('>' or '/' of a tag, or `limit`), or kNone. Keeps the first
  // "Name" and the first "Encoding" in `kept` when it is given.
  size_t Attributes(size_t at, size_t limit, FieldAttributes* kept) {
    bool separated = true;
    while (true) {
      const size_t start = at;
      while (at < limit && IsBlank(t_[at]))
        ++at;
      if (at > start) separated = true;
      if (at >= limit) return at;
      const char c = t_[at];
      if (c == '>' || c == '/') return at;
      const std::string_view attribute = NameAt(at);
      if (!separated || attribute.empty()) return kNone;
      at += attribute.size();
      while (at < limit && IsBlank(t_[at]))
        ++at;
      if (at >= limit || t_[at] != '=') return kNone;
      ++at;
      while (at < limit && IsBlank(t_[at]))
        ++at;
      if (at >= limit || (t_[at] != '"' && t_[at] != '\'')) return kNone;
      const size_t close = t_.find(t_[at], at + 1);
      if (close == kNone || close >= limit) return kNone;
      const std::string_view value = t_.substr(at + 1, close - at - 1);
      if (value.find('<') != kNone) return kNone;
      std::optional<std::string>* slot = nullptr;
      if (kept && attribute == "Name") slot = &kept->name;
      if (kept && attribute == kXmlEncodingAttribute) slot = &kept->encoding;
      std::string* out = slot && !slot->has_value() ? &slot->emplace() : &scratch_;
      scratch_.clear();
      if (!DecodeText(value, true, out)) return kNone;
      at = close + 1;
      separated = false;
    }
  }

  bool StartTag() {
    const std::string_view name = NameAt(i_ + 1);
    const size_t after = i_ + 1 + name.size();
    if (name.empty() || after >= t_.size()) return false;
    if (!IsBlank(t_[after]) && t_[after] != '>' && t_[after] != '/') return false;
    Frame frame{name, Role::kOther, kNoField};
    if (stack_.empty()) {
      if (rootSeen_) return false;
      rootSeen_ = true;
      if (name == "xpl") {
        frame.role = Role::kList;
        outline_->hasList = true;
      }
    } else if (stack_.back().role == Role::kList && name == "Entry") {
      frame.role = Role::kEntry;
    } else if (stack_.back().role == Role::kEntry) {
      frame.field = FieldNamed(name);
      if (frame.field != kNoField && (frame.field == kToken || !taken_[frame.field])) {
        frame.role = Role::kField;
      }
    }
    attributes_ = FieldAttributes();
    const size_t end =
        Attributes(after, t_.size(), frame.role == Role::kField ? &attributes_ : nullptr);
    if (end == kNone || end >= t_.size()) return false;
    bool closed = false;
    if (t_[end] == '/') {
      if (end + 1 >= t_.size() || t_[end + 1] != '>') return false;
      closed = true;
      i_ = end + 2;
    } else {
      i_ = end + 1;
    }
    Open(frame);
    return !closed || Close();
  }

  bool EndTag() {
    if (stack_.empty()) return false;
    const std::string_view name = stack_.back().name;
    size_t at = i_ + 2;
    if (t_.compare(at, name.size(), name) != 0) return false;
    at += name.size();
    while (at < t_.size() && IsBlank(t_[at]))
      ++at;
    if (at >= t_.size() || t_[at] != '>') return false;
    i_ = at + 1;
    return Close();
  }

  bool Text(std::string_view text) {
    // Text of blanks alone is layout: the document keeps no node for it.
    if (AllBlank(text)) return true;
    if (stack_.back().role == Role::kField) return DecodeText(text, false, &text_);
    scratch_.clear();
    return DecodeText(text, false, &scratch_);
  }

  void Open(const Frame& frame) {
    if (frame.role == Role::kEntry) {
      entry_ = XplEntry();
      for (bool& taken : taken_)
        taken = false;
    } else if (frame.role == Role::kField) {
      text_.clear();
      fieldAttributes_ = std::move(attributes_);
      if (frame.field != kToken) taken_[frame.field] = true;
    }
    stack_.push_back(frame);
  }

  bool Close() {
    const Frame frame = stack_.back();
    stack_.pop_back();
    if (frame.role == Role::kEntry) return onEntry_(entry_);
    if (frame.role != Role::kField) return true;
    const std::optional<TString> encoding =
        fieldAttributes_.encoding ? std::optional(Utf16(*fieldAttributes_.encoding)) : std::nullopt;
    const TString* how = encoding ? &*encoding : nullptr;
    TString text = XmlTextAsWritten(Utf16(text_), how);
    switch (frame.field) {
      case kUrl:
        entry_.url = std::move(text);
        break;
      case kTitle:
        entry_.title = std::move(text);
        break;
      case kAuthor:
        entry_.author = std::move(text);
        break;
      case kDurationType:
        entry_.durationType = std::move(text);
        break;
      case kDuration:
        entry_.duration = std::move(text);
        break;
      case kScan:
        entry_.scan = std::move(text);
        break;
      case kToken: {
        TString name = fieldAttributes_.name ? XmlTextAsWritten(Utf16(*fieldAttributes_.name), how)
                                             : TString();
        entry_.tokens.push_back(ItemToken{std::move(name), std::move(text)});
        break;
      }
      case kNoField:
        break;
    }
    return true;
  }

  const std::string_view t_;
  XplOutline* const outline_;
  const std::function<bool(XplEntry&)>& onEntry_;
  size_t i_ = 0;
  std::vector<Frame> stack_;
  bool rootSeen_ = false;
  bool declarationSeen_ = false;
  // The entry under way, which of its single members it has met, and the member's text.
  XplEntry entry_;
  bool taken_[kToken] = {};
  std::string text_;
  // The attributes of the tag just read, and of the member under way.
  FieldAttributes attributes_;
  FieldAttributes fieldAttributes_;
  std::string scratch_;
};

}  // namespace

bool ScanXplText(std::string_view text, XplOutline* outline,
                 const std::function<bool(XplEntry&)>& onEntry) {
  *outline = XplOutline();
  Scanner scanner(text, outline, onEntry);
  return scanner.Run();
}

}  // namespace vk2
