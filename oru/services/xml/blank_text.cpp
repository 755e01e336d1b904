#include "oru/services/xml/blank_text.h"

#include <cstring>
#include <sstream>
#include <vector>

namespace vk2::oru {
namespace {

std::string Save(const pugi::xml_document& doc, unsigned format) {
  std::ostringstream out;
  doc.save(out, "  ", format, pugi::encoding_utf8);
  return out.str();
}

bool IsBlank(const char* text) {
  return *text && text[std::strspn(text, " \t\n\r")] == '\0';
}

// Visits every text node made of blanks alone, in document order, without recursion (a
// document may nest deeper than the stack allows).
class BlankTextWalker : public pugi::xml_tree_walker {
 public:
  explicit BlankTextWalker(std::vector<pugi::xml_node>* found) : found_(found) {}
  bool for_each(pugi::xml_node& node) override {
    if (node.type() == pugi::node_pcdata && IsBlank(node.value())) found_->push_back(node);
    return true;
  }

 private:
  std::vector<pugi::xml_node>* found_;
};

std::vector<pugi::xml_node> BlankTexts(const pugi::xml_document& doc) {
  std::vector<pugi::xml_node> found;
  BlankTextWalker walker(&found);
  const_cast<pugi::xml_document&>(doc).traverse(walker);
  return found;
}

}  // namespace

std::string SaveKeepingBlankText(const pugi::xml_document& doc, unsigned format) {
  std::string plain = Save(doc, format);
  if (BlankTexts(doc).empty()) return plain;
  // A copy stands each blank text in as a numbered marker, which the written text then trades
  // for references. The marker appears nowhere in the plain text, and no end of it is also a
  // beginning ('v' comes first and only there), so every occurrence after the swap is one.
  std::string marker = "vk2blank";
  while (plain.find(marker) != std::string::npos)
    marker += 'x';
  pugi::xml_document copy;
  copy.reset(doc);
  std::vector<std::string> blanks;
  for (pugi::xml_node node : BlankTexts(copy)) {
    blanks.emplace_back(node.value());
    node.set_value((marker + std::to_string(blanks.size() - 1) + marker).c_str());
  }
  const std::string marked = Save(copy, format);
  std::string out;
  out.reserve(marked.size());
  size_t at = 0;
  for (size_t found; (found = marked.find(marker, at)) != std::string::npos;) {
    const size_t digits = found + marker.size();
    const size_t close = marked.find(marker, digits);
    if (close == std::string::npos) break;  // not one of ours; cannot happen, see above
    out.append(marked, at, found - at);
    const size_t index = std::stoul(marked.substr(digits, close - digits));
    for (unsigned char c : blanks[index])
      out += "&#" + std::to_string(c) + ";";
    at = close + marker.size();
  }
  out.append(marked, at, std::string::npos);
  return out;
}

}  // namespace vk2::oru
