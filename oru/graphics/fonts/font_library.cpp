/*
 * Hands out fonts: GetFont sends raster descriptions to MakeRasterFont and face descriptions to
 * GetFaceFont, which resolves a family and style to a file through a shared FontMatcher (or takes
 * an absolute path), opens it with FreeType at the asked size and wraps a FaceEngine in a
 * FontObject. Face fonts are cached by resolved file, index, size, style and smoothing, so equal
 * requests share one object. FontMatcher keeps its own fontconfig configuration and remembers, per
 * family and style, both the single best match and the ordered candidate list, under its own
 * mutex. The matcher and the FreeType library are made on first use and shared with every face
 * engine for fallback.
 */
#include "oru/graphics/fonts/font_library.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <new>

#include "foundation/text/tstring.h"
#include "foundation/util/result.h"
#include "oru/graphics/fonts/face_engine.h"
#include "oru/graphics/fonts/freetype_library.h"
#include "oru/graphics/fonts/raster_engine.h"

namespace vk2::oru {
namespace {

// The text libraries (and glib under HarfBuzz) keep process-wide state made at load time or on
// first use that they never free. Loaded only as our dependencies, they would be unloaded with
// the runtime and leave it unreachable; kept loaded for the life of the process, it stays what it
// is, process-wide state.
const bool kTextLibrariesPinned = [] {
  // True only when every library was already loaded: RTLD_NOLOAD loads nothing new, so a missing
  // one only makes this false.
  bool all = true;
  for (const char* name :
       {"libglib-2.0.so.0", "libharfbuzz.so.0", "libfontconfig.so.1", "libfreetype.so.6"}) {
    // dlopen comes before `&& all` so every later name is still pinned after one fails.
    all = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr && all;
  }
  return all;
}();

}  // namespace

// A failed load leaves config_ null; Ask and Candidates then find nothing.
FontMatcher::FontMatcher() : config_(FcInitLoadConfigAndFonts()) {}

FontMatcher::~FontMatcher() {
  // Each charset holds the reference taken with FcCharSetCopy in Candidates.
  for (auto& [key, list] : candidates_) {
    for (Candidate& c : list)
      FcCharSetDestroy(c.charset);
  }
  if (config_) FcConfigDestroy(config_);
}

bool FontMatcher::MatchCovering(const std::string& family, uint32_t style, char32_t codePoint,
                                FontFile* out) {
  std::lock_guard lock(mutex_);
  // The returned reference points into candidates_, whose map nodes stay put; it is read only
  // while mutex_ is held.
  for (const Candidate& c : Candidates(family, style)) {
    if (FcCharSetHasChar(c.charset, codePoint)) {
      *out = c.file;
      return true;
    }
  }
  return false;
}

const std::vector<FontMatcher::Candidate>& FontMatcher::Candidates(const std::string& family,
                                                                   uint32_t style) {
  const auto key = std::make_pair(family, style);
  auto known = candidates_.find(key);
  if (known != candidates_.end()) return known->second;
  std::vector<Candidate> list;
  // Without a configuration or pattern an empty list is cached, so the failure is not retried.
  if (FcPattern* pattern = config_ ? Pattern(family, style) : nullptr) {
    FcResult result = FcResultNoMatch;
    // Trimmed: a font that adds nothing to those before it is left out.
    FcFontSet* set = FcFontSort(config_, pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* file = nullptr;
      FcCharSet* charset = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file ||
          FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) {
        continue;
      }
      Candidate c;
      // Copied into a std::string now: the FcChar8 points into the font set, destroyed below.
      c.file.path = reinterpret_cast<const char*>(file);
      FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &c.file.index);
      // An extra reference so the charset outlives FcFontSetDestroy.
      c.charset = FcCharSetCopy(charset);
      list.push_back(std::move(c));
    }
    if (set) FcFontSetDestroy(set);
  }
  return candidates_.emplace(key, std::move(list)).first->second;
}

FcPattern* FontMatcher::Pattern(const std::string& family, uint32_t style) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return nullptr;
  std::string name = family;
  if (name.empty()) {
    // Fixed pitch is tested first, so a style with both kFontFixedPitch and kFontSerif asks for
    // "monospace".
    name = (style & kFontFixedPitch) ? "monospace" : (style & kFontSerif) ? "serif" : "sans-serif";
  }
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  // Weight 0 is light, 2 is bold, any other value (1, 3, ...) regular.
  const uint32_t weight = style & kFontWeightMask;
  FcPatternAddInteger(pattern, FC_WEIGHT,
                      weight == 0   ? FC_WEIGHT_LIGHT
                      : weight == 2 ? FC_WEIGHT_BOLD
                                    : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, (style & kFontItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (style & kFontFixedPitch) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Substitution runs after every property is added and before matching or sorting, so configured
  // aliases and defaults fill the gaps.
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

bool FontMatcher::Match(const std::string& family, uint32_t style, FontFile* out) {
  std::lock_guard lock(mutex_);
  const auto key = std::make_pair(family, style);
  auto known = answers_.find(key);
  if (known == answers_.end()) {
    FontFile file;
    std::optional<FontFile> answer;
    // A failed Ask is stored as an empty optional, so a missing family is not asked again either.
    if (Ask(family, style, &file)) answer = std::move(file);
    known = answers_.emplace(key, std::move(answer)).first;
  }
  if (!known->second) return false;
  *out = *known->second;
  return true;
}

bool FontMatcher::Ask(const std::string& family, uint32_t style, FontFile* out) {
  if (!config_) return false;
  FcPattern* pattern = Pattern(family, style);
  if (!pattern) return false;
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* file = nullptr;
  int index = 0;
  const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
  if (found) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    out->path = reinterpret_cast<const char*>(file);
    out->index = index;
  }
  FcPatternDestroy(match);
  return found;
}

FontLibrary::FontLibrary() = default;
FontLibrary::~FontLibrary() = default;

int32_t FontLibrary::GetFont(const FontDescription& description, MFont** out) {
  // Cleared first so every error leaves the caller a null font.
  if (!out) return kErrMissingArg;
  *out = nullptr;
  if (description.kind == kFontRaster) {
    RefPtr<FontObject> font;
    const int32_t r = MakeRasterFont(description, &font);
    if (r < 0) return r;
    *out = font.Detach();
    return kOk;
  }
  if (description.kind != kFontFace) return kErrOutOfRange;
  return GetFaceFont(description, out);
}

int32_t FontLibrary::GetFaceFont(const FontDescription& description, MFont** out) {
  // Points from 1 to 500; size 12 becomes 768 in 26.6 units, 16 pixels per em at 96 dpi.
  if (description.size < 1 || description.size > 500) return kErrOutOfRange;
  const std::string face = Utf8(description.face);
  FontFile file;
  std::shared_ptr<FontMatcher> matcher;
  {
    // Only the creation of matcher_ is under the library lock; Match below runs without it, behind
    // the matcher's own mutex.
    std::lock_guard lock(mutex_);
    if (!matcher_) matcher_ = std::make_shared<FontMatcher>();
    matcher = matcher_;
  }
  // A font named by its file falls back as the default family does.
  FallbackFonts fallback{matcher, face, description.size};
  if (!face.empty() && face.front() == '/') {
    // The index stays 0, so only the first face of a collection file is used.
    file.path = face;  // a file named directly, as tests and bundled fonts do
    fallback.family.clear();
  } else if (!matcher->Match(face, description.style, &file)) {
    return kErrNotFound;
  }
  // Keyed by the resolved file, so different family names that reach one file share one font.
  const Key key{file.path, file.index, description.size, description.style, description.smoothed};
  // Held from lookup to emplace, so two threads asking for the same key cannot both create it.
  std::lock_guard lock(mutex_);
  if (auto found = faces_.find(key); found != faces_.end()) {
    *out = RefPtr<FontObject>(found->second).Detach();
    return kOk;
  }
  if (!freetype_) {
    freetype_ = std::make_shared<FreeTypeLibrary>();
  }
  if (!freetype_->Ok()) return kErrNoService;
  FT_Face ftFace = freetype_->OpenFace(file.path, file.index);
  // Until an engine owns the face, every failure closes it here.
  if (!ftFace) return kErrNotFound;
  if (FT_Set_Char_Size(ftFace, 0, description.size * 64, kFontDpi, kFontDpi) != 0) {
    freetype_->CloseFace(ftFace);
    return kErrNotSupported;
  }
  std::unique_ptr<FontEngine> engine(new (std::nothrow) FaceEngine(
      freetype_, ftFace, description.style, description.smoothed, std::move(fallback)));
  if (!engine) {
    freetype_->CloseFace(ftFace);
    return kErrOutOfMemory;
  }
  RefPtr<FontObject> font(new (std::nothrow) FontObject(std::move(engine)));
  if (!font) return kErrOutOfMemory;
  // Cached fonts stay in faces_ for the library's lifetime.
  faces_.emplace(key, font);
  *out = font.Detach();
  return kOk;
}

}  // namespace vk2::oru
