// The player bridge: the user interface's one owner of the media core. It starts the core with
// the default playlist and player, publishes the core's script objects, restores the default
// playlist at start and saves it as it changes and at exit, turns player events into status texts,
// and looks players and playlists up by name for the rest of the module.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/containers/tarray.h"
#include "foundation/text/tstring.h"
#include "foundation/util/ref_ptr.h"
#include "gui/bridge/kept_playlist.h"
#include "gui/bridge/remote_option.h"
#include "gui/main/core_access.h"
#include "interfaces/core/core.h"
#include "interfaces/core/script_objects.h"
#include "interfaces/gui/listener_list.h"
#include "interfaces/runtime/preference_reports.h"
#include "interfaces/script/script_engine.h"
#include "interfaces/script/script_object.h"

namespace vk2::gui {

// What the bridge takes from the user interface; each may answer null while it starts or ends.
struct BridgeServices {
  // The GUI main object's status interface.
  std::function<MListenerList*()> status;
  // Adds a script object under the GUI main object's script object.
  std::function<void(MUnknown* object)> publish;
  std::function<MScriptEngine*()> engine;
  std::function<void(int32_t level, const TString& text)> log;
  // The song now playing changed: its display text, empty when none plays. On the core's
  // event thread.
  std::function<void(const TString& song)> songChanged;
};

class StatusListener final : public MCoreListener, public CoreAccess {
 public:
  // `folder` holds the default playlist file (made absolute against the current folder); empty:
  // there is no folder of the user's own, and the list is not kept.
  StatusListener(const TString& folder, BridgeServices services);
  ~StatusListener();
  StatusListener(const StatusListener&) = delete;
  StatusListener& operator=(const StatusListener&) = delete;

  // `tokens`: the first instance's command line, token 0 the program. The kept playlist is
  // read on a thread of its own and put in place in one step, so the caller (the GUI thread)
  // does not wait for a large file.
  bool StartCore(const TArray<TString>& tokens);
  // Waits, at most kRestoreWaitMs, for a restore under way; one still running then is left to
  // end by itself, and the list is not saved, so that the file it reads is not overwritten by a
  // list that lacks it.
  void StopCore();

  // Null before a successful start and after the stop.
  MCore* Core();
  const RemoteHost& Remote() const { return remote_; }
  TString DefaultPlaylistPath() const;
  // "Velkora 2 <version> (<build date>)".
  TString GetVersionText();

  // Without a core these answer kErrNoService.
  int32_t GetPlayer(RefPtr<MPlayer>* out, const TString& name);
  int32_t GetPlaylist(RefPtr<MPlaylist>* out, const TString& name);

  // CoreAccess
  RefPtr<MPlayer> FindPlayer(const TString& name) override;
  RefPtr<MPlaylist> FindPlaylist(const TString& name) override;
  int32_t AddTemporaryPlaylist(const TString& base, TString* name) override;
  int32_t RemovePlaylist(const TString& name) override;
  int32_t LoadIntoPlaylist(const TString& playlist, const TString& entry) override;
  TString ErrorMessage(int32_t code) override;
  bool AwaitRestore(uint32_t timeoutMs) override;
  void DropRestore() override;

  // MCoreListener: on the core's event thread.
  void OnCoreEvent(int32_t code, const TString& text, MPlayer* player) override;

 private:
  // The core with a reference, so it stays while a caller uses it outside the lock.
  RefPtr<MCore> HeldCore();
  bool CreateDefaults(MCore* core);
  void PublishScriptObjects(MCore* core, const TString& program);
  bool SavePlaylistWanted();
  struct Restore;
  // How the kept list's restore ended.
  struct KeptListOutcome {
    bool asSaved = false;   // the file holds the list as it stands
    bool fileKept = false;  // a file is there that was not read: it is not to be saved over
    TString problem;        // what the person is told; empty when all went well
  };
  // Reads the kept list at `path` and puts it at the top of `playlist`; a file that is no list
  // is set aside. On the restore's thread.
  static KeptListOutcome RestoreKeptList(MPlaylistLoader* loader, MPlaylist* playlist,
                                         const TString& path, const std::atomic<bool>* dropped);
  // Starts reading the kept playlist into the default playlist; the kept playlist is watched
  // once it is in place.
  void StartRestore();
  // True when the restore has ended (or none was started); it no longer reaches this object.
  bool EndRestore();
  // True when it wrote the file.
  bool SaveDefaultPlaylist();
  // A failure the person is to know of: in the status bar (and so the console) and on stderr.
  // `standing`: it also becomes the status bar's resting line, for a status bar that comes later.
  void Report(const TString& problem, bool standing = false);
  TString DisplayString();
  TString SongTitle();
  // The text a script's result gives; empty when it fails or gives no text.
  TString ScriptText(const char16_t* script);
  void Log(int32_t level, const TString& text);

  TString folder_;
  BridgeServices services_;
  RemoteHost remote_;
  std::mutex coreMutex_;
  RefPtr<MCore> core_;
  RefPtr<MScriptContainer> playlists_;
  RefPtr<MScriptContainer> players_;
  RefPtr<MPlayerHelper> helper_;
  RefPtr<MScriptObject> prefsObject_;
  // A playback failure is the status bar's resting line.
  std::atomic<bool> failureStanding_{false};
  // Saves the default playlist as it changes, while the core runs.
  KeptPlaylist kept_{[this] { return SaveDefaultPlaylist(); }};
  // Keeps the list as it stands the moment keeping it is turned on, not only at its next
  // change. Told on the thread that set the preference.
  class KeepingTurnedOn final : public MPreferenceChangeListener {
   public:
    explicit KeepingTurnedOn(StatusListener* owner) : owner_(owner) {}
    void OnPreferenceChanged(const TString& section, const TString& name) override;

   private:
    StatusListener* owner_;
  };
  KeepingTurnedOn keepingTurnedOn_{this};
  // The preferences' change listeners while keepingTurnedOn_ is one of them.
  RefPtr<MPreferenceReports> preferenceChanges_;
  std::shared_ptr<Restore> restore_;  // under coreMutex_; null when none was started
  // The kept file could not be read nor set aside: nothing is saved over it.
  std::atomic<bool> saveBarred_{false};
  std::mutex saveFailureMutex_;
  std::string lastSaveFailure_;  // under saveFailureMutex_
};

}  // namespace vk2::gui
