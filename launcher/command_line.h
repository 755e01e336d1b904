// The launcher's command lines: the full instance's tokens, the argument list a later start
// hands over, and how the receiving side reads that list or a command line's text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/containers/tarray.h"
#include "foundation/text/tstring.h"

namespace vk2::launcher {

// Token 0 is the program's own path (from /proc/self/exe; argv[0] only when that cannot be
// read), then argv[1..] as they are: the shell has split and unquoted them already. Each
// argument's bytes are kept exactly (see WideFromNarrow), and "--" ends the switches
// (EndSwitchesAtDoubleDash).
TArray<TString> BuildTokens(int argc, const char* const* argv);

// A later start's own hand-over carries argv[1..] as a list, not as a command line: the
// copy-data identifier (the message's lParam) says so, and the bytes are every argument followed
// by a NUL. Nothing in an argument is special, so each arrives whole, exactly as the shell gave
// it: a name holding quotes, blanks or newlines can never split into switches. Any other
// copy-data (velkora2-ctl copydata, other programs) is a command line for SplitCommandBytes.
inline constexpr int64_t kArgumentListCopyId = 0x41324B56;  // "VK2A"
std::string EncodeArgumentList(int argc, const char* const* argv);
// A player running in another folder would read a relative name against its own folder, so a
// later start makes each file name it hands over absolute against `folder` (its own): a plain
// token, the file of -installskin, and everything after "--", whether the file is there or not
// (a missing one is then told as missing). Switches, their other arguments and URLs ("://")
// pass as given. Returns argv[1..].
std::vector<std::string> FileArgumentsMadeAbsolute(int argc, const char* const* argv,
                                                   const std::string& folder);
// The tokens of an argument list, from index 0; "--" ends the switches. Bytes after the last
// NUL are one more argument.
TArray<TString> DecodeArgumentList(std::string_view bytes);

// Splits text as the launcher does everywhere: blanks separate, double quotes group, nothing
// else is special (tabs do not separate).
TArray<TString> SplitCommandText(const TString& text);
// Copy-data and DDE bytes: the text runs to the first NUL or the end of the bytes, whichever
// comes first (the sender's count bounds it); UTF-8, bytes that are not UTF-8 kept exactly.
// "--" ends the switches.
TArray<TString> SplitCommandBytes(std::string_view bytes);

// After a token that is exactly "--" (removed), no token is a switch: one that starts with '-'
// becomes "./" + token, the same file; one that names a file in the root folder ("/play", which
// the dispatcher would take for the switch /play) becomes "/." + token. Tokens before `first`
// (the program's own path) are left alone. A file whose name starts with '-' is played as
// `velkora2 -- -name.mp3`.
void EndSwitchesAtDoubleDash(TArray<TString>* tokens, uint32_t first);

// True when a token from index 1 on is exactly "-s": the media core server start. (Only the
// exact token: -shuffle, -stop or -seek as the first start's arguments start the player.)
bool IsServerStart(const TArray<TString>& tokens);

}  // namespace vk2::launcher
