/*
 * Reads a DUV document from a package stream, checks its `mml` version instruction, and makes one
 * interface definition per `interface` element under the first `mml` element. LoadFromPackage
 * opens the named member and passes it to LoadDocument, which parses under the loader's mutex and
 * keeps the document and package alongside the definitions. Count, GetByIndex and GetByName answer
 * only after a load succeeded, and a second load is refused until Clear empties the loader.
 */
#include "markup/definition/interface_loader_object.h"

#include <algorithm>
#include <new>

#include "interfaces/runtime/resource_file.h"
#include "markup/parse/scalar_parsers.h"
#include "markup/services/markup_services.h"

namespace vk2::markup {
namespace {

constexpr double kDuvVersion = 0.5;

// Quotes are not separators, so they stay on a word and are trimmed afterwards: `version="0.5"`
// splits at '=' into `version` and `"0.5"`, which becomes `0.5`; a word made only of quotes is
// dropped.
std::vector<std::u16string_view> InstructionWords(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  size_t at = 0;
  auto separator = [](char16_t c) { return IsMarkupBlank(c) || c == u'='; };
  while (at < text.size()) {
    while (at < text.size() && separator(text[at]))
      ++at;
    size_t end = at;
    while (end < text.size() && !separator(text[end]))
      ++end;
    std::u16string_view word = text.substr(at, end - at);
    while (!word.empty() && (word.front() == u'"' || word.front() == u'\''))
      word.remove_prefix(1);
    while (!word.empty() && (word.back() == u'"' || word.back() == u'\''))
      word.remove_suffix(1);
    if (!word.empty()) words.push_back(word);
    // `end` sits on a separator or the end of text, so the next pass skips separators from there.
    at = end;
  }
  return words;
}

template <class T>
void HandOut(T** inout, T* value) {
  if (value) value->AddRef();
  if (*inout) (*inout)->Release();
  *inout = value;
}

}  // namespace

bool IsDuvVersionInstruction(std::u16string_view text) {
  std::vector<std::u16string_view> words = InstructionWords(text);
  // Only the first two words count; anything after the version is ignored.
  if (words.size() < 2 || !TString(words[0]).Equals(u"version", false)) return false;
  double version = 0;
  // The parser returns how many characters it took, so `0.5x` fails because it is not consumed
  // whole; the number must then equal 0.5 exactly.
  return ParseMarkupNumber(words[1], &version) == static_cast<int32_t>(words[1].size()) &&
         version == kDuvVersion;
}

TString FormatServiceMessage(const TString& message, int32_t value, const TString& name) {
  TString out;
  std::u16string_view text = message.view();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'%' && i + 1 < text.size() && (text[i + 1] == u'd' || text[i + 1] == u's')) {
      if (text[i + 1] == u'd')
        out.AppendPrintf(u"%d", value);
      else
        out += name;
      // Skips the format letter that was just replaced.
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

RefPtr<InterfaceLoader> InterfaceLoader::Make() {
  return RefPtr<InterfaceLoader>(new (std::nothrow) InterfaceLoader());
}

int32_t InterfaceLoader::LoadDocument(const DocumentSource* source, MResourceFile* package,
                                      const LoadContext* context, TString* error,
                                      MInterfaceDefinition* parent) {
  std::lock_guard lock(mutex_);
  // A loader that already holds a document refuses another until Clear resets `loaded_`.
  if (!source || !source->stream || !package || !context || context->language.IsEmpty() || loaded_)
    return kErrMissingArg;
  RefPtr<MXmlDocument> document = MakeXmlDocument();
  if (!document) return kErrNoService;
  if (int32_t r = document->Load(source->stream->Data(), source->stream->Size(), 0); r != 0) {
    if (error) {
      TString reason;
      int32_t line = 0;
      document->GetError(&reason, &line);
      // The service's text is filled with the line and source name, then the parser's own reason
      // is appended on a new line.
      TString message = ErrorText(r);
      *error = message.IsEmpty() ? TString(u"unknown error")
                                 : FormatServiceMessage(message, line, source->name);
      error->AppendPrintf(u"\n%s (%s, line %d)", reason, source->name, line);
    }
    return r;
  }
  MXmlNode* rootNode = nullptr;
  if (document->Root(&rootNode) != 0) return kErrFailed;
  Element root(RefPtr<MXmlNode>::Adopt(rootNode));
  Element mml;
  bool versionOk = false;
  // Walks the root's children until GetChild fails; the first passing version instruction and the
  // first `mml` element are kept, and later ones are ignored.
  for (int32_t i = 0;; ++i) {
    MXmlNode* child = nullptr;
    if (root.Node()->GetChild(nullptr, static_cast<uint32_t>(i), kXmlAnyNode, &child) != 0) break;
    Element node(RefPtr<MXmlNode>::Adopt(child));
    int32_t type = node.Node()->GetType();
    if (type == kXmlProcessingInstruction && node.Tag() == u"mml" && !versionOk)
      versionOk = IsDuvVersionInstruction(node.Text().view());
    else if (type == kXmlElement && node.Tag() == u"mml" && !mml)
      mml = node;
  }
  if (!versionOk) {
    // With an `mml` element present the fault is the version; without one the file is not taken
    // for a DUV document at all.
    if (error) *error = mml ? TString(u"Bad DUV version") : TString(u"Not an DUV Document!");
    return kErrFailed;
  }
  for (const Element& element : mml.Children(u"interface")) {
    RefPtr<InterfaceDefinition> definition = InterfaceDefinition::Make();
    if (!definition) return kErrOutOfMemory;
    definition->Setup(element, package, parent, source->name, *context);
    definitions_.push_back(definition);
  }
  // A document with no `interface` element is refused and `loaded_` stays false.
  if (definitions_.empty()) return kErrMissingArg;
  document_ = document;
  // The first package given is kept; a later one does not replace it.
  if (!package_) package_ = RefPtr<MResourceFile>(package);
  loaded_ = true;
  return kOk;
}

int32_t InterfaceLoader::LoadFromPackage(MResourceFile* package, const char* name,
                                         const LoadContext* context, TString* error,
                                         MInterfaceDefinition* parent) {
  if (!package || !name || !*name || !context || context->language.IsEmpty()) return kErrMissingArg;
  MResourceStream* stream = nullptr;
  int32_t opened = package->OpenResource(name, &stream);
  if ((opened == kErrBadData || opened == kErrRefused) && error) {
    // Found but refused for its size: said as such, not as a missing document, naming the limit
    // that refused it. No member is handed out past the package's whole budget, which is the
    // smaller limit.
    constexpr auto kPackageMiB =
        static_cast<int32_t>(std::min(kMaxResourceMemberBytes, kMaxResourcePackageBytes) >> 20);
    *error = opened == kErrBadData
                 ? TString::Format(
                       u"\"%s\" was not read: it is larger than %d MiB, the most a "
                       u"package hands out.",
                       FromNarrowText(name), kPackageMiB)
                 : TString::Format(
                       u"\"%s\" was not read: the members read before it took the "
                       u"%d MiB a package hands out.",
                       FromNarrowText(name), kPackageMiB);
  }
  // Both size refusals reach the caller as bad data, after the message above explains which limit
  // applied.
  if (opened == kErrBadData || opened == kErrRefused) return kErrBadData;
  // Every other failure, or a missing stream, reads as not found unless the package reported a
  // missing argument.
  if (opened != 0 || !stream)
    return opened == kErrMissingArg ? kErrMissingArg : kErrResourceNotFound;
  // Adopted so the stream is released once LoadDocument returns.
  auto held = RefPtr<MResourceStream>::Adopt(stream);
  DocumentSource source{held.Get(), FromNarrowText(name)};
  return LoadDocument(&source, package, context, error, parent);
}

int32_t InterfaceLoader::Clear() {
  // Definitions are moved out under the lock and handled after it is released, so each
  // definition's own reading runs without holding the loader's mutex.
  std::vector<RefPtr<InterfaceDefinition>> definitions;
  {
    std::lock_guard lock(mutex_);
    definitions.swap(definitions_);
    document_ = nullptr;
    package_ = nullptr;
    loaded_ = false;
  }
  // A definition still held elsewhere keeps what it read; it no longer needs the document.
  for (auto& definition : definitions) {
    // The local vector holds one reference, so a count above one means some other holder still
    // uses the definition.
    if (definition->RefCount() > 1) definition->ForgetDocument();
  }
  // Layered documents no style holds any more are loaded afresh by the next document.
  if (RefPtr<MThreadImageService> images = ImageService()) images->ForgetLayeredImages();
  return kOk;
}

int32_t InterfaceLoader::Count() {
  std::lock_guard lock(mutex_);
  // Zero until a load succeeded, even if definitions were made by a failed one.
  return loaded_ ? static_cast<int32_t>(definitions_.size()) : 0;
}

int32_t InterfaceLoader::GetByIndex(int32_t index, MInterfaceDefinition** inout) {
  if (!inout) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  if (!loaded_ || index < 0 || static_cast<size_t>(index) >= definitions_.size())
    return kErrNotFound;
  HandOut<MInterfaceDefinition>(inout, definitions_[static_cast<size_t>(index)].Get());
  return kOk;
}

int32_t InterfaceLoader::GetByName(const char16_t* name, MInterfaceDefinition** inout) {
  if (!inout || !name) return kErrMissingArg;
  std::lock_guard lock(mutex_);
  if (!loaded_) return kErrNotFound;
  for (const auto& definition : definitions_) {
    // The first definition whose unique name matches is handed out; later duplicates are never
    // reached.
    if (definition->Attributes().uniqueName.Equals(name, false)) {
      HandOut<MInterfaceDefinition>(inout, definition.Get());
      return kOk;
    }
  }
  return kErrNotFound;
}

}  // namespace vk2::markup
