// Splits the input as the launcher splits the bytes of a command line (velkora2-ctl copydata, a
// DDE execute request), and checks that a later start's argument list carries those tokens
// across whole: every token, whatever it holds, arrives as itself, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vk2;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TArray<TString> tokens = launcher::SplitCommandBytes(bytes);
  size_t total = 0;
  for (const TString& t : tokens)
    total += t.Length();
  if (total > size + 2 * tokens.Count()) std::abort();  // a unit a byte, "./" for a file after "--"

  std::vector<std::string> args{"velkora2"};
  for (const TString& t : tokens)
    args.push_back(Utf8(t));
  std::vector<const char*> argv;
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  const std::string list = launcher::EncodeArgumentList(static_cast<int>(argv.size()), argv.data());
  const TArray<TString> again = launcher::DecodeArgumentList(list);
  if (again.Count() != tokens.Count()) std::abort();
  for (uint32_t i = 0; i < tokens.Count(); ++i) {
    if (!(again[i] == tokens[i]) || Utf8(again[i]) != args[i + 1]) std::abort();
  }
  // The raw input as an argument list never fails, and never yields more than a token a byte.
  if (launcher::DecodeArgumentList(bytes).Count() > size) std::abort();
  return 0;
}
