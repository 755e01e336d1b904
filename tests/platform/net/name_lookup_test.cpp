// A name lookup that never answers (a resolver that drops every query: getaddrinfo cannot be
// cancelled) ends a connect at its cancel or time limit and is then abandoned: nothing waits
// for it afterwards, not even the unloading of the deliverable, which a process's end goes
// through.
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/net/tcp_socket.h"
#include "platform/thread.h"
#include "tests/platform/net/loopback_listener.h"
#include "tests/support/program_runs.h"

namespace vk2 {
namespace {

// A resolver that keeps every lookup until released, then answers with the loopback address,
// so that an abandoned lookup has a result to free.
struct SilentResolver {
  std::mutex mutex;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> entered{0};
  std::atomic<int> left{0};
};
SilentResolver g_resolver;

int SilentLookup(const char*, const char* service, const addrinfo* hints, addrinfo** result) {
  ++g_resolver.entered;
  {
    std::unique_lock lock(g_resolver.mutex);
    g_resolver.released.wait(lock, [] { return g_resolver.open; });
  }
  addrinfo numeric = *hints;
  numeric.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  const int r = getaddrinfo("127.0.0.1", service, &numeric, result);
  ++g_resolver.left;
  return r;
}

class NameLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    {
      std::lock_guard lock(g_resolver.mutex);
      g_resolver.open = false;
    }
    SetNameLookup(&SilentLookup);
  }
  void TearDown() override {
    {
      std::lock_guard lock(g_resolver.mutex);
      g_resolver.open = true;
    }
    g_resolver.released.notify_all();
    // The abandoned lookups end once answered, freeing what they found (the leak checker sees
    // it otherwise).
    EXPECT_TRUE(test::WaitUntil(30'000, [] { return g_resolver.left == g_resolver.entered; }));
    SetNameLookup(nullptr);
  }
};

TEST_F(NameLookupTest, AConnectEndsAtItsCancelOrLimitAndNothingWaitsForTheLookupLater) {
  TcpSocket socket;
  Event cancel(EventReset::kManual);
  std::thread canceller([&] {
    while (g_resolver.entered == 0)
      std::this_thread::yield();
    cancel.Set();
  });
  EXPECT_EQ(socket.Connect("silent.invalid", 80, 600'000, &cancel), kNetCancelled);
  canceller.join();
  EXPECT_EQ(socket.Connect("silent.invalid", 80, 50, nullptr), kNetTimedOut);
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_EQ(g_resolver.entered, 2);
  EXPECT_EQ(g_resolver.left, 0);
  // What a deliverable's unloading waits for: the two lookups, still in the resolver, are not
  // among it.
  EXPECT_EQ(JoinLetGoThreads(2000), std::vector<std::string>{});
}

// The system's own lookup, on its thread, still connects by name.
TEST_F(NameLookupTest, ANameTheSystemKnowsConnects) {
  SetNameLookup(nullptr);
  uint16_t port = 0;
  const int listener = test::ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  TcpSocket socket;
  EXPECT_EQ(socket.Connect("localhost", port, 30'000, nullptr), kNetOk);
  EXPECT_TRUE(socket.IsOpen());
  ::close(listener);
}

}  // namespace
}  // namespace vk2
