// A player on a fake media system and a fake playlist, with a listener that records events.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/player/player_factory.h"
#include "foundation/util/result.h"
#include "interfaces/core/player.h"
#include "tests/core/player/fakes/fake_error_registry.h"
#include "tests/core/player/fakes/fake_media_system.h"
#include "tests/fixtures/audio/memory_preferences.h"
#include "tests/support/event_record.h"
#include "tests/support/fake_playlist.h"

namespace vk2::test {

struct PlayerEventRecord {
  int32_t code;
  std::u16string text;
  bool operator==(const PlayerEventRecord&) const = default;
};

class EventRecorder final : public ComObject<EventRecorder, SilentFace<MPlayerListener>> {
 public:
  void OnEvent(MPlayer*, int32_t code, const char16_t* text) override {
    record_.Add({code, text ? text : u""});
  }
  // Waits until `count` events have arrived (10 s at most).
  bool WaitForCount(size_t count) { return record_.WaitForSize(count, std::chrono::seconds(10)); }
  // Waits for `marker` and the event after it, drops both and returns the codes before them.
  std::vector<int32_t> TakeUntil(const PlayerEventRecord& marker) {
    record_.WaitFor(
        [&](const std::vector<PlayerEventRecord>& events) {
          auto at = std::find(events.begin(), events.end(), marker);
          return at != events.end() && std::next(at) != events.end();
        },
        std::chrono::seconds(10));
    return record_.Edit([&](std::vector<PlayerEventRecord>& events) {
      auto at = std::find(events.begin(), events.end(), marker);
      std::vector<int32_t> codes;
      for (auto it = events.begin(); it != at; ++it)
        codes.push_back(it->code);
      if (at != events.end()) events.erase(at, std::min(at + 2, events.end()));
      return codes;
    });
  }
  std::vector<int32_t> Codes() {
    std::vector<int32_t> codes;
    for (auto& e : record_.All())
      codes.push_back(e.code);
    return codes;
  }
  std::vector<PlayerEventRecord> Events() { return record_.All(); }
  void Clear() { record_.Clear(); }

 private:
  EventRecord<PlayerEventRecord> record_;
};

class PlayerHarness {
 public:
  explicit PlayerHarness(std::vector<double> durations = {-1.0, -1.0, -1.0},
                         PlayerEnvironment environment = {}) {
    errors = RefPtr<FakeErrorRegistry>(new FakeErrorRegistry);
    media = RefPtr<FakeMediaSystem>(new FakeMediaSystem);
    playlist = RefPtr<FakePlaylist>(new FakePlaylist);
    ids = playlist->AddFiles(durations);
    preferences = NewPreferenceTree();
    environment.errors = RefPtr<MErrorRegistry>(errors.Get());
    environment.makeMediaSystem = [m = media] { return RefPtr<MMediaSystem>(m.Get()); };
    auto tree = preferences;
    environment.makePreferences = [tree] { return MakeMemoryPreferences(tree); };
    CreatePlayer(u"player", environment, player.Put());
    events = RefPtr<EventRecorder>(new EventRecorder);
    if (player) player->AddRemoveListener(events.Get(), 1);
  }
  ~PlayerHarness() {
    if (player) player->Shutdown();
  }

  // The code the registry gave an entry of the player's table.
  int32_t Code(PlayerError entry) {
    const ErrorTableHandle table = errors->FindTable(kPlayerErrorTable);
    for (int32_t code = -1000; code > -2000; --code) {
      const ErrorRecord* record = errors->GetRecord(code, table);
      if (record && record->index == static_cast<uint32_t>(entry)) return code;
    }
    return 0;
  }

  // Sets the playlist and waits until the player thread has taken it in.
  void UsePlaylist() {
    player->SetPlaylist(playlist.Get());
    Barrier();
  }
  // A command that does nothing, waited for: every command posted before it has run.
  void Barrier() {
    while (player->SeekToUID(0, -1.0, 0, 0, 0) == kErrTimedOut) {
    }
  }
  // Waits until every event sent so far has been delivered and returns their codes: a failure
  // with a text of its own, queued behind them, marks the end (it and the Stopping that follows
  // it are then dropped from the record).
  std::vector<int32_t> SettledCodes() {
    const std::u16string mark =
        u"#settled-" + std::u16string(1, static_cast<char16_t>(u'a' + marks_++ % 26));
    media->Owner()->OnError(mark.c_str());
    return events->TakeUntil(PlayerEventRecord{kPlayerPlayFailed, mark});
  }
  uint32_t Current() {
    PlayerInfo info;
    player->GetInfo(&info);
    return info.currentId;
  }

  RefPtr<FakeErrorRegistry> errors;
  RefPtr<FakeMediaSystem> media;
  RefPtr<FakePlaylist> playlist;
  std::vector<uint32_t> ids;
  std::shared_ptr<PreferenceTree> preferences;
  RefPtr<MPlayer> player;
  RefPtr<EventRecorder> events;

 private:
  int marks_ = 0;
};

}  // namespace vk2::test
