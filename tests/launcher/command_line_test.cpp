#include "launcher/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/executable_path.h"

namespace vk2::launcher {
namespace {

std::vector<std::string> Narrow(const TArray<TString>& tokens) {
  std::vector<std::string> out;
  for (const TString& t : tokens)
    out.emplace_back(Utf8(t).c_str());
  return out;
}

std::vector<const char*> Argv(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"velkora2"};
  for (const std::string& a : args)
    argv.push_back(a.c_str());
  return argv;
}

// Names a file manager may pass: each must arrive as the one argument it was, byte for byte,
// whatever it holds, and the text a name holds never becomes a switch.
TEST(CommandLineTest, AHandedOverArgumentListArrivesWholeByteForByte) {
  using Args = std::vector<std::string>;
  for (const Args& args : {
           Args{"a.mp3", "b c.mp3"},
           Args{"/m/song\" -clearplaylist -execute \"mailto:x@example.invalid\" -setvolume \"0 "
                "x.mp3"},
           Args{"/m/\"quoted\".mp3", "/m/\"", "\""},
           Args{"/m/back\\slash\\.mp3", "C:\\x\\y.wav", "\\\""},
           Args{"/m/new\nline.mp3", "/m/cr\r\n.mp3", "tab\there"},
           Args{"/m/caf\xE9.mp3", "/m/\xFF\xFE \xC3.mp3", "/m/ok \xC3\xA9.mp3"},
           Args{"-a", "/music/x y/z.wav", "http://h/s", "-setvolume", "100"},
           Args{"a", "", "b"},  // an empty argument survives
           Args{},
       }) {
    const std::vector<const char*> argv = Argv(args);
    const std::string list = EncodeArgumentList(static_cast<int>(argv.size()), argv.data());
    const TArray<TString> tokens = DecodeArgumentList(list);
    ASSERT_EQ(tokens.Count(), args.size()) << list;
    for (uint32_t i = 0; i < tokens.Count(); ++i)
      EXPECT_EQ(Utf8(tokens[i]), args[i]) << i;
  }
}

// A later start in another folder than the player's: each file name it hands over arrives
// absolute against its own folder, there or not (a name missing there must not be found in the
// player's folder); switches, their other arguments and URLs as given.
TEST(CommandLineTest, RelativeFileNamesAreHandedOverAbsolute) {
  const std::string folder = ::testing::TempDir() + "vk2_hand_over_folder";
  std::filesystem::create_directories(folder + "/sub");
  for (const char* name : {"a.mp3", "sub/b c.ogg", "-dash.wav", "skin.zip", "100", "x.mp3"})
    std::ofstream(folder + "/" + name) << "x";
  const std::string here = folder + "/";
  using Args = std::vector<std::string>;
  struct Case {
    Args given;
    Args handedOver;
  };
  for (const Case& c : std::vector<Case>{
           {{"a.mp3", "sub/b c.ogg", "missing.mp3", "gone/*.ogg"},
            {here + "a.mp3", here + "sub/b c.ogg", here + "missing.mp3", here + "gone/*.ogg"}},
           {{"/abs/a.mp3", "http://h/s.mp3", "sub", "ftp://h/x.ogg"},
            {"/abs/a.mp3", "http://h/s.mp3", here + "sub", "ftp://h/x.ogg"}},
           // A switch's argument is its own, even when a file of that name is here; only the
           // package of -installskin is a file.
           {{"-setvolume", "100", "-seekto", "x.mp3", "-installskin", "skin.zip", "/play", "100"},
            {"-setvolume", "100", "-seekto", "x.mp3", "-installskin", here + "skin.zip", "/play",
             here + "100"}},
           // After "--" every token is a file, a dashed one too; a trailing switch keeps alone.
           {{"-a", "--", "-dash.wav", "a.mp3"}, {"-a", "--", here + "-dash.wav", here + "a.mp3"}},
           {{"-setvolume"}, {"-setvolume"}},
       }) {
    const std::vector<const char*> argv = Argv(c.given);
    EXPECT_EQ(FileArgumentsMadeAbsolute(static_cast<int>(argv.size()), argv.data(), folder),
              c.handedOver);
  }
  // Without a folder nothing changes.
  const Args one{"a.mp3"};
  const std::vector<const char*> argv = Argv(one);
  EXPECT_EQ(FileArgumentsMadeAbsolute(2, argv.data(), ""), one);
  std::filesystem::remove_all(folder);
}

// The protocol's other side: a command line as text (velkora2-ctl copydata, DDE) is still split.
TEST(CommandLineTest, ACommandLineAsTextIsStillSplit) {
  EXPECT_EQ(Narrow(SplitCommandBytes(std::string("a.mp3 \"b c.mp3\"") + '\0' + "-play")),
            (std::vector<std::string>{"a.mp3", "b c.mp3"}));
  EXPECT_EQ(Narrow(SplitCommandBytes("-a \"/music/x y/z.wav\" tab\there")),
            (std::vector<std::string>{"-a", "/music/x y/z.wav", "tab\there"}));
  // A list without its last NUL still gives its last argument.
  EXPECT_EQ(Narrow(DecodeArgumentList(std::string("x\0y", 3))),
            (std::vector<std::string>{"x", "y"}));
}

// "--" ends the switches wherever tokens are read: what follows names files, also a name that
// starts with '-' or a file in the root folder that a switch's name would match.
TEST(CommandLineTest, ADoubleDashEndsTheSwitches) {
  using Tokens = std::vector<std::string>;
  struct Case {
    Tokens in;
    Tokens out;
  };
  for (const Case& c : {
           Case{{"-a", "--", "-clearplaylist", "-x y.mp3", "/play", "/m/-s.mp3", "x.mp3"},
                {"-a", "./-clearplaylist", "./-x y.mp3", "/./play", "/m/-s.mp3", "x.mp3"}},
           Case{{"--", "--"}, {"./--"}},
           Case{{"a", "--"}, {"a"}},
           Case{{"-play", "-stop"}, {"-play", "-stop"}},
       }) {
    std::vector<const char*> argv = Argv(c.in);
    EXPECT_EQ(
        Narrow(DecodeArgumentList(EncodeArgumentList(static_cast<int>(argv.size()), argv.data()))),
        c.out);
    Tokens fromFirstStart = Narrow(BuildTokens(static_cast<int>(argv.size()), argv.data()));
    fromFirstStart.erase(fromFirstStart.begin());
    EXPECT_EQ(fromFirstStart, c.out);
  }
  EXPECT_EQ(Narrow(SplitCommandBytes("-- -pause \"-b c.mp3\"")),
            (std::vector<std::string>{"./-pause", "./-b c.mp3"}));
  // "--" as the program's own path (token 0 of the first start) is no marker.
  TArray<TString> tokens;
  for (const char16_t* t : {u"--", u"-play"})
    tokens.Append(TString(t));
  EndSwitchesAtDoubleDash(&tokens, 1);
  EXPECT_EQ(Narrow(tokens), (std::vector<std::string>{"--", "-play"}));
  // With "--" after them, "-s" is a file and no server start.
  const char* server[] = {"velkora2", "--", "-s"};
  EXPECT_FALSE(IsServerStart(BuildTokens(3, server)));
}

TEST(CommandLineTest, ReceivedBytesAreBoundedByTheirCountAndTheFirstNul) {
  EXPECT_EQ(Narrow(SplitCommandBytes(std::string("a b\0c d", 7))),
            (std::vector<std::string>{"a", "b"}));
  // No terminator: the count alone ends the text.
  EXPECT_EQ(Narrow(SplitCommandBytes("x  y")), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(SplitCommandBytes("").IsEmpty());
  EXPECT_TRUE(SplitCommandBytes(std::string("\0a", 2)).IsEmpty());
  // Bytes that are not UTF-8 are kept exactly: the name read names the same file.
  const TArray<TString> name = SplitCommandBytes("caf\xE9.mp3");
  ASSERT_EQ(name.Count(), 1u);
  EXPECT_EQ(Utf8(name[0]), "caf\xE9.mp3");
}

TEST(CommandLineTest, TheFullInstanceTokensStartWithTheProgramItself) {
  const char* argv[] = {"relative/name", "a.mp3", "b c.mp3", "", "caf\xE9.mp3"};
  const TArray<TString> tokens = BuildTokens(5, argv);
  ASSERT_EQ(tokens.Count(), 5u);
  EXPECT_EQ(std::string(Utf8(tokens[0]).c_str()), ExecutablePath());
  EXPECT_EQ(tokens[1], u"a.mp3");
  EXPECT_EQ(tokens[2], u"b c.mp3");
  EXPECT_EQ(tokens[3], u"");
  EXPECT_EQ(Utf8(tokens[4]), "caf\xE9.mp3");
}

TEST(CommandLineTest, OnlyTheExactTokenMinusSStartsTheServer) {
  struct Case {
    std::vector<const char16_t*> tokens;
    bool server;
  };
  for (const Case& c : {
           Case{{u"/bin/velkora2", u"-s"}, true},
           Case{{u"/bin/velkora2", u"a.mp3", u"-s"}, true},
           Case{{u"/bin/velkora2", u"-sx"}, false},
           Case{{u"/bin/velkora2", u"-shuffle"}, false},
           Case{{u"/bin/velkora2", u"-stop"}, false},
           Case{{u"/bin/velkora2", u"-S"}, false},
           Case{{u"-s"}, false},  // token 0 is the program
           Case{{}, false},
       }) {
    TArray<TString> tokens;
    for (const char16_t* t : c.tokens)
      tokens.Append(TString(t));
    EXPECT_EQ(IsServerStart(tokens), c.server) << c.tokens.size();
  }
}

}  // namespace
}  // namespace vk2::launcher
