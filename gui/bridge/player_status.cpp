/*
 * Turns player events into status records. The formatting helpers build texts and the two record
 * shapes, and the name helpers read the player's current item. StatusForEvent picks records by
 * event code, calling back into the caller's PlayerEventTexts for texts it cannot read from the
 * player. A failed player read gives no records or an empty name.
 */
#include "gui/bridge/player_status.h"

namespace vk2::gui {

TString PositionText(double seconds) {
  // The cast truncates toward zero before the clamp, so -3.7 becomes -3, then 0, and shows
  // "00:00".
  auto whole = static_cast<int64_t>(seconds);
  if (whole < 0) whole = 0;
  const auto s = static_cast<int32_t>(whole % 60);
  const auto m = static_cast<int32_t>((whole / 60) % 60);
  // For 3725.9 s, whole is 3725, giving 1 hour, m 2 and s 5, so "1:02:05"; 125.7 s gives "02:05".
  if (whole >= 3600)
    return TString::Format(u"%d:%02d:%02d", static_cast<int32_t>(whole / 3600), m, s);
  return TString::Format(u"%02d:%02d", static_cast<int32_t>(whole / 60), s);
}

TString VolumeText(double volume) {
  // Truncated, not rounded, so 0.999 shows "(99%)"; %% is the literal percent sign.
  return TString::Format(u"(%d%%)", static_cast<int32_t>(volume * 100.0));
}

TString RepeatText(uint32_t mode) {
  if (mode == kRepeatOff) return u"Repeat off";
  if (mode == kRepeatOne) return u"Repeat one";
  // Any mode other than the two checked reads as repeat all.
  return u"Repeat all";
}

StatusRecord ValueRecord(const char16_t* name, const TString& text, double value) {
  StatusRecord record;
  record.kind = kStatusValue;
  record.subKind = 1;
  record.name = name;
  record.text = text;
  record.fraction = value;
  return record;
}

StatusRecord TextRecord(const TString& text, uint32_t level) {
  StatusRecord record;
  // Only the sub-kind carries the level; the kind keeps StatusRecord's default.
  record.subKind = level;
  record.text = text;
  return record;
}

namespace {

std::vector<StatusRecord> SeekStatus(MPlayer* player) {
  PlayerInfo info;
  if (!player || player->GetInfo(&info) < 0) return {};
  TString time = PositionText(info.time);
  const uint32_t kind = info.item.GetDurationType();
  // Only duration types 2 and 4 with a nonzero length give a fraction, and the check also keeps
  // the division off zero: 30 s into a 120 s item is 0.25. Otherwise the position goes out as a
  // plain progress text.
  if ((kind == 2 || kind == 4) && info.item.duration != 0.0f) {
    return {ValueRecord(u"Seek", time, info.time / info.item.duration)};
  }
  return {TextRecord(TString::Format(u"Seek   %s", time), kStatusProgress)};
}

}  // namespace

TString FailedItemName(MPlayer* player) {
  PlayerInfo info;
  if (!player || player->GetInfo(&info) < 0 || !info.item.Has(kUrlPresent)) return {};
  const TString& url = info.item.url;
  constexpr int32_t kFileScheme = 7;  // "file://"
  if (url.Length() > kFileScheme && url.Mid(0, kFileScheme).Equals(u"file://", false))
    return url.Mid(kFileScheme);
  return url;
}

TString PlayerItemName(MPlayer* player) {
  PlayerInfo info;
  // A zero currentId counts as no current item.
  if (!player || player->GetInfo(&info) < 0 || info.currentId == 0) return {};
  if (info.item.Has(kTitlePresent) && !info.item.title.IsEmpty()) return info.item.title;
  if (!info.item.Has(kUrlPresent)) return {};
  const TString& url = info.item.url;
  const char16_t* text = url.c_str();
  int32_t after = 0;
  for (int32_t i = 0; text[i]; ++i) {
    if (text[i] == u'/' || text[i] == u'\\') after = i + 1;
  }
  const TString name = url.Mid(after);
  return name.IsEmpty() ? url : name;
}

std::vector<StatusRecord> StatusForEvent(int32_t code, const TString& text, MPlayer* player,
                                         const PlayerEventTexts& texts) {
  switch (code) {
    case kPlayerPlaying: {
      // Playing names its song, and the resting line says so again after a pause. The display
      // text comes through the script engine, which may not answer yet while the program starts
      // with songs to play: the player's own item names the song then.
      TString display = texts.displayString ? texts.displayString() : TString();
      if (display.IsEmpty()) {
        const TString name = PlayerItemName(player);
        if (name.IsEmpty()) return {TextRecord(u"Playing", kStatusProgress)};
        display = TString::Format(u"Playing: %s", name);
      }
      // The same text goes out twice: first as the passing progress message, then as the resting
      // line.
      return {TextRecord(display, kStatusProgress), TextRecord(display, kStatusCurrent)};
    }
    case kPlayerPlayFailed: {
      const TString name = FailedItemName(player);
      // Without an item name the message carries only the event text; with one it ends with the
      // path or URL.
      const TString message = name.IsEmpty()
                                  ? TString::Format(u"Playback failed: %s", text)
                                  : TString::Format(u"Playback failed: %s: %s", text, name);
      return {TextRecord(message, kStatusError), TextRecord(message, kStatusCurrent)};
    }
    case kPlayerStopping:
      // A standing failure keeps the resting line, so only the progress text is sent.
      if (texts.failureStanding) return {TextRecord(u"Playback stopped", kStatusProgress)};
      return {TextRecord(u"Playback stopped", kStatusProgress),
              TextRecord(texts.versionText(), kStatusCurrent)};
    case kPlayerPausing: {
      // Once the message has gone, the resting line says the song is paused, not playing.
      TString title = texts.songTitle ? texts.songTitle() : TString();
      if (title.IsEmpty()) title = PlayerItemName(player);
      if (title.IsEmpty()) return {TextRecord(u"Playback paused", kStatusProgress)};
      return {TextRecord(u"Playback paused", kStatusProgress),
              TextRecord(TString::Format(u"Paused: %s", title), kStatusCurrent)};
    }
    case kPlayerSongStarted: {
      TString display = texts.displayString ? texts.displayString() : TString();
      return {TextRecord(display.IsEmpty() ? TString(u"Now playing...") : display, kStatusCurrent)};
    }
    case kPlayerSeeking:
      return SeekStatus(player);
    case kPlayerSeeked:
      return {TextRecord(u"Seeked", kStatusProgress)};
    case kPlayerConnecting:
      // The resting line: it stands for as long as the connection takes, until the song's
      // title or the failure replaces it.
      return {TextRecord(TString::Format(u"Connecting to %s...", text), kStatusCurrent)};
    // Each setting event reads the player's current value rather than anything in the event, and
    // shows nothing when that read fails.
    case kPlayerVolumeChanged: {
      double volume = 0.0;
      if (!player || player->GetVolume(&volume) < 0) return {};
      return {ValueRecord(u"Volume", VolumeText(volume), volume)};
    }
    case kPlayerShuffleChanged: {
      uint8_t shuffle = 0;
      if (!player || player->GetShuffle(&shuffle) < 0) return {};
      return {TextRecord(shuffle ? u"Shuffle play: on" : u"Shuffle play: off", kStatusProgress)};
    }
    case kPlayerRepeatChanged: {
      uint32_t mode = 0;
      if (!player || player->GetRepeat(&mode) < 0) return {};
      return {TextRecord(RepeatText(mode), kStatusProgress)};
    }
    // Any other code shows nothing.
    default:
      return {};
  }
}

}  // namespace vk2::gui
