/*
 * Turns the launcher's arguments into token lists. BuildTokens gives the full instance's tokens,
 * with its own path first. A later start sends an argument list of NUL-ended arguments, which the
 * receiver decodes. Command text is split on blanks and double quotes. FileArgumentsMadeAbsolute
 * walks argv, tracking "--" and switches that take an argument, so that only file names gain the
 * caller's folder. Each token path except SplitCommandText ends in EndSwitchesAtDoubleDash, so
 * that nothing after "--" reads as a switch.
 */
#include "launcher/command_line.h"

#include <algorithm>

#include "foundation/parse/tokenizer.h"
#include "interfaces/gui/command_switches.h"
#include "platform/executable_path.h"

namespace vk2::launcher {
namespace {

const char16_t kBlank[] = u" ";
const char16_t kQuote[] = u"\"";

TokenizerSpec LauncherSpec() {
  TokenizerSpec spec;
  spec.separators = {kBlank, 1};
  spec.quotes = {kQuote, 1};
  return spec;
}

// A name the caller's folder lacks is made absolute too: left relative, the player would find
// it in its own folder, a file the caller never named.
std::string AbsoluteName(const char* name, const std::string& folder) {
  const std::string_view text(name);
  // An empty folder, an empty name, an absolute path or a URL passes unchanged; otherwise folder
  // "/home/a" and "b.mp3" give "/home/a/b.mp3".
  if (folder.empty() || text.empty() || text[0] == '/' || text.find("://") != text.npos)
    return name;
  std::string joined = folder;
  if (joined.back() != '/') joined += '/';
  joined += text;
  return joined;
}

}  // namespace

std::vector<std::string> FileArgumentsMadeAbsolute(int argc, const char* const* argv,
                                                   const std::string& folder) {
  std::vector<std::string> out;
  bool switchesEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (switchesEnded) {
      out.push_back(AbsoluteName(arg, folder));
      continue;
    }
    if (std::string_view(arg) == "--") {
      switchesEnded = true;
      // "--" itself is kept, so the receiving side still sees where the switches end.
      out.push_back(arg);
      continue;
    }
    const TString token = WideFromNarrow(arg);
    if (!IsCommandSwitchToken(token)) {
      out.push_back(AbsoluteName(arg, folder));
      continue;
    }
    out.push_back(arg);
    // The switch's argument is taken whatever it looks like, as the player reads it.
    const CommandSwitchEntry* entry = FindCommandSwitch(token.c_str() + 1);
    // A switch the table does not know, one that takes no argument, or one at the very end of argv
    // consumes no further argument.
    if (!entry || !entry->takesArgument || i + 1 >= argc) continue;
    ++i;
    out.push_back(entry->what == CommandSwitch::kInstallSkin ? AbsoluteName(argv[i], folder)
                                                             : std::string(argv[i]));
  }
  return out;
}

TArray<TString> BuildTokens(int argc, const char* const* argv) {
  TArray<TString> tokens;
  std::string self = ExecutablePath();
  // argv[0] is used only when the executable path comes back empty.
  if (self.empty() && argc > 0 && argv[0]) self = argv[0];
  tokens.Append(WideFromNarrow(self.c_str(), static_cast<int32_t>(self.size())));
  for (int i = 1; i < argc; ++i)
    tokens.Append(WideFromNarrow(argv[i]));
  EndSwitchesAtDoubleDash(&tokens, 1);
  return tokens;
}

std::string EncodeArgumentList(int argc, const char* const* argv) {
  std::string list;
  for (int i = 1; i < argc; ++i) {
    list += argv[i];
    list += '\0';
  }
  return list;
}

TArray<TString> DecodeArgumentList(std::string_view bytes) {
  TArray<TString> tokens;
  while (!bytes.empty()) {
    // With no NUL left, find answers npos, and min clamps the end to the remaining size, so
    // trailing bytes become one last token and remove_prefix empties the view; "a\0b" gives "a"
    // and "b".
    const size_t end = std::min(bytes.find('\0'), bytes.size());
    tokens.Append(WideFromNarrow(bytes.data(), static_cast<int32_t>(end)));
    bytes.remove_prefix(std::min(end + 1, bytes.size()));
  }
  EndSwitchesAtDoubleDash(&tokens, 0);
  return tokens;
}

TArray<TString> SplitCommandText(const TString& text) {
  TArray<TString> tokens;
  TokenizeWide(text.c_str(), static_cast<int32_t>(text.Length()), LauncherSpec(), &tokens);
  return tokens;
}

TArray<TString> SplitCommandBytes(std::string_view bytes) {
  const size_t nul = bytes.find('\0');
  // Only the text before the first NUL is split.
  if (nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  TArray<TString> tokens =
      SplitCommandText(WideFromNarrow(bytes.data(), static_cast<int32_t>(bytes.size())));
  EndSwitchesAtDoubleDash(&tokens, 0);
  return tokens;
}

void EndSwitchesAtDoubleDash(TArray<TString>* tokens, uint32_t first) {
  uint32_t end = first;
  // Only the first "--" at or after `first` counts; a later "--" starts with '-' and becomes
  // "./--".
  while (end < tokens->Count() && !((*tokens)[end] == u"--"))
    ++end;
  // Without "--" the tokens are left exactly as they are.
  if (end == tokens->Count()) return;
  TArray<TString> rest;
  for (uint32_t i = 0; i < tokens->Count(); ++i) {
    if (i == end) continue;
    const TString& token = (*tokens)[i];
    if (i < end || token.IsEmpty()) {
      rest.Append(token);
    } else if (token[0] == u'-') {
      rest.Append(TString(u"./").Concat(token));
    } else if (token[0] == u'/' && token.FindChar(u'/', 1) < 0) {
      rest.Append(TString(u"/.").Concat(token));
    } else {
      rest.Append(token);
    }
  }
  *tokens = std::move(rest);
}

bool IsServerStart(const TArray<TString>& tokens) {
  // Index 0 is the program's path, so the search starts at 1.
  for (uint32_t i = 1; i < tokens.Count(); ++i) {
    if (tokens[i] == u"-s") return true;
  }
  return false;
}

}  // namespace vk2::launcher
