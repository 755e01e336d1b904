// ResourceHandle: copies of a resource record share its open file and its source object.
#include "component/object/resource_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "component/object/ref_counted.h"
#include "foundation/util/ref_ptr.h"

namespace vk2 {
namespace {

bool IsOpenFd(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

// Both ends of a fresh pipe.
struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  int fds[2] = {-1, -1};
};

class TrackedSource final : public RefCounted {
 public:
  explicit TrackedSource(int* destroyed) : destroyed_(destroyed) {}
  ~TrackedSource() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(ResourceHandleTest, CopiesShareTheFileAndTheSourceUntilTheLastReset) {
  Pipe p;
  close(p.fds[1]);
  int sourcesDestroyed = 0;
  ResourceHandle a;
  EXPECT_FALSE(a.Reset());  // nothing held
  a.SetHandle(p.fds[0]);
  a.SetSource(RefPtr<RefCounted>(new TrackedSource(&sourcesDestroyed)));
  a.SetSourceIndex(4);
  a.SetName(u"skin/button.png");
  a.SetSize(1234);
  a.SetPosition(10);
  a.SetFlags(3);
  {
    ResourceHandle b = a;
    EXPECT_EQ(b.Handle(), p.fds[0]);
    EXPECT_EQ(b.Name(), TString(u"skin/button.png"));
    EXPECT_TRUE(a.Reset());
    EXPECT_EQ(a.Handle(), -1);
    EXPECT_EQ(a.Source(), nullptr);
    EXPECT_EQ(a.SourceIndex(), 0u);
    EXPECT_TRUE(a.Name().IsEmpty());
    // What the stream was stays described.
    EXPECT_EQ(a.Size(), 1234);
    EXPECT_EQ(a.Position(), 10);
    EXPECT_EQ(a.Flags(), 3u);
    // b still holds its uses.
    EXPECT_TRUE(IsOpenFd(p.fds[0]));
    EXPECT_EQ(sourcesDestroyed, 0);
    EXPECT_EQ(b.SourceIndex(), 4u);
    EXPECT_EQ(b.Name(), TString(u"skin/button.png"));
  }  // b's destructor drops the last uses
  EXPECT_FALSE(IsOpenFd(p.fds[0]));
  EXPECT_EQ(sourcesDestroyed, 1);
  EXPECT_FALSE(a.Reset());
}

// Reset answers whether the record held anything: a handle, a source index or a source. A name
// alone is no hold, but Reset still empties it.
TEST(ResourceHandleTest, ResetTellsWhetherAnythingWasHeld) {
  int destroyed = 0;
  struct Case {
    const char* what;
    std::function<void(ResourceHandle&)> fill;
    bool held;
  };
  const Case cases[] = {
      {"nothing", [](ResourceHandle&) {}, false},
      {"a name only", [](ResourceHandle& r) { r.SetName(u"a.png"); }, false},
      {"size, position and flags only",
       [](ResourceHandle& r) {
         r.SetSize(5);
         r.SetPosition(1);
         r.SetFlags(1);
       },
       false},
      {"a handle",
       [](ResourceHandle& r) {
         Pipe p;
         close(p.fds[1]);
         r.SetHandle(p.fds[0]);
       },
       true},
      {"a source index", [](ResourceHandle& r) { r.SetSourceIndex(7); }, true},
      {"a source",
       [&](ResourceHandle& r) { r.SetSource(RefPtr<RefCounted>(new TrackedSource(&destroyed))); },
       true},
  };
  for (const Case& c : cases) {
    ResourceHandle r;
    c.fill(r);
    const int fd = r.Handle();
    EXPECT_EQ(r.Reset(), c.held) << c.what;
    EXPECT_TRUE(r.Name().IsEmpty()) << c.what;
    EXPECT_EQ(r.Handle(), -1) << c.what;
    if (fd != -1) {
      EXPECT_FALSE(IsOpenFd(fd)) << c.what;
    }
    EXPECT_FALSE(r.Reset()) << c.what << ": the second reset holds nothing";
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace vk2
