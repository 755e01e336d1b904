#include "platform/instance/request_server.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vk2::instance {

// Answers on their way from any thread to the serving thread, which the event wakes.
struct RequestServer::Mailbox {
  std::mutex mutex;
  std::vector<std::pair<uint64_t, std::optional<int64_t>>> answers;
  bool stopping = false;
  bool stopped = false;
  UniqueFd event;

  void Wake() {
    const uint64_t one = 1;
    (void)!::write(event.Get(), &one, sizeof one);
  }
  void Give(uint64_t connection, std::optional<int64_t> answer) {
    {
      std::lock_guard lock(mutex);
      if (stopped) return;
      answers.emplace_back(connection, answer);
    }
    Wake();
  }
};

struct Reply::State {
  std::shared_ptr<RequestServer::Mailbox> mailbox;
  uint64_t connection = 0;
  std::atomic<bool> given{false};

  ~State() {
    if (!given.exchange(true) && mailbox) mailbox->Give(connection, std::nullopt);
  }
};

void Reply::operator()(std::optional<int64_t> answer) const {
  if (state_ && state_->mailbox && !state_->given.exchange(true))
    state_->mailbox->Give(state_->connection, answer);
}

namespace {

struct Connection {
  uint64_t id = 0;
  UniqueFd fd;
  std::string buffer;
  uint64_t quietSinceMs = 0;  // when it came or was last answered
  bool ended = false;         // the peer sends nothing more
  bool dead = false;
  std::optional<Request> pending;  // with the handler, not answered yet
  Conversation conversation;
};

constexpr size_t kReadChunk = 16 * 1024;
// Never more than one frame of the largest size waits in a connection's buffer.
constexpr size_t kBufferLimit = kRequestHeaderBytes + kMaxRequestBytes;

// Reads what is there; marks the end of the peer's sending.
void ReadAvailable(Connection& c) {
  char chunk[kReadChunk];
  while (c.buffer.size() <= kBufferLimit) {
    const ssize_t n = ::recv(c.fd.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      c.buffer.append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    c.ended = true;
    return;
  }
}

bool Readable(const Connection& c) {
  return !c.ended && c.buffer.size() <= kBufferLimit;
}

}  // namespace

bool RequestServer::Start(int listener, Handler handler) {
  if (thread_.joinable() || listener < 0 || !handler.handle) return false;
  auto mailbox = std::make_shared<Mailbox>();
  mailbox->event = UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!mailbox->event.Valid()) return false;
  mailbox_ = std::move(mailbox);
  listener_ = listener;
  handler_ = std::move(handler);
  try {
    thread_ = std::thread(&RequestServer::Serve, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void RequestServer::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mailbox_->mutex);
    mailbox_->stopping = true;
  }
  mailbox_->Wake();
  thread_.join();
  mailbox_.reset();
}

void RequestServer::Serve() {
  std::vector<std::unique_ptr<Connection>> connections;
  uint64_t nextId = 1;

  // Hands the connection's next whole frame to the handler, unless one is with it already.
  const auto advance = [&](Connection& c) {
    while (!c.pending && !c.dead) {
      Request request;
      size_t used = 0;
      const ParseStatus status = ParseRequest(c.buffer, &request, &used);
      if (status == ParseStatus::kNeedMore) return;
      if (status != ParseStatus::kReady) {
        c.dead = true;  // a stranger's bytes or an oversized request: refused unanswered
        return;
      }
      c.buffer.erase(0, used);
      c.pending = std::move(request);
      auto state = std::make_shared<Reply::State>();
      state->mailbox = mailbox_;
      state->connection = c.id;
      handler_.handle(c.conversation, *c.pending, Reply(std::move(state)));
    }
  };
  const auto answer = [&](Connection& c, std::optional<int64_t> result) {
    if (!c.pending) return;
    if (handler_.answered) result = handler_.answered(c.conversation, *c.pending, result);
    c.pending.reset();
    c.quietSinceMs = SocketNowMs();
    if (!result) {
      c.dead = true;
      return;
    }
    const std::string reply = EncodeReply(*result);
    // A sender that gave up waiting misses its answer; its request has still run.
    if (!WriteAll(c.fd.Get(), reply.data(), reply.size(), SocketNowMs() + kReplyLimitMs))
      c.dead = true;
  };
  const auto deliverAnswers = [&] {
    std::vector<std::pair<uint64_t, std::optional<int64_t>>> answers;
    {
      std::lock_guard lock(mailbox_->mutex);
      answers.swap(mailbox_->answers);
    }
    for (auto& [id, result] : answers) {
      for (auto& c : connections) {
        if (c->id == id && !c->dead) {
          answer(*c, result);
          break;
        }
      }
    }
  };

  for (;;) {
    const uint64_t now = SocketNowMs();
    std::vector<pollfd> polls;
    polls.push_back({mailbox_->event.Get(), POLLIN, 0});
    // While full, newcomers wait in the listening queue rather than being turned away.
    const bool roomLeft = connections.size() < kMaxConnections;
    polls.push_back({roomLeft ? listener_ : -1, POLLIN, 0});
    // Only connections that owe a request have a time limit; otherwise the sockets and the
    // event say everything, and the thread sleeps until one does.
    int timeout = -1;
    for (const auto& c : connections) {
      polls.push_back({Readable(*c) ? c->fd.Get() : -1, POLLIN, 0});
      if (c->pending) continue;
      const uint64_t due = c->quietSinceMs + kIdleLimitMs;
      const int left = due > now ? static_cast<int>(std::min<uint64_t>(due - now, 60'000)) : 0;
      timeout = timeout < 0 ? left + 1 : std::min(timeout, left + 1);
    }
    const int r = ::poll(polls.data(), polls.size(), timeout);
    if (r < 0 && errno != EINTR) return;

    if (polls[0].revents) {
      uint64_t count = 0;
      (void)!::read(mailbox_->event.Get(), &count, sizeof count);
      bool stopping = false;
      {
        std::lock_guard lock(mailbox_->mutex);
        stopping = mailbox_->stopping;
        if (stopping) mailbox_->stopped = true;
      }
      deliverAnswers();
      if (stopping) return;
    }

    if (polls[1].revents & POLLIN) {
      while (connections.size() < kMaxConnections) {
        UniqueFd fd(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.Valid()) break;
        // Requests can start programs: only the user's own processes are heard.
        if (!PeerIsSameUser(fd.Get())) continue;
        auto c = std::make_unique<Connection>();
        c->id = nextId++;
        c->fd = std::move(fd);
        c->quietSinceMs = SocketNowMs();
        // What it sent already is read below, with the rest.
        connections.push_back(std::move(c));
      }
    }

    const uint64_t after = SocketNowMs();
    for (size_t i = 0; i < connections.size(); ++i) {
      Connection& c = *connections[i];
      const bool polled = i + 2 < polls.size() && polls[i + 2].fd == c.fd.Get();
      if (!polled || polls[i + 2].revents != 0) {
        if (Readable(c)) ReadAvailable(c);
      }
      // Frames already read run even when the peer has stopped sending.
      advance(c);
      if (c.pending) continue;
      if (c.ended || after > c.quietSinceMs + kIdleLimitMs) c.dead = true;
    }
    std::erase_if(connections, [](const std::unique_ptr<Connection>& c) { return c->dead; });
  }
}

}  // namespace vk2::instance
