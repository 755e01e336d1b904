#include "oru/services/console_object.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/format/formatter.h"
#include "foundation/util/result.h"
#include "interfaces/ids.h"
#include "oru/core/text_util.h"
#include "platform/registry/file_stamp.h"
#include "platform/regular_file.h"
#include "platform/user_folders.h"

namespace vk2::oru {

// Owned by the runtime's services; references only count.
ConsoleObject::ConsoleObject(std::string logPath)
    : ComObject(Lifetime::kOwnedElsewhere), logPath_(std::move(logPath)) {}

ConsoleObject::~ConsoleObject() {
  CloseLog();
}

int32_t ConsoleObject::AddRemoveListener(MConsoleListener* listener, int32_t add) {
  if (!listener) return kErrMissingArg;
  // A removed listener is about to go: let the writes under way on other threads finish
  // calling it first.
  return add ? listeners_.Add(listener) : listeners_.RemoveAndWait(listener);
}

void ConsoleObject::LogLocked(int32_t level, const std::string& text) {
  if (!diskLogging_) return;
  if (log_ && logBytes_ >= kLogLimitBytes) {
    // The log is bounded: the full one becomes the previous log, replacing the one before.
    std::fclose(log_);
    log_ = nullptr;
    std::rename(logPath_.c_str(), (logPath_ + ".1").c_str());
  }
  if (!log_ && !OpenLogLocked()) return;
  const int written = std::fprintf(log_, "[%d] %s", level, text.c_str());
  if (written > 0) logBytes_ += static_cast<uint64_t>(written);
  if (text.empty() || text.back() != '\n') {
    std::fputc('\n', log_);
    ++logBytes_;
  }
  std::fflush(log_);
}

bool ConsoleObject::OpenLogLocked() {
  if (logPath_.empty() || MakeFolders(ParentFolder(logPath_))) return false;
  // Appended to only as the regular file it is: a link would send the lines wherever it points,
  // and a named pipe would hold the writer until someone read it.
  int fd = -1;
  std::error_code ec =
      OpenRegularFile(logPath_, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, &fd, 0600);
  if (!ec && !(log_ = ::fdopen(fd, "ae"))) {
    ec = {errno, std::generic_category()};
    ::close(fd);
  }
  if (ec) {
    // Said once for each reason, not for every line.
    if (ec != logRefusal_) {
      logRefusal_ = ec;
      const std::string why =
          ec == std::errc::too_many_symbolic_link_levels ? "it is a symbolic link" : ec.message();
      std::fprintf(stderr, "velkora2: the console log %s is not written: %s\n", logPath_.c_str(),
                   why.c_str());
    }
    return false;
  }
  logRefusal_ = {};
  struct stat st {};
  logBytes_ = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  return true;
}

ConsoleObject::Entry* ConsoleObject::OpenEntryLocked(int32_t level) {
  const uint64_t held = openEntries_[static_cast<size_t>(level)];
  if (held == 0 || held - 1 < firstIndex_) return nullptr;
  return &entries_[static_cast<size_t>(held - 1 - firstIndex_)];
}

void ConsoleObject::LogTailLocked(Entry& entry) {
  // An empty line is a line too; an ended entry whose text all went before adds nothing.
  if (entry.logged < entry.text.size() || !entry.inLog) {
    LogLocked(entry.level, entry.text.substr(entry.logged));
  }
  entry.logged = entry.text.size();
  entry.inLog = true;
}

void ConsoleObject::LogOpenEntriesLocked(int32_t except) {
  for (int32_t level = 1; level < static_cast<int32_t>(openEntries_.size()); ++level) {
    if (level == except) continue;
    Entry* open = OpenEntryLocked(level);
    if (!open) continue;
    if (open->logged < open->text.size()) LogTailLocked(*open);
    // A more severe line ends it ("initialize visuals..." then the error "failed"); less severe
    // ones pass it by, and its end still joins it in the console.
    if (except > level) {
      open->open = false;
      openEntries_[static_cast<size_t>(level)] = 0;
    }
  }
}

void ConsoleObject::Append(int32_t level, std::string text, bool endLine) {
  level = std::clamp(level, 1, 7);
  {
    std::lock_guard lock(mutex_);
    // A line begun at this level goes on where it is, whatever less severe lines came since.
    Entry* entry = OpenEntryLocked(level);
    if (entry) {
      entry->text += text;
      entry->open = !endLine;
    } else {
      entries_.push_back(Entry{level, std::move(text), !endLine, 0, false});
      openEntries_[static_cast<size_t>(level)] = endLine ? 0 : firstIndex_ + entries_.size();
      while (entries_.size() > kKeptEntries) {
        Entry& oldest = entries_.front();
        // A line begun and never ended still reaches the log as it stands.
        if (oldest.open) {
          LogTailLocked(oldest);
          openEntries_[static_cast<size_t>(oldest.level)] = 0;
        }
        entries_.pop_front();
        ++firstIndex_;
      }
      entry = &entries_.back();
    }
    if (endLine) {
      openEntries_[static_cast<size_t>(level)] = 0;
      LogOpenEntriesLocked(level);
      LogTailLocked(*entry);
    }
  }
  // Outside the lock: a listener may read the console back.
  listeners_.Fire([](MConsoleListener* l) { l->OnConsoleNotify(kConsoleNewOutput); });
}

int32_t ConsoleObject::Write(int32_t level, const char16_t* text, int32_t endLine) {
  if (!text) return kErrMissingArg;
  Append(level, Utf8(text), endLine != 0);
  return 0;
}

void ConsoleObject::WriteUtf8(int32_t level, const std::string& text) {
  Append(level, text, true);
}

int32_t ConsoleObject::PrintfArgs(int32_t level, const char16_t* format, FormatArgs args) {
  if (!format) return kErrMissingArg;
  int32_t length = FormatWideArgs(nullptr, 0, format, args);
  if (length < 0) return length;
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  FormatWideArgs(text.data(), length + 1, format, args);
  text.resize(static_cast<size_t>(length));
  Append(level, Utf8(text.c_str()), true);
  return length;
}

int32_t ConsoleObject::GetNewest(uint32_t* newestIndex, uint32_t* count) {
  std::lock_guard lock(mutex_);
  if (entries_.empty()) return kErrNotFound;
  if (newestIndex) *newestIndex = static_cast<uint32_t>(firstIndex_ + entries_.size() - 1);
  if (count) *count = static_cast<uint32_t>(entries_.size());
  return 0;
}

int32_t ConsoleObject::GetEntry(TString* text, uint32_t index, int32_t* level) {
  std::lock_guard lock(mutex_);
  // Indices are 32-bit on the interface; compare in the same width.
  uint32_t first = static_cast<uint32_t>(firstIndex_);
  uint32_t offset = index - first;
  if (offset >= entries_.size()) return kErrNotFound;
  const Entry& e = entries_[offset];
  if (text) *text = Utf16(e.text);
  if (level) *level = e.level;
  return 0;
}

int32_t ConsoleObject::SetDiskLogging(bool enabled) {
  std::lock_guard lock(mutex_);
  // The first time the log is turned on it begins with what the console already holds, so that
  // it shows the start of the run, not only what came after the init script.
  const bool first = enabled && !diskLogging_ && !loggedOnce_;
  // What lines begun so far hold goes to the log before it closes.
  if (!enabled && diskLogging_) LogOpenEntriesLocked(0);
  diskLogging_ = enabled;
  if (first) {
    loggedOnce_ = true;
    for (Entry& e : entries_) {
      if (e.open) {
        // Written whole once it is ended.
        e.logged = 0;
        e.inLog = false;
        continue;
      }
      LogLocked(e.level, e.text);
      e.logged = e.text.size();
      e.inLog = true;
    }
  }
  if (!enabled && log_) {
    std::fclose(log_);
    log_ = nullptr;
  }
  return 0;
}

void ConsoleObject::CloseLog() {
  std::lock_guard lock(mutex_);
  // Lines begun and never ended are not lost with the log.
  LogOpenEntriesLocked(0);
  if (log_) std::fclose(log_);
  log_ = nullptr;
}

}  // namespace vk2::oru
