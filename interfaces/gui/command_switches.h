// The switches of a command line, shared by the program that hands a command line over (it must
// tell a file name from a switch and a switch's argument) and the GUI module that runs it.
// A switch is written "-name", or "/name" when the name is one of these (an absolute path starts
// with '/' too, and is a file); names compare case-sensitively, the first match wins.
// A constant table and pure lookups: any thread may call them.
#pragma once

#include "foundation/text/tstring.h"

namespace vk2 {

enum class CommandSwitch {
  kAppend,
  kReplace,
  kImmediate,
  kNotImmediate,
  kStop,
  kPause,
  kPlay,
  kResume,
  kOpenFileDialog,
  kInstallSkin,
  kNextVis,
  kPrevVis,
  kSeekNext,
  kSeekPrev,
  kClearPlaylist,
  kRemoveCurrentSong,
  kShuffle,
  kRepeat,
  kSeekTo,
  kSetVolume,
  kDeltaVolume,
  kScan,
  kExecute,
};

struct CommandSwitchEntry {
  const char16_t* name;
  CommandSwitch what;
  bool takesArgument;
};

inline constexpr CommandSwitchEntry kCommandSwitches[] = {
    {u"a", CommandSwitch::kAppend, false},
    {u"r", CommandSwitch::kReplace, false},
    {u"i", CommandSwitch::kImmediate, false},
    {u"n", CommandSwitch::kNotImmediate, false},
    {u"stop", CommandSwitch::kStop, false},
    {u"pause", CommandSwitch::kPause, false},
    {u"play", CommandSwitch::kPlay, false},
    {u"resume", CommandSwitch::kResume, false},
    {u"openfiledialog", CommandSwitch::kOpenFileDialog, false},
    {u"installskin", CommandSwitch::kInstallSkin, true},
    {u"nextvis", CommandSwitch::kNextVis, false},
    {u"prevvis", CommandSwitch::kPrevVis, false},
    {u"seeknext", CommandSwitch::kSeekNext, false},
    {u"seekprev", CommandSwitch::kSeekPrev, false},
    {u"clearplaylist", CommandSwitch::kClearPlaylist, false},
    {u"removecursong", CommandSwitch::kRemoveCurrentSong, false},
    {u"appendonly", CommandSwitch::kAppend, false},
    {u"startsong", CommandSwitch::kImmediate, false},
    {u"shuffle", CommandSwitch::kShuffle, true},
    {u"repeat", CommandSwitch::kRepeat, true},
    {u"loop", CommandSwitch::kRepeat, true},
    {u"seekto", CommandSwitch::kSeekTo, true},
    {u"playto", CommandSwitch::kSeekTo, true},
    {u"setvolume", CommandSwitch::kSetVolume, true},
    {u"deltavolume", CommandSwitch::kDeltaVolume, true},
    {u"scan", CommandSwitch::kScan, true},
    {u"execute", CommandSwitch::kExecute, true},
    {u"opensite", CommandSwitch::kExecute, true},
    {u"openurl", CommandSwitch::kExecute, true},
};

// The switch `name` (without its leading '-' or '/') names, or null.
inline const CommandSwitchEntry* FindCommandSwitch(const char16_t* name) {
  for (const CommandSwitchEntry& entry : kCommandSwitches) {
    if (WideCompare(name, entry.name, true) == 0) return &entry;
  }
  return nullptr;
}

inline bool IsCommandSwitchToken(const TString& token) {
  if (token.IsEmpty()) return false;
  if (token[0] == u'-') return true;
  return token[0] == u'/' && FindCommandSwitch(token.c_str() + 1) != nullptr;
}

}  // namespace vk2
