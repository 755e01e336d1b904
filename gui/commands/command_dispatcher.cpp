/*
 * Walks a tokenized command line from a start index, turning each known switch into a call on the
 * default player, the default playlist or the command targets, and collecting every other token as
 * a file. A Dispatch value carries the player, the playlist and the add-files flags. The flags
 * start from the targets' options, and the append, replace and immediate switches rewrite them as
 * the walk goes. The files are queued once, at the end, with whatever flags stand then, so the
 * last such switch wins wherever it sits among the files.
 */
#include "gui/commands/command_dispatcher.h"

#include <cstdint>

#include "foundation/text/number_parse.h"
#include "foundation/util/result.h"
#include "interfaces/gui/command_switches.h"

namespace vk2::gui {
namespace {

// A whole-number argument is divided by this: 32768 gives about 0.5, and a relative 6553 added to
// a current 0.4 gives about 0.5.
constexpr double kVolumeUnits = 65535.0;

using Switch = CommandSwitch;

bool IsPaused(MPlayer* player) {
  PlayerInfo info;
  return player->GetInfo(&info) >= 0 && (info.state & kPlayerStateMask) == 2;
}

// Whole-volume arithmetic: absolute, or relative to the player's volume.
bool ApplyVolume(MPlayer* player, const TString& argument, bool relative) {
  int32_t value = 0;
  // An argument with no number leaves the volume alone rather than muting the player.
  if (ReadSigned32(argument.c_str(), 0, &value) == 0) return false;
  double volume = value / kVolumeUnits;
  if (relative) {
    double current = 0;
    if (player->GetVolume(&current) < 0) return false;
    volume += current;
  }
  return player->SetVolume(volume) >= 0;
}

bool SeekToTitle(MPlayer* player, MPlaylist* playlist, const TString& title) {
  TArray<ItemInfo> items;
  uint32_t revision = 0;
  // The current list carries ids only; the titles come with the records.
  if (playlist->GetCurrentItems(&items, &revision) < 0 || items.Count() == 0) return false;
  // Fills the records in place over the same array, so the loop below reads its titles from the
  // ids it already holds.
  if (playlist->GetItemsInfo(&items[0], items.Count()) < 0) return false;
  // The first item whose title matches is played; later items with the same title are never
  // reached.
  for (const ItemInfo& item : items) {
    if (!item.title.Equals(title, false)) continue;
    return player->SeekToUID(item.id, 0.0, 1, 0, 0) >= 0;
  }
  return false;
}

bool RemoveCurrentSong(MPlayer* player, MPlaylist* playlist) {
  PlayerInfo info;
  if (player->GetInfo(&info) < 0) return false;
  // The id is copied to a local so that its address can be passed as a one-item list.
  uint32_t id = info.currentId;
  return playlist->RemoveItems(&id, 1) >= 0;
}

// A missing argument, or any word other than off or all, gives repeat-one.
uint32_t RepeatModeOf(const TString* argument) {
  if (argument && argument->Equals(u"off", false)) return kRepeatOff;
  if (argument && argument->Equals(u"all", false)) return kRepeatAll;
  return kRepeatOne;
}

// Holds what all switches of one command line share; ExecuteCommand reads flags back after the
// walk to queue the files.
struct Dispatch {
  CommandTargets& targets;
  MPlayer* player;
  MPlaylist* playlist;
  uint32_t flags;

  // Runs one switch; `argument` is null when a switch that takes one found none. True when it
  // took effect.
  bool Run(Switch what, const TString* argument) {
    switch (what) {
      case Switch::kAppend:
        // Flag switches only shape the final add-files job and answer false, so a line made only
        // of them, with no files, reports no effect.
        flags |= kAddFilesAppend;
        return false;
      case Switch::kReplace:
        flags &= ~kAddFilesAppend;
        return false;
      case Switch::kImmediate:
        flags |= kAddFilesPlayImmediately;
        return false;
      case Switch::kNotImmediate:
        flags &= ~kAddFilesPlayImmediately;
        return false;
      case Switch::kStop:
        return player->Stop(0) >= 0;
      case Switch::kPause:
        return player->Pause(0) >= 0;
      // Switches that start a song are posted, as the window's buttons post them: building a
      // stream's chain can take as long as its server lets it, and this is the window's thread.
      case Switch::kPlay:
        return player->Play(1) >= 0;
      case Switch::kResume:
        return IsPaused(player) && player->Play(1) >= 0;
      case Switch::kOpenFileDialog:
        targets.OpenFilesDialog();
        return false;
      case Switch::kInstallSkin:
        if (argument) targets.InstallPackage(*argument);
        return true;
      case Switch::kNextVis:
      case Switch::kPrevVis:
        targets.StepVisual(what == Switch::kPrevVis);
        return true;
      case Switch::kSeekNext:
        return player->Next(1) >= 0;
      case Switch::kSeekPrev:
        return player->Previous(1) >= 0;
      case Switch::kClearPlaylist:
        return playlist->RemoveAll() >= 0;
      case Switch::kRemoveCurrentSong:
        return RemoveCurrentSong(player, playlist);
      case Switch::kShuffle:
        // Only the word off turns shuffle off; no argument, or any other word, turns it on.
        return player->SetShuffle(argument && argument->Equals(u"off", false) ? 0 : 1) >= 0;
      case Switch::kRepeat:
        return player->SetRepeat(RepeatModeOf(argument)) >= 0;
      case Switch::kSeekTo:
        return argument && SeekToTitle(player, playlist, *argument);
      case Switch::kSetVolume:
        // A leading + or - makes the number relative: -6553 lowers the volume by about 0.1, while
        // 6553 sets it to about 0.1.
        return argument &&
               ApplyVolume(player, *argument, (*argument)[0] == u'+' || (*argument)[0] == u'-');
      case Switch::kDeltaVolume:
        return argument && ApplyVolume(player, *argument, true);
      case Switch::kScan: {
        double seconds = 0;
        // The seconds are parsed as a general number; text holding none scans nowhere and reports
        // no effect.
        if (!argument || ParseNumberText(argument->c_str(), &seconds) == 0) return false;
        return player->Scan(seconds, 1, 0) >= 0;
      }
      case Switch::kExecute:
        return argument && targets.ShellOpen(*argument) != 0;
    }
    return false;
  }
};

}  // namespace

bool IsCommandSwitch(const char16_t* name) {
  return FindCommandSwitch(name) != nullptr;
}

bool ExecuteCommand(CommandTargets& targets, const TArray<TString>& tokens, uint32_t first) {
  RefPtr<MPlayer> player = targets.DefaultPlayer();
  // The playlist is asked for only when a player exists; either one missing stops the whole line
  // before any token runs.
  RefPtr<MPlaylist> playlist = player ? targets.DefaultPlaylist() : RefPtr<MPlaylist>();
  if (!player || !playlist) return false;

  Dispatch dispatch{targets, player.Get(), playlist.Get(), targets.AddFilesOptions()};
  TArray<TString> files;
  bool tookEffect = false;
  for (uint32_t i = first; i < tokens.Count(); ++i) {
    const TString& token = tokens[i];
    if (!IsCommandSwitchToken(token)) {
      files.Append(token);
      continue;
    }
    // Skipping one character drops the leading '-' or '/'. An unknown name is ignored, and the
    // token after it is then treated on its own.
    const CommandSwitchEntry* entry = FindCommandSwitch(token.c_str() + 1);
    if (!entry) continue;
    const TString* argument = nullptr;
    // The next token becomes the argument whatever it is, even another switch, and is not looked
    // at again as a token.
    if (entry->takesArgument && i + 1 < tokens.Count()) argument = &tokens[++i];
    // Shuffle, repeat and skin install still run without an argument, taking their defaults; any
    // other switch that needs one is dropped.
    if (entry->takesArgument && !argument && entry->what != Switch::kShuffle &&
        entry->what != Switch::kRepeat && entry->what != Switch::kInstallSkin) {
      continue;
    }
    if (dispatch.Run(entry->what, argument)) tookEffect = true;
  }
  if (files.IsEmpty()) return tookEffect;
  // Queued files count as an effect whether or not any switch took one.
  targets.QueueFiles(playlist.Get(), files, dispatch.flags);
  return true;
}

}  // namespace vk2::gui
