/*
 * Parses language XML into Language records and folds them into a LanguageData. Each language's
 * top LanguageDomain holds texts, fonts and nested domains, all keyed by lower-cased ASCII keys.
 * ParseLanguageText accepts either one language element or a languages element wrapping several,
 * and ReadDomain fills each domain tree recursively. LanguageData::Merge overlays a loaded
 * language onto an existing one of the same name, ignoring case, so later loads win key by key.
 */
#include "oru/services/language/language_data.h"

#include <pugixml.hpp>

#include "oru/core/number_text.h"
#include "oru/core/text_util.h"

namespace vk2::oru {
namespace {

// Bounds ReadDomain's recursion so a deeply nested document fails with an error rather than
// recursing without limit; the top domain is depth 0.
constexpr int kMaxTextDepth = 64;

bool ReadDomain(const pugi::xml_node& node, LanguageDomain* domain, int depth, std::string* error) {
  if (depth > kMaxTextDepth) {
    *error = "domains nested too deeply";
    return false;
  }
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    std::string_view tag = child.name();
    if (tag == "text") {
      std::string key = child.attribute("key").value();
      // Keys are case-folded so lookups ignore ASCII case; a later duplicate key in the same
      // domain replaces the earlier text.
      if (!key.empty()) domain->texts[LowerAscii(key)] = child.text().get();
    } else if (tag == "font") {
      std::string key = child.attribute("key").value();
      if (key.empty()) continue;
      FontEntry font;
      font.face = child.attribute("face").value();
      ParseInt32Text(child.attribute("size").value(), &font.size);
      domain->fonts[LowerAscii(key)] = font;
    } else if (tag == "domain") {
      std::string name = child.attribute("name").value();
      if (name.empty()) continue;
      // Domain() returns an existing child for a repeated name, so two domain elements whose names
      // differ only in case are read into one domain.
      if (!ReadDomain(child, &domain->Domain(name), depth + 1, error)) return false;
    }
  }
  return true;
}

bool ReadLanguage(const pugi::xml_node& node, std::vector<Language>* out, std::string* error) {
  std::string name = node.attribute("name").value();
  if (name.empty()) {
    *error = "a language without a name";
    return false;
  }
  Language language;
  language.name = name;
  // The language element itself is read as the top domain, so text and font elements directly
  // under it land in language.top.
  if (!ReadDomain(node, &language.top, 0, error)) return false;
  out->push_back(std::move(language));
  return true;
}

}  // namespace

LanguageDomain* LanguageDomain::FindDomain(std::string_view domainName) const {
  // Only looks; a missing domain gives nullptr and nothing is created.
  auto it = domains.find(LowerAscii(domainName));
  return it == domains.end() ? nullptr : it->second.get();
}

LanguageDomain& LanguageDomain::Domain(std::string_view domainName) {
  // operator[] inserts an empty slot on a miss, which is filled below; the map key is lower-case
  // while name keeps the first spelling given.
  auto& slot = domains[LowerAscii(domainName)];
  if (!slot) {
    slot = std::make_unique<LanguageDomain>();
    slot->name.assign(domainName);
  }
  return *slot;
}

// Other's entries overwrite this domain's entries for the same keys; child domains are matched by
// their folded name and merged recursively.
void LanguageDomain::Merge(const LanguageDomain& other) {
  for (const auto& [k, v] : other.texts)
    texts[k] = v;
  for (const auto& [k, v] : other.fonts)
    fonts[k] = v;
  for (const auto& [k, d] : other.domains)
    Domain(d->name).Merge(*d);
}

bool ParseLanguageText(std::string_view text, std::vector<Language>* languages,
                       std::string* error) {
  pugi::xml_document doc;
  pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
  if (!result) {
    *error = std::string("not well-formed XML: ") + result.description();
    return false;
  }
  pugi::xml_node top = doc.document_element();
  // Languages collect here and are appended only after the whole document is read, so a failure
  // leaves *languages unchanged.
  std::vector<Language> read;
  if (std::string_view(top.name()) == "language") {
    if (!ReadLanguage(top, &read, error)) return false;
  } else if (std::string_view(top.name()) == "languages") {
    // Child elements with any other name are skipped silently.
    for (pugi::xml_node l : top.children("language")) {
      if (!ReadLanguage(l, &read, error)) return false;
    }
  } else {
    *error = "the document is not a language file";
    return false;
  }
  for (Language& l : read)
    languages->push_back(std::move(l));
  return true;
}

Language* LanguageData::Find(std::string_view name) {
  for (Language& l : languages_) {
    // Linear, case-insensitive search; the first match wins.
    if (EqualsNoCase(l.name, name)) return &l;
  }
  return nullptr;
}

void LanguageData::Merge(std::vector<Language> languages) {
  for (Language& l : languages) {
    // Two same-named languages in one batch also combine: the first is appended and the second
    // merges into it.
    if (Language* existing = Find(l.name)) {
      existing->top.Merge(l.top);
    } else {
      languages_.push_back(std::move(l));
    }
  }
}

}  // namespace vk2::oru
