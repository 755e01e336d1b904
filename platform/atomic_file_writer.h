// A file replaced atomically from contents that arrive piece by piece (a download, a document
// written as it is made). The pieces go to a claimed temporary file in the target's folder;
// Commit flushes it to disk and renames it over the target, Abandon (or destruction before a
// Commit) removes it. Readers, and a crash at any moment, see the old file or the whole new
// one, never a part; a writer killed half-way leaves only a temporary that the next sweep of
// dead temporaries removes.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <system_error>

namespace vk2 {

// The permission bits a replacement gets.
struct FileModes {
  mode_t newFile = 0600;      // a file made where there was none, or where a link was
  bool keepExisting = false;  // a file already there keeps its own bits; else it gets newFile
};
// A file the player keeps for the user (settings, registrations, the kept playlist): his alone,
// 0600 whatever mode the file it replaces had.
inline constexpr FileModes kPrivateFile{0600, false};
// A document the person keeps where he chooses: a file already there keeps its permissions, a
// new one gets `newFile`.
constexpr FileModes DocumentModes(mode_t newFile) {
  return {newFile, true};
}

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter() { Abandon(); }

  // Starts a replacement of `path`, with the permissions `modes` gives. A symbolic link at
  // `path` is replaced by the file, never written through: what it names, wherever that lies,
  // is left as it is, and a dangling one makes no file where it points.
  std::error_code Begin(const std::string& path, FileModes modes = kPrivateFile);
  std::error_code Write(std::string_view piece);
  // Puts everything written in place of the target. On failure the old file is untouched and
  // the temporary is gone.
  std::error_code Commit();
  // Drops what was written; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  // The temporary being written (empty when none).
  const std::string& TemporaryPath() const { return temp_; }

 private:
  int fd_ = -1;
  mode_t mode_ = 0600;
  std::string target_;
  std::string folder_;
  std::string temp_;
};

// `mode` less the process's umask, as a plain open() would create a file: for files a person
// saves where he chooses. The umask is read, not set and put back, which would change it for
// every other thread meanwhile; 022 is taken when it cannot be read.
mode_t ModeLessUmask(mode_t mode);

// True for the names the writer gives its temporary files (".<name>.tmp-XXXXXX").
bool IsAtomicWriteTemporary(std::string_view name);

}  // namespace vk2
