/*
 * Collects markup error reports per thread. An ErrorSinkScope, when its thread has no sink yet,
 * points a thread-local Sink at its own text and hash set. ReportMmlError formats each report that
 * has an element with its tag and lines and appends it there, dropping repeats.
 * ReportInvalidAttribute builds its message and goes through ReportMmlError. Only the installing
 * scope clears the sink, so nested scopes leave the outer one in place.
 */
#include "markup/report/error_sink.h"

#include <functional>
#include <string_view>

#include "markup/services/markup_services.h"

namespace vk2::markup {
namespace {

struct Sink {
  TString* text;
  std::unordered_set<size_t>* reported;
};

// Both pointers are set and cleared together, so a non-null `text` implies `reported` is usable.
thread_local Sink tSink{nullptr, nullptr};

// Appends `entry` unless the sink holds the same words already.
void Append(const TString& entry) {
  // The key is the hash of the whole formatted entry, tag and line numbers included, so the same
  // message on another line is kept.
  if (!tSink.reported->insert(std::hash<std::u16string_view>()(entry.view())).second) return;
  *tSink.text += entry;
}

}  // namespace

ErrorSinkScope::ErrorSinkScope() {
  if (!tSink.text) {
    tSink = {&text_, &reported_};
    installed_ = true;
  }
}

ErrorSinkScope::~ErrorSinkScope() {
  if (installed_) tSink = {nullptr, nullptr};
}

const TString& ErrorSinkScope::Text() const {
  // A nested scope that did not install reads the outer scope's text; with no sink at all, it
  // reads its own empty text.
  return installed_ || !tSink.text ? text_ : *tSink.text;
}

TString* CurrentErrorSink() {
  return tSink.text;
}

void ReportMmlError(const Element* element, const TString& message) {
  if (!element || !*element) {
    WriteConsole(kConsoleError, message);
    return;
  }
  if (!tSink.text) return;
  int32_t first = element->FirstLine();
  int32_t last = element->LastLine();
  if (first < last) {
    Append(TString::Format(u"\tError in tag <%s> on lines (%d-%d):\n\t%s\n", element->Tag(), first,
                           last, message));
  } else {
    Append(TString::Format(u"\tError in tag <%s> on line (%d):\n\t%s\n", element->Tag(), first,
                           message));
  }
}

void ReportInvalidAttribute(const Element& element, const char16_t* attribute, const TString& value,
                            const TString& fallback) {
  // A line of 0 or less means the document gave no line for the attribute, and the short message
  // is used.
  int32_t line = attribute ? element.AttributeLine(attribute) : 0;
  if (attribute && line > 0) {
    ReportMmlError(&element, TString::Format(u"Attribute \"%s\" on line %d\n...\n%s=\"%s\"\n...\n"
                                             u"Invalid value \"%s\". Using default value \"%s\" "
                                             u"instead.",
                                             TString(attribute), line, TString(attribute), value,
                                             value, fallback));
  } else {
    ReportMmlError(&element,
                   TString::Format(u"Invalid value \"%s\". Using default value \"%s\" instead.",
                                   value, fallback));
  }
}

}  // namespace vk2::markup
