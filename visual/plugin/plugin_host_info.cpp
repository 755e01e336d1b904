/*
 * Answers a visual plug-in's questions about the player and the audio history. Old-style plug-ins
 * get a C table of three functions that find this object again from the pointer they were given.
 * Names such as currentsongtitle map to player properties, and strings come back in malloc'd
 * memory that the plug-in returns through the free function. The remaining methods serve the newer
 * interface directly, reading the player and the entry's history for the player's current chain.
 */
#include "visual/plugin/plugin_host_info.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/util/result.h"
#include "visual/byte_count.h"
#include "visual/host/visual_entry.h"

namespace vk2 {
namespace {

// GetInfo's playback state (the low bits of its state word).
constexpr uint32_t kInfoPlaying = 1;
constexpr uint32_t kInfoPaused = 2;

// Memory comes from malloc so that HostFreeString can release it with free; the result is null
// when allocation fails.
char* CopyText(const std::string& text) {
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

// The plug-in is handed the address of plugin_, so the pointer it passes back is read as a
// PluginFace whose owner field the constructor set to this object. A null pointer finds no owner.
PluginHostInfo* OwnerOf(VisualHostInfo* self) {
  return self ? reinterpret_cast<PluginHostInfo::PluginFace*>(self)->owner : nullptr;
}

// The C side sees 1 for an answered name and 0 otherwise.
int32_t HostGetInteger(VisualHostInfo* self, const char* name, int32_t* value) {
  PluginHostInfo* owner = OwnerOf(self);
  return owner && owner->GetInteger(name, value) ? 1 : 0;
}

char* HostGetString(VisualHostInfo* self, const char* name) {
  PluginHostInfo* owner = OwnerOf(self);
  return owner ? owner->GetString(name) : nullptr;
}

void HostFreeString(VisualHostInfo*, char* text) {
  std::free(text);
}

constexpr VisualHostInfoOps kPluginOps = {&HostGetInteger, &HostGetString, &HostFreeString};

// A null name never matches.
bool Named(const char* name, const char* expected) {
  return name && std::strcmp(name, expected) == 0;
}

}  // namespace

PluginHostInfo::PluginHostInfo(VisualEntry* entry, RefPtr<MPlayer> player)
    : entry_(entry), player_(std::move(player)), plugin_{{&kPluginOps}, this} {}

bool PluginHostInfo::PlayerString(const char16_t* name, TString* value) {
  return player_ && player_->GetString(name, value) >= 0;
}

bool PluginHostInfo::PlayerNumber(const char16_t* name, double* value) {
  return player_ && player_->GetNumber(name, value) >= 0;
}

// Falls back to chain 0 when there is no player or the player does not answer.
uint32_t PluginHostInfo::CurrentChain() {
  int32_t chain = 0;
  if (!player_ || player_->GetInteger(u"currentchainid", &chain) < 0) return 0;
  return static_cast<uint32_t>(chain);
}

// Times arrive in seconds and go out in milliseconds, cut toward zero: 183.4567 s becomes 183456.
// Any name other than the two song ones is refused.
bool PluginHostInfo::GetInteger(const char* name, int32_t* value) {
  if (!value) return false;
  const char16_t* property = Named(name, "currentsonglength")     ? u"totaltime"
                             : Named(name, "currentsongposition") ? u"streamtime"
                                                                  : nullptr;
  double seconds = 0;
  if (!property || !PlayerNumber(property, &seconds)) return false;
  *value = static_cast<int32_t>(seconds * 1000.0);
  return true;
}

// Two names get fixed text and three are player strings converted to UTF-8. Any other name is
// tried as an integer and written in decimal, so currentsonglength at 183.4567 s reads as
// "183456".
char* PluginHostInfo::GetString(const char* name) {
  if (!name) return nullptr;
  if (Named(name, "currentskinname")) return CopyText("unknown");
  if (Named(name, "currentsongdisplaystring")) return CopyText("displaystringgoeshere");
  const char16_t* property = Named(name, "currentsongfilename") ? u"url"
                             : Named(name, "currentsongtitle")  ? u"title"
                             : Named(name, "currentsongauthor") ? u"author"
                                                                : nullptr;
  if (property) {
    TString text;
    if (!PlayerString(property, &text)) return nullptr;
    return CopyText(Utf8(text).c_str());
  }
  int32_t number = 0;
  if (!GetInteger(name, &number)) return nullptr;
  return CopyText(std::to_string(number));
}

void PluginHostInfo::SetName(const char16_t* name) {
  if (entry_ && name) entry_->SetName(name);
}

void PluginHostInfo::GetName(TString* name) {
  if (name && entry_) *name = entry_->Name();
}

MUnknown* PluginHostInfo::QueryPlayer(const Guid& iid) {
  void* out = nullptr;
  if (!player_ || player_->QueryInterface(iid, &out, 1, 0) < 0) return nullptr;
  return static_cast<MUnknown*>(out);
}

bool PluginHostInfo::GetFormat(uint32_t* channels, uint32_t* rate, uint32_t* bits, bool* isFloat) {
  return entry_ && entry_->History()->GetFormat(CurrentChain(), channels, rate, bits, isFloat);
}

bool PluginHostInfo::GetPlayState(int32_t* state, int64_t* heard, int64_t* oldest,
                                  int64_t* newest) {
  if (!state || !player_) return false;
  PlayerInfo info{};
  if (player_->GetInfo(&info) < 0) return false;
  // Only the low bits carry the playback state. Anything other than playing or paused reports idle
  // and succeeds without touching heard, oldest or newest.
  const uint32_t bits = info.state & kPlayerStateMask;
  if (bits != kInfoPlaying && bits != kInfoPaused) {
    *state = kVisualSourceIdle;
    return true;
  }
  *state = bits == kInfoPlaying ? kVisualSourcePlaying : kVisualSourcePaused;
  int32_t heardBytes = 0;
  if (player_->GetInteger(u"heardbytes", &heardBytes) < 0) return false;
  int64_t first = 0, last = 0;
  if (!entry_->History()->Range(CurrentChain(), &first, &last)) return false;
  // The player's heard count is 32-bit; it is widened against the newest history position.
  if (heard) *heard = ExtendByteCount(heardBytes, last);
  if (oldest) *oldest = first;
  if (newest) *newest = last;
  return true;
}

// Yields 0 without a player or when the heard count cannot be read.
int64_t PluginHostInfo::GetHeardBytes() {
  int32_t heard = 0;
  if (!player_ || player_->GetInteger(u"heardbytes", &heard) < 0) return 0;
  return HeardInHistory(entry_ ? entry_->History() : nullptr, CurrentChain(), heard);
}

int32_t PluginHostInfo::ReadSamples(int64_t position, uint32_t channel, uint32_t count,
                                    int8_t* destination) {
  return entry_->History()->Read(CurrentChain(), channel, position, count, destination);
}

bool PluginHostInfo::GetTotalTime(double* seconds) {
  return seconds && PlayerNumber(u"totaltime", seconds);
}

bool PluginHostInfo::GetStreamTime(double* seconds) {
  return seconds && PlayerNumber(u"streamtime", seconds);
}

bool PluginHostInfo::GetUrl(TString* url) {
  return url && PlayerString(u"url", url);
}

bool PluginHostInfo::GetTitle(TString* title) {
  return title && PlayerString(u"title", title);
}

bool PluginHostInfo::GetAuthor(TString* author) {
  return author && PlayerString(u"author", author);
}

}  // namespace vk2
