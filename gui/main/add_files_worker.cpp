#include "gui/main/add_files_worker.h"

#include <sys/stat.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "foundation/util/result.h"
#include "gui/main/file_kinds.h"
#include "interfaces/gui/gui_application.h"
#include "platform/abandonable_call.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/regular_file.h"
#include "platform/thread.h"

namespace vk2::gui {
namespace {

// A name of something there that is neither a regular file nor a folder (a named pipe, a
// device); the look does not open it, and on a share that stopped answering it is given up on
// as the add's own look was.
bool IsNotARegularFile(const TString& entry) {
  struct stat st {};
  return !StatWithin(Utf8(entry), kPathLookLimitMs, &st) && !S_ISREG(st.st_mode) &&
         !S_ISDIR(st.st_mode);
}

// How long the exit lets the jobs queued before it run. Then the jobs not begun are dropped and
// the one under way ends at its next name: the exit waits no longer than the look under way,
// which is given up on within kPathLookLimitMs.
constexpr uint32_t kExitJoinLimitMs = kPathLookLimitMs;

}  // namespace

struct AddFilesWorker::Shared {
  std::recursive_mutex mutex;
  std::deque<AddFilesJob> queue;
  Event wake{EventReset::kAuto};
  bool stop = false;
  std::atomic<bool> dropRest{false};  // the exit no longer waits: the job under way ends
  Thread thread;
};

AddFilesWorker::AddFilesWorker(AddFilesServices* services, MListenerList* status)
    : services_(services), status_(status), shared_(std::make_shared<Shared>()) {
  std::shared_ptr<Shared> shared = shared_;
  shared_->thread.Start([this, shared] { Run(shared); });
}

AddFilesWorker::~AddFilesWorker() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    if (shared_->thread.IsCurrent()) shared_->queue.clear();
  }
  shared_->wake.Set();
  if (shared_->thread.IsCurrent()) {
    shared_->thread.Detach();
  } else if (!shared_->thread.Join(nullptr, kExitJoinLimitMs)) {
    {
      std::lock_guard lock(shared_->mutex);
      shared_->queue.clear();
    }
    shared_->dropRest.store(true, std::memory_order_relaxed);
    shared_->thread.Join();
  }
}

bool AddFilesWorker::IsStarted() const {
  return shared_->thread.IsStarted();
}

int32_t AddFilesWorker::QueueFiles(const TString& playlistName, const TArray<TString>& files,
                                   uint32_t flags, bool nameInList) {
  if (files.IsEmpty()) return kOk;
  AddFilesJob job;
  job.playlistName = nameInList ? files[0] : playlistName;
  job.files = files;
  job.flags = flags;
  job.startIndex = nameInList ? 1 : 0;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(job));
  }
  shared_->wake.Set();
  return kOk;
}

void AddFilesWorker::Run(const std::shared_ptr<Shared>& shared) {
  for (;;) {
    shared->wake.Wait();
    for (;;) {
      AddFilesJob job;
      {
        std::lock_guard lock(shared->mutex);
        // The stop flag counts only once the queue is empty: jobs queued before it still run.
        if (shared->queue.empty()) {
          if (shared->stop) return;
          break;
        }
        job = std::move(shared->queue.front());
        shared->queue.pop_front();
      }
      int32_t result = AddFilesToPlaylist(job);
      if (result >= 0) continue;
      TString message = services_->ErrorMessage(result);
      if (message.IsEmpty()) message = u"unknown error";
      status_->Post(TString::Format(u"Unable to add files to playlist - %s", message),
                    kStatusError);
    }
  }
}

void AddFilesWorker::ReportSkipped(const TString& entry, int32_t code) {
  // The generic loader answers a name that is no file, folder, pattern or stream this way.
  if (code == kErrNoInterface) {
    status_->Post(TString::Format(u"File not found: %s", entry), kStatusError);
    return;
  }
  TString message = services_->ErrorMessage(code);
  // A named pipe or a device is refused before it is read: what it is says more than that it
  // could not be read.
  // A name whose file system did not answer is not looked at again.
  if (code != kErrTimedOut && IsNotARegularFile(entry))
    message = Utf16(NotARegularFileError().message());
  if (message.IsEmpty()) message = u"unknown error";
  status_->Post(TString::Format(u"Unable to add %s - %s", entry, message), kStatusError);
}

int32_t AddFilesWorker::AddFilesToPlaylist(const AddFilesJob& job) {
  uint64_t lastReport = CurrentClock().NowMs();
  TString tempName;
  int32_t result = services_->CreateTemporaryPlaylist(job.playlistName, &tempName);
  if (result < 0) return result;
  services_->FollowTemporary(tempName, job.playlistName, job.flags);

  // An entry that fails is reported and skipped: one missing name must not cost the others.
  uint32_t items = 0;
  for (uint32_t i = job.startIndex; i < job.files.Count(); ++i) {
    // The exit waits no longer: what is loaded so far is dropped with the rest.
    if (shared_->dropRest.load(std::memory_order_relaxed)) {
      items = 0;
      break;
    }
    const TString& entry = job.files[i];
    int32_t loaded = 0;
    if (IsInterfacePackage(entry)) {
      loaded = services_->InstallPackage(entry);
    } else if (IsVisualPluginFile(entry)) {
      loaded = services_->LoadVisual(entry);
    } else {
      loaded = services_->LoadEntry(tempName, entry);
      if (loaded > 0) items += static_cast<uint32_t>(loaded);
    }
    if (loaded < 0) ReportSkipped(entry, loaded);
    uint64_t now = CurrentClock().NowMs();
    if (now - lastReport > kProgressIntervalMs) {
      lastReport = now;
      status_->Post(TString::Format(u"Adding files to %s playlist... %u", job.playlistName, items),
                    kStatusProgress);
    }
  }
  // Nothing loaded leaves the target as it was, even for a replacing job.
  if (items > 0) {
    // A copy that failed is reported like a failed job, and nothing is played.
    bool played = false;
    result = services_->CopyToTarget(tempName, job.playlistName, job.flags, &played);
    // Play as the play button does: a paused player resumes, a stopped one plays its current
    // item (the first of the list when it has none), a playing one plays on. One Play a job: a
    // second, queued behind a stream still connecting, would open the stream again once the
    // first attempt gave up.
    if (result >= 0 && !played && (job.flags & kAddFilesPlayImmediately))
      services_->Play(job.playlistName);
  }
  services_->RemoveTemporaryPlaylist(tempName);
  return result < 0 ? result : static_cast<int32_t>(items);
}

}  // namespace vk2::gui
