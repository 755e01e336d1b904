#include "oru/services/xml/nul_reference.h"

#include <cstdint>

namespace vk2::oru {
namespace {

// Just past the first `close` at or after `from`; npos when there is none.
size_t PastNext(std::string_view text, size_t from, std::string_view close) {
  const size_t end = text.find(close, from);
  return end == std::string_view::npos ? std::string_view::npos : end + close.size();
}

// Where a declaration such as a document type ends, read as the parser reads it: nesting counts
// "<!" openings and their '>', not brackets, so "<!DOCTYPE a [<!ENTITY e 'x'>d>" ends at "d>".
// Quoted strings, comments, processing instructions and "<![ ... ]]>" sections inside it are
// skipped whole. Where the parser would give up, scanning goes on from there: a reference found
// in what follows then refuses a document the parser would have refused anyway.
size_t SkipDeclaration(std::string_view text, size_t at) {
  size_t depth = 0;
  size_t i = at + 2;
  while (i < text.size()) {
    const std::string_view rest = text.substr(i);
    size_t next = std::string_view::npos;
    if (rest.starts_with("<![")) {
      // A conditional section, nested in its own "<![" and "]]>".
      size_t inner = 0;
      for (size_t j = i + 3; j < text.size(); ++j) {
        if (text.substr(j, 3) == "<![") {
          ++inner;
          j += 2;
        } else if (text.substr(j, 3) == "]]>") {
          if (inner == 0) {
            next = j + 3;
            break;
          }
          --inner;
          j += 2;
        }
      }
    } else if (rest.starts_with("<!--")) {
      next = PastNext(text, i + 4, "-->");
    } else if (rest.starts_with("<!") && !rest.starts_with("<!-")) {
      ++depth;
      next = i + 2;
    } else if (rest.starts_with("<?")) {
      next = PastNext(text, i + 2, "?>");
    } else if (rest[0] == '"' || rest[0] == '\'') {
      next = PastNext(text, i + 1, rest.substr(0, 1));
    } else if (rest[0] == '<') {
      return i;  // the parser refuses the declaration here
    } else if (rest[0] == '>') {
      if (depth == 0) return i + 1;
      --depth;
      next = i + 1;
    } else {
      next = i + 1;
    }
    if (next == std::string_view::npos) return i;  // unterminated: refused by the parser
    i = next;
  }
  return text.size();
}

// Where a markup section that the parser leaves undecoded ends, or npos when `at` starts none.
size_t SkipUndecoded(std::string_view text, size_t at) {
  auto skipTo = [&](std::string_view open, std::string_view close) -> size_t {
    if (text.substr(at, open.size()) != open) return std::string_view::npos;
    const size_t end = PastNext(text, at + open.size(), close);
    return end == std::string_view::npos ? text.size() : end;
  };
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"<!--", "-->"},
                             {"<![CDATA[", "]]>"},
                             {"<?", "?>"}}) {
    size_t end = skipTo(open, close);
    if (end != std::string_view::npos) return end;
  }
  if (text.substr(at, 2) != "<!") return std::string_view::npos;
  return SkipDeclaration(text, at);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// True when the reference starting at `at` ("&#...;") is complete and decodes to zero.
bool IsNulReference(std::string_view text, size_t at) {
  size_t i = at + 2;
  const bool hex = i < text.size() && text[i] == 'x';
  if (hex) ++i;
  uint32_t value = 0;
  size_t digits = 0;
  for (; i < text.size(); ++i, ++digits) {
    const int digit =
        hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) break;
    value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
  }
  return digits > 0 && i < text.size() && text[i] == ';' && value == 0;
}

}  // namespace

namespace {

// Where the tag starting at `at` ends (its '>', or the end of the text); a nul reference inside
// one of its quoted values is reported through `nul`.
size_t SkipTag(std::string_view text, size_t at, size_t* nul) {
  char quote = 0;
  size_t i = at + 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
      if (c == '&' && *nul == std::string_view::npos && IsNulReference(text, i)) *nul = i;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      break;
    }
  }
  return i;
}

}  // namespace

size_t FindNulCharacterReference(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<') {
      const size_t end = SkipUndecoded(text, i);
      if (end != std::string_view::npos) {
        i = end - 1;
        continue;
      }
      // A tag: its quoted values are decoded, and what looks like markup inside them is not.
      size_t nul = std::string_view::npos;
      i = SkipTag(text, i, &nul);
      if (nul != std::string_view::npos) return nul;
      continue;
    }
    if (text[i] == '&' && IsNulReference(text, i)) return i;
  }
  return std::string_view::npos;
}

}  // namespace vk2::oru
