/*
 * Decides whether a command line asks for help, and supplies the text to print. Both read only
 * argv and a string literal, so they can run before the instance lock is taken or any runtime is
 * loaded.
 */
#include "launcher/usage.h"

#include <cstring>

namespace vk2::launcher {

bool AsksForUsage(int argc, const char* const* argv) {
  // The scan starts at 1 to skip the program name. Any position counts, so "velkora2 song.mp3
  // --help" still prints help. A "--" earlier on the line is not looked at here.
  for (int i = 1; i < argc; ++i) {
    // Matching is exact and case-sensitive: "--HELP", "-h" and "-?x" do not ask for usage.
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-?") == 0) return true;
  }
  return false;
}

// This is a string literal with static storage, so the pointer stays valid for the whole run and
// is never freed. The caller prints it with fputs, which adds no newline of its own, so the text
// ends in one.
const char* UsageText() {
  return "usage: velkora2 [SWITCH]... [FILE|FOLDER|PLAYLIST|URL]...\n"
         "\n"
         "Plays the files, folders, playlists (M3U, PLS, XPL) and stream URLs given, in the\n"
         "player already running when there is one. Switches start with '-' or '/' and are\n"
         "case-sensitive; they act in order, before the files are added.\n"
         "\n"
         "Adding files:\n"
         "  -a, -appendonly      add the files after the playlist's songs\n"
         "  -r                   replace the playlist with the files\n"
         "  -i, -startsong       play once the files are added, as the play button does;\n"
         "                       after -r, from the first file added, in place of a song\n"
         "                       that was playing or paused\n"
         "  -n                   add without starting to play; after -r, a song that was\n"
         "                       playing or paused stops\n"
         "  -clearplaylist       empty the playlist\n"
         "  -removecursong       remove the current song from the playlist\n"
         "  -openfiledialog      show the open-files dialog\n"
         "\n"
         "Playing:\n"
         "  -play, -pause, -stop play, pause or stop\n"
         "  -resume              play again when paused\n"
         "  -seeknext, -seekprev the next or previous song\n"
         "  -seekto TITLE        play the playlist's song with this title (also -playto)\n"
         "  -scan SECONDS        move forward (or back, when negative) in the song\n"
         "  -shuffle on|off      shuffle the playlist's order, or stop shuffling\n"
         "  -repeat one|all|off  repeat the song, the whole playlist, or nothing (also -loop)\n"
         "  -setvolume N         set the volume, 0 to 65535 (+N or -N changes it)\n"
         "  -deltavolume N       change the volume by N\n"
         "\n"
         "Other:\n"
         "  -nextvis, -prevvis   show the next or previous visual\n"
         "  -installskin FILE    install an interface package\n"
         "  -execute TARGET      open a URL or program (also -opensite, -openurl)\n"
         "  --help               print this text and exit\n"
         "  --                   no switch follows: the rest are files, even one named '-x'\n"
         "\n"
         "A running player is also driven by velkora2-ctl; see the README's user guide.\n";
}

}  // namespace vk2::launcher
