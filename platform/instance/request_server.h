// Serves the requests that arrive on one listening socket, on a thread of its own: connections
// from other users are closed unread, frames are read without blocking (a slow or silent
// client holds up nobody), each complete request goes to the handler and its answer is written
// back. The handler is called one request at a time, in arrival order per connection; it may
// answer later, from any thread, while the other connections are served on.
//
// A connection closed without an answer had its request not run (unless the handler ran it and
// then answered nothing). A whole request whose sender has stopped waiting, or gone, still runs
// once: the sender cannot know whether it had begun, so it must never be sent again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/instance/local_socket.h"
#include "platform/instance/request_frame.h"

namespace vk2::instance {

// What one connection has said so far (a DDE conversation is one connection).
struct Conversation {
  bool connected = false;
  std::string topic;
};

// The answer to one request, given once from any thread: the result to write back, or nothing
// to close the connection unanswered. Copies share the one answer (later ones are dropped);
// when the last copy goes unanswered the connection is closed unanswered.
class Reply {
 public:
  struct State;
  Reply() = default;
  explicit Reply(std::shared_ptr<State> state) : state_(std::move(state)) {}
  void operator()(std::optional<int64_t> answer) const;

 private:
  std::shared_ptr<State> state_;
};

class RequestServer {
 public:
  struct Handler {
    // On the serving thread: runs the request or hands it on, and answers through `reply`.
    std::function<void(Conversation&, const Request&, Reply)> handle;
    // On the serving thread, once the answer came and before it is written: what the
    // connection learns from it. Answers what to write (nothing closes the connection). May be
    // empty.
    std::function<std::optional<int64_t>(Conversation&, const Request&, std::optional<int64_t>)>
        answered;
  };

  // More connections wait in the listening socket's queue until one ends.
  static constexpr uint32_t kMaxConnections = 64;
  // A connection that has not sent a whole request this long after it came, or after its last
  // answer, is closed (idle, or sending part of a frame and then nothing).
  static constexpr uint64_t kIdleLimitMs = 10'000;
  static constexpr uint64_t kReplyLimitMs = 5'000;

  RequestServer() = default;
  ~RequestServer() { Stop(); }
  RequestServer(const RequestServer&) = delete;
  RequestServer& operator=(const RequestServer&) = delete;

  // Starts serving `listener` (nonblocking, listening). False when the thread cannot start.
  bool Start(int listener, Handler handler);
  // Writes the answers already given, closes every connection and joins. Answers given later
  // are dropped. The listener stays open.
  void Stop();
  bool Running() const { return thread_.joinable(); }

  struct Mailbox;

 private:
  void Serve();

  int listener_ = -1;
  Handler handler_;
  std::shared_ptr<Mailbox> mailbox_;
  std::thread thread_;
};

}  // namespace vk2::instance
