// The runtime's console: the latest entries in memory, listeners told of new output, and an
// optional disk log.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "component/object/com_object.h"
#include "component/object/registration_list.h"
#include "interfaces/ids.h"
#include "interfaces/runtime/console.h"

namespace vk2::oru {

class ConsoleObject final : public ComObject<ConsoleObject, Face<MConsole, kIID_MConsole>> {
 public:
  static constexpr size_t kKeptEntries = 2048;
  // Past this size the disk log starts afresh, the full one kept beside it as "<log>.1".
  static constexpr uint64_t kLogLimitBytes = 4u << 20;

  explicit ConsoleObject(std::string logPath);
  ~ConsoleObject() override;

  int32_t AddRemoveListener(MConsoleListener* listener, int32_t add) override;
  int32_t Write(int32_t level, const char16_t* text, int32_t endLine) override;
  int32_t PrintfArgs(int32_t level, const char16_t* format, FormatArgs args) override;
  int32_t GetNewest(uint32_t* newestIndex, uint32_t* count) override;
  int32_t GetEntry(TString* text, uint32_t index, int32_t* level) override;
  int32_t SetDiskLogging(bool enabled) override;

  void WriteUtf8(int32_t level, const std::string& text);
  void CloseLog();

 private:
  struct Entry {
    int32_t level;
    std::string text;    // UTF-8
    bool open;           // a later write of the same level continues it
    size_t logged = 0;   // how much of text has been through the disk log
    bool inLog = false;  // some of it has
  };

  void Append(int32_t level, std::string text, bool endLine);
  // The entry of `level` a later write continues, or null.
  Entry* OpenEntryLocked(int32_t level);
  // Writes what the log has not had of `entry` as a line of its own.
  void LogTailLocked(Entry& entry);
  // Before a line of level `except` (0: none) goes to the log: the open entries of every other
  // level as far as they go, so that a line begun, which might never be ended, is not held back
  // by lines of other levels. Those less severe than `except` are ended by it.
  void LogOpenEntriesLocked(int32_t except);
  void LogLocked(int32_t level, const std::string& text);
  // Opens the disk log for appending; false (said once on stderr) when it is not a regular
  // file of its own name: a link, a named pipe, a device.
  bool OpenLogLocked();

  std::mutex mutex_;
  std::deque<Entry> entries_;
  uint64_t firstIndex_ = 0;  // index of entries_.front()
  // For each level, the index + 1 of its open entry; 0 while it has none.
  std::array<uint64_t, 8> openEntries_{};
  RegistrationList<MConsoleListener*> listeners_;
  std::string logPath_;
  FILE* log_ = nullptr;
  uint64_t logBytes_ = 0;  // the open log's size
  bool diskLogging_ = false;
  bool loggedOnce_ = false;     // the log was on before in this run, with what came before it
  std::error_code logRefusal_;  // why the log could not be opened last, said once
};

}  // namespace vk2::oru
