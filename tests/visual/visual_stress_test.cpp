// The history written by a chain thread while drawing threads fetch from it and render visuals
// through one shared instance, and handles come and go: no race, no lost entry.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/util/result.h"
#include "tests/visual/visual_test_support.h"

namespace vk2::test {
namespace {

// The recorder's entry is fetched by id and attached afresh in every loop of two drawing threads,
// while one writer thread appends to the shared history and moves the heard position. The test
// passes if nothing races and the entry is still listed once at the end.
TEST(VisualStress, TapWritesWhileVisualsRenderAndHandlesComeAndGo) {
  HostFixture f;
  ASSERT_EQ(f.host->AddFile(Utf16(PluginPath("g1_recorder.vvp"))), kOk);
  const uint32_t id = f.host->GetNextId(0);
  MVisualAudioHistory* history = nullptr;
  f.host->GetAudioHistory(&history);
  // The history needs a format before Append. With 2 channels of 16 bits, one frame is 4 bytes.
  history->SetFormat(HostFixture::kChain, 2, 44100, 16, false);
  std::atomic<bool> stop{false};

  std::thread writer([&] {
    std::vector<uint8_t> packet(4096, 0x40);
    int32_t total = 0;
    for (int i = 0; i < 3000; ++i) {
      // Trim gets the position 44100 * 4 = 176400 bytes before the total written so far, which is
      // one second of this format. For the first 44 packets (total 0 to 176128) that position is
      // negative.
      history->Trim(HostFixture::kChain, total - 44100 * 4);
      history->Append(HostFixture::kChain, packet.data(), static_cast<uint32_t>(packet.size()));
      total += static_cast<int32_t>(packet.size());
      // The heard position trails the written total by 8192 bytes, two packets. After the first
      // packet it is -4096.
      f.player->Set("heardbytes", total - 8192);
    }
    stop = true;
  });
  std::vector<std::thread> drawers;
  for (int t = 0; t < 2; ++t) {
    drawers.emplace_back([&, t] {
      Target target(16 + 8 * t, 8);
      while (!stop) {
        RefPtr<MVisual> visual = f.ById(id);
        ASSERT_TRUE(visual);
        // A refused Attach skips this round; the next round fetches a new handle and tries again.
        if (!visual->Attach(f.player.Get(), kVisualDrawMode)) continue;
        RefPtr<MVisualRenderer> renderer = RefPtr<MVisualRenderer>::Adopt(visual->GetRenderer());
        for (int i = 0; i < 20 && renderer; ++i) {
          renderer->Render(&target.view, 0, 0, target.view.width, target.view.height, nullptr, 0);
          visual->NeedsRedraw();
        }
      }
    });
  }
  writer.join();
  for (std::thread& d : drawers)
    d.join();
  // Once every thread has joined, its handles are released. The entry must still be there exactly
  // once, not pending or lost.
  EXPECT_EQ(f.host->GetCount(), 1u);
  EXPECT_TRUE(f.ById(id));
}

}  // namespace
}  // namespace vk2::test
