// The console: entries by index, listeners, levels and the disk log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "component/module/runtime_loader.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"
#include "oru/services/console_object.h"
#include "tests/oru/sandbox.h"
#include "tests/support/files.h"
#include "tests/support/named_pipe_watch.h"
#include "tests/support/temp_folder.h"

namespace vk2::test {
namespace {

class Listener : public MConsoleListener {
 public:
  explicit Listener(MConsole* console) : console_(console) {}
  bool OnConsoleNotify(uint32_t code) override {
    codes.push_back(code);
    // Reading the console back from the notification is allowed.
    uint32_t newest = 0, count = 0;
    console_->GetNewest(&newest, &count);
    return true;
  }
  std::vector<uint32_t> codes;

 private:
  MConsole* console_;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.Bound());
    console_ = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
    ASSERT_TRUE(console_);
  }
  std::string Entry(uint32_t index, int32_t* level = nullptr) {
    TString text;
    if (console_->GetEntry(&text, index, level) != 0) return "<none>";
    return Utf8(text).c_str();
  }

  Sandbox sandbox_;
  RuntimeSession session_;
  RefPtr<MConsole> console_;
};

TEST_F(ConsoleTest, EntriesAreKeptByIndexWithTheirLevels) {
  uint32_t newest = 7, count = 7;
  EXPECT_EQ(console_->GetNewest(&newest, &count), -5);
  EXPECT_EQ(newest, 7u);
  const uint32_t base = 0;
  ASSERT_EQ(console_->Write(kConsoleWarning, u"first\n", 1), 0);
  ASSERT_EQ(console_->Printf(kConsoleError, u"%u Interface(s) found\n", 3u), 21);
  ASSERT_EQ(console_->GetNewest(&newest, &count), 0);
  EXPECT_EQ(newest, base + 1);
  int32_t level = 0;
  EXPECT_EQ(Entry(base, &level), "first\n");
  EXPECT_EQ(level, kConsoleWarning);
  EXPECT_EQ(Entry(base + 1, &level), "3 Interface(s) found\n");
  EXPECT_EQ(level, kConsoleError);
  EXPECT_EQ(Entry(base + 2), "<none>");
  // Levels outside 1..7 are brought into range.
  ASSERT_EQ(console_->Write(99, u"loud", 1), 0);
  EXPECT_EQ(Entry(base + 2, &level), "loud");
  EXPECT_EQ(level, 7);
}

// Each per-user folder the runtime does not use (here: every user may write where it lies) is
// named in the console from the start, the streams' cache too, which only a stream reader uses.
TEST(ConsoleFoldersTest, RefusedFoldersAreNamedInTheConsoleAtTheStart) {
  Sandbox sandbox;
  for (const char* base : {"config", "state", "cache"})
    ASSERT_EQ(::chmod((sandbox / base).c_str(), 0777), 0);
  testing::internal::CaptureStderr();
  std::vector<std::string> lines;
  {
    RuntimeSession session;
    ASSERT_TRUE(session.Bound());
    RefPtr<MConsole> console = CreateRuntimeObject<MConsole>(kServiceClass, kIID_MConsole);
    ASSERT_TRUE(console);
    uint32_t newest = 0, count = 0;
    ASSERT_EQ(console->GetNewest(&newest, &count), 0);
    for (uint32_t i = 0; i < count; ++i) {
      TString text;
      if (console->GetEntry(&text, newest + 1 - count + i, nullptr) == 0)
        lines.push_back(Utf8(text).c_str());
    }
  }
  testing::internal::GetCapturedStderr();
  for (const char* kind : {"configuration", "state", "cache"}) {
    SCOPED_TRACE(kind);
    const std::string base = sandbox / (kind == std::string("configuration") ? "config" : kind);
    const std::string named = std::string("the ") + kind + " folder " + base + "/velkora2";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                              return line.find(named + " is not used") != std::string::npos;
                            }),
              1);
  }
}

TEST_F(ConsoleTest, AnOpenEntryIsContinuedByTheNextWrite) {
  uint32_t newest = 0;
  console_->Write(kConsoleInfo, u"start", 1);
  console_->GetNewest(&newest, nullptr);
  console_->Write(kConsoleProgress, u"loading", 0);
  console_->Write(kConsoleProgress, u"... done", 1);
  console_->Write(kConsoleProgress, u"next", 1);
  EXPECT_EQ(Entry(newest + 1), "loading... done");
  EXPECT_EQ(Entry(newest + 2), "next");
}

TEST_F(ConsoleTest, OnlyTheNewestEntriesAreKept) {
  uint32_t before = 0;
  console_->GetNewest(&before, nullptr);
  for (size_t i = 0; i < oru::ConsoleObject::kKeptEntries + 5; ++i) {
    console_->Printf(kConsoleInfo, u"line %u", static_cast<uint32_t>(i));
  }
  uint32_t newest = 0, count = 0;
  ASSERT_EQ(console_->GetNewest(&newest, &count), 0);
  EXPECT_EQ(count, oru::ConsoleObject::kKeptEntries);
  EXPECT_EQ(Entry(newest), "line " + std::to_string(oru::ConsoleObject::kKeptEntries + 4));
  EXPECT_EQ(Entry(newest - count), "<none>");
  EXPECT_EQ(Entry(before + 1), "<none>");
}

TEST_F(ConsoleTest, ListenersHearNewOutput) {
  Listener listener(console_.Get());
  ASSERT_EQ(console_->AddRemoveListener(&listener, 1), 0);
  EXPECT_EQ(console_->AddRemoveListener(&listener, 1), -6);
  console_->Write(kConsoleInfo, u"a", 1);
  console_->Printf(kConsoleInfo, u"%s", u"b");
  EXPECT_EQ(listener.codes, (std::vector<uint32_t>{kConsoleNewOutput, kConsoleNewOutput}));
  ASSERT_EQ(console_->AddRemoveListener(&listener, 0), 0);
  EXPECT_EQ(console_->AddRemoveListener(&listener, 0), -5);
  console_->Write(kConsoleInfo, u"c", 1);
  EXPECT_EQ(listener.codes.size(), 2u);
}

// The log begins with what the console held when it was first turned on (the start of the run:
// the init script turns it on), then holds what was written while it was on; lines written
// while it was turned off again stay out of it.
TEST_F(ConsoleTest, DiskLogHoldsTheStartOfTheRunAndWhatWasWrittenWhileItWasOn) {
  console_->Write(kConsoleInfo, u"before", 1);
  console_->Write(kConsoleInfo, u"half a line", 0);
  ASSERT_EQ(console_->SetDiskLogging(true), 0);
  console_->Write(kConsoleWarning, u"caf\u00e9", 1);
  console_->Printf(kConsoleError, u"failed: %d\n", -5);
  ASSERT_EQ(console_->SetDiskLogging(false), 0);
  console_->Write(kConsoleInfo, u"after", 1);
  ASSERT_EQ(console_->SetDiskLogging(true), 0);
  console_->Write(kConsoleInfo, u"again", 1);
  // The half line goes as it stands once a line of another level follows it.
  EXPECT_EQ(ReadTextFile(sandbox_.ConsoleLogPath()),
            "[1] before\n[1] half a line\n[6] caf\xC3\xA9\n[7] failed: -5\n[1] again\n");
}

// Lines begun without their end and lines of other levels written meanwhile (a step announced
// while the media core logs its own lines): every byte reaches the log, each line whole; a line
// begun goes as it stands once a line of another level follows, its end then as a line of its
// own; in the console its end joins it past less severe lines, and a more severe one ends it.
TEST(ConsoleDiskLogTest, ALineBegunAndLinesOfOtherLevelsAllReachTheLog) {
  struct Write {
    int32_t level;
    const char16_t* text;
    int32_t endLine;
  };
  struct Case {
    const char* name;
    std::vector<Write> writes;
    const char* log;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"another level between",
       {{2, u"initialize audiosystem...", 0},
        {1, u"core: one", 1},
        {1, u"core: two", 1},
        {2, u"done", 1}},
       "[2] initialize audiosystem...\n[1] core: one\n[1] core: two\n[2] done\n",
       {"initialize audiosystem...done", "core: one", "core: two"}},
      {"nothing between",
       {{2, u"initialize audiosystem...", 0}, {2, u"done", 1}, {1, u"core", 1}},
       "[2] initialize audiosystem...done\n[1] core\n",
       {"initialize audiosystem...done", "core"}},
      {"two levels begun",
       {{2, u"a", 0}, {6, u"b", 0}, {2, u"c", 1}, {6, u"d", 1}},
       "[6] b\n[2] ac\n[6] d\n",
       {"ac", "bd"}},
      {"ended by a failure",
       {{2, u"initialize visuals...", 0},
        {7, u"failed", 1},
        {2, u"load language...", 0},
        {2, u"succeeded", 1}},
       "[2] initialize visuals...\n[7] failed\n[2] load language...succeeded\n",
       {"initialize visuals...", "failed", "load language...succeeded"}},
      {"begun and never ended", {{7, u"half", 0}}, "[7] half\n", {"half"}},
      {"an empty line", {{2, u"", 1}, {2, u"x", 0}, {2, u"", 1}}, "[2] \n[2] x\n", {"", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder / "console.log";
    oru::ConsoleObject console(path);
    ASSERT_EQ(console.SetDiskLogging(true), 0);
    for (const Write& w : c.writes)
      ASSERT_EQ(console.Write(w.level, w.text, w.endLine), 0);
    // Turned off, the log holds what the console was given.
    ASSERT_EQ(console.SetDiskLogging(false), 0);
    EXPECT_EQ(ReadTextFile(path), c.log);
    uint32_t newest = 0, count = 0;
    ASSERT_EQ(console.GetNewest(&newest, &count), 0);
    std::vector<std::string> entries;
    for (uint32_t i = newest + 1 - count; i <= newest; ++i) {
      TString text;
      ASSERT_EQ(console.GetEntry(&text, i, nullptr), 0);
      entries.emplace_back(Utf8(text).c_str());
    }
    EXPECT_EQ(entries, c.entries);
  }
}

// A log left on for long keeps the newest lines and at most twice its limit on disk: the full log
// moves aside once, replacing the one moved aside before it.
TEST(ConsoleDiskLogTest, StaysWithinItsLimitKeepingTheNewestLines) {
  TempFolder folder;
  const std::string path = folder / "console.log";
  oru::ConsoleObject console(path);
  ASSERT_EQ(console.SetDiskLogging(true), 0);
  const std::string line(64 * 1024, 'x');
  const uint64_t lines = 3 * oru::ConsoleObject::kLogLimitBytes / line.size();
  for (uint64_t i = 0; i < lines; ++i)
    console.WriteUtf8(kConsoleInfo, line);
  console.WriteUtf8(kConsoleError, "the newest line");
  console.CloseLog();
  const auto limit = static_cast<int64_t>(oru::ConsoleObject::kLogLimitBytes);
  EXPECT_LE(FileSize(path), limit + 1024);
  EXPECT_GE(FileSize(path + ".1"), limit);
  EXPECT_LE(FileSize(path + ".1"), limit + static_cast<int64_t>(line.size()) + 16);
  const std::string text = ReadTextFile(path);
  EXPECT_NE(text.find("[7] the newest line\n"), std::string::npos);
}

// What lies at the log's name and is not a regular file of its own is not written to: a link is
// not followed (the lines would go wherever it points, another user's file among them), and a
// named pipe is refused at once rather than holding every writer of the console. The console
// itself goes on; the refusal is said once on stderr.
TEST(ConsoleDiskLogTest, ALinkOrANamedPipeAtTheLogsNameIsNotWrittenTo) {
  TempFolder folder;
  const std::string path = folder / "console.log";
  const std::string target = folder / "elsewhere";
  ASSERT_TRUE(WriteFile(target, {'t', 'h', 'e', 'i', 'r', 's', '\n'}));
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  {
    oru::ConsoleObject console(path);
    ASSERT_EQ(console.SetDiskLogging(true), 0);
    testing::internal::CaptureStderr();
    console.WriteUtf8(kConsoleInfo, "one");
    console.WriteUtf8(kConsoleInfo, "two");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadTextFile(target), "theirs\n") << "the link was followed";
    EXPECT_EQ(said,
              "velkora2: the console log " + path + " is not written: it is a symbolic link\n");
    uint32_t newest = 0, count = 0;
    EXPECT_EQ(console.GetNewest(&newest, &count), 0);
    EXPECT_EQ(count, 2u);
  }
  ASSERT_EQ(::unlink(path.c_str()), 0);
  ASSERT_TRUE(MakeNamedPipe(path));
  oru::ConsoleObject console(path);
  ASSERT_EQ(console.SetDiskLogging(true), 0);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReturnsWithin(5000, path, [&] { console.WriteUtf8(kConsoleInfo, "one"); }))
      << "the write waited on the pipe";
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("is not written: not a regular file"), std::string::npos) << said;
}

}  // namespace
}  // namespace vk2::test
