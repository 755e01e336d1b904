// The download session's hand-back: a session that a Stop ended gives its connection and ring to
// the reader, which may start the next session on the same ring while whoever stopped the first
// is still finishing with it.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "audio/readers/common/blocking_ring_buffer.h"
#include "audio/readers/url/download_session.h"
#include "component/module/runtime_access.h"
#include "interfaces/ids.h"
#include "tests/audio/readers/url/url_reader_env.h"

namespace vk2::test {
namespace {

using SessionClock = std::chrono::steady_clock;

class DownloadSessionTest : public UrlReaderEnv {
 protected:
  RefPtr<MNetwork> OpenedConnection(const std::string& url) {
    RefPtr<MNetwork> connection = CreateRuntimeObject<MNetwork>(kNetworkClass, kIID_MNetwork);
    if (!connection) return nullptr;
    if (connection->Open(url.c_str(), kNetworkOpenRead, 0, -1, nullptr) < 0) return nullptr;
    return connection;
  }
  // Everything the ring holds now.
  static std::string TakeQueued(BlockingRingBuffer& ring) {
    std::string all;
    std::vector<char> chunk(4096);
    for (;;) {
      const int64_t n = ring.Read(chunk.data(), chunk.size(), false);
      if (n <= 0) return all;
      all.append(chunk.data(), static_cast<size_t>(n));
    }
  }
};

TEST_F(DownloadSessionTest, AStoppedSessionsLateReleaseLeavesTheNextSessionsRingAlone) {
  const std::string body = PatternText(300000);
  HttpTestServer server([&](const std::string&, const std::string&) {
    HttpAnswer a;
    a.body = body;
    return a;
  });
  RefPtr<MNetwork> connection = OpenedConnection(server.Url("/session.mp3"));
  ASSERT_TRUE(connection);
  auto ring = std::make_shared<BlockingRingBuffer>();
  ASSERT_TRUE(ring->Resize(16384));

  // The first session fills the ring until a Stop ends it.
  auto first = DownloadSession::ForRing(std::move(connection), ring);
  ASSERT_TRUE(DownloadSession::Start(first));
  const auto filled = SessionClock::now() + std::chrono::seconds(10);
  while (ring->Available() == 0 && SessionClock::now() < filled)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  first->RequestStop();
  ASSERT_TRUE(first->Join(10000));
  std::vector<uint8_t> unqueued;
  RefPtr<MNetwork> back = first->TakeConnection(&unqueued);
  ASSERT_TRUE(back);
  std::string got = TakeQueued(*ring);
  got.append(unqueued.begin(), unqueued.end());

  // The reader starts the next session on the same ring; only then does the stopping thread
  // come to release the first one's ring.
  ring->SetAbort(false);
  ring->Close(false);
  auto second = DownloadSession::ForRing(std::move(back), ring);
  ASSERT_TRUE(DownloadSession::Start(second));
  first->ReleaseRing();
  EXPECT_FALSE(ring->IsClosed());
  EXPECT_FALSE(ring->IsAborted());

  // Every byte of the stream arrives, in order, once.
  std::vector<char> chunk(4096);
  const auto deadline = SessionClock::now() + std::chrono::seconds(30);
  while (SessionClock::now() < deadline) {
    const int64_t n = ring->Read(chunk.data(), chunk.size(), true, true, nullptr, 1000);
    if (n > 0) {
      got.append(chunk.data(), static_cast<size_t>(n));
    } else if (second->Finished().Wait(0) && ring->Available() == 0) {
      break;
    }
  }
  EXPECT_EQ(got.size(), body.size());
  EXPECT_TRUE(got == body) << "the bytes differ from the stream's";
  second->RequestStop();
  EXPECT_TRUE(second->Join(10000));
  second->ReleaseRing();
  if (RefPtr<MNetwork> last = second->TakeConnection(nullptr)) last->Close();
}

}  // namespace
}  // namespace vk2::test
