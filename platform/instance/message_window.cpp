/*
 * Binds and connects the sockets that stand in for a hidden window, and carries one message at a
 * time as a framed request. Create must run before Serve or ServeDeferred, which hand the bound
 * descriptor to the request server. Serve wraps a plain procedure so that it answers at once. Find
 * connects to a window; Send and Deliver build a window-message request and pass it to Exchange,
 * which writes the frame and reads a fixed-size reply under one deadline. Close stops the server
 * before removing the socket file.
 */
#include "platform/instance/message_window.h"

#include "platform/instance/instance_paths.h"

namespace vk2::instance {

std::unique_ptr<MessageWindow> MessageWindow::Create(std::string_view className,
                                                     std::string_view title,
                                                     std::error_code* error) {
  std::error_code ec;
  const std::string path = WindowSocketPath(className, title, &ec);
  std::unique_ptr<MessageWindow> window(new MessageWindow);
  if (!path.empty()) ec = ListenAt(path, &window->socket_);
  if (ec) {
    if (error) *error = ec;
    return nullptr;
  }
  return window;
}

bool MessageWindow::Serve(WindowProcedure procedure) {
  if (!procedure) return false;
  return ServeDeferred(
      [procedure = std::move(procedure)](const WindowMessage& message, const Reply& reply) {
        // The plain procedure's result is given at once, so every message gets an answer on the
        // serving thread.
        reply(procedure(message));
      });
}

bool MessageWindow::ServeDeferred(DeferredWindowProcedure procedure) {
  if (!procedure || !socket_.fd.Valid()) return false;
  RequestServer::Handler handler;
  handler.handle = [procedure = std::move(procedure)](Conversation&, const Request& request,
                                                      Reply reply) {
    // Any other kind of request gets no answer, which closes the connection unanswered.
    if (request.kind != RequestKind::kWindowMessage) return reply(std::nullopt);
    // The data views the request's bytes, which live only while the handler runs.
    WindowMessage message{request.message, request.wParam, request.lParam, request.bytes};
    procedure(message, std::move(reply));
  };
  return server_.Start(socket_.fd.Get(), std::move(handler));
}

void MessageWindow::Close() {
  // The serving thread is joined before the listening socket is closed and its file removed, so it
  // never polls a closed descriptor.
  server_.Stop();
  CloseListening(&socket_);
}

std::unique_ptr<WindowLink> WindowLink::Find(std::string_view className, std::string_view title,
                                             std::error_code* error, uint32_t timeoutMs) {
  std::error_code ec;
  const std::string path = WindowSocketPath(className, title, &ec);
  UniqueFd fd;
  if (!path.empty()) ec = ConnectTo(path, &fd, timeoutMs);
  if (path.empty() || ec) {
    // An empty path with no error set still reports that no window was found.
    if (error) *error = ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
    return nullptr;
  }
  return std::unique_ptr<WindowLink>(new WindowLink(std::move(fd)));
}

std::optional<int64_t> WindowLink::Send(uint32_t message, uint64_t wParam, int64_t lParam,
                                        std::string_view data, uint32_t timeoutMs) {
  const Delivery delivery = Deliver(message, wParam, lParam, data, timeoutMs);
  if (delivery.outcome != Delivery::Outcome::kAnswered) return std::nullopt;
  return delivery.result;
}

WindowLink::Delivery WindowLink::Deliver(uint32_t message, uint64_t wParam, int64_t lParam,
                                         std::string_view data, uint32_t timeoutMs) {
  Request request;
  request.kind = RequestKind::kWindowMessage;
  request.message = message;
  request.wParam = wParam;
  request.lParam = lParam;
  request.bytes.assign(data);
  return Exchange(fd_.Get(), request, timeoutMs);
}

WindowLink::Delivery Exchange(int fd, const Request& request, uint32_t timeoutMs) {
  using Outcome = WindowLink::Delivery::Outcome;
  WindowLink::Delivery delivery;
  std::string frame;
  // A request that cannot be encoded, such as one over the size limit, stays kNotSent.
  if (fd < 0 || !EncodeRequest(request, &frame)) return delivery;
  // One deadline covers both the write and the read: with timeoutMs 1000 and 300 ms spent writing,
  // 700 ms are left for the answer.
  const uint64_t deadline = SocketNowMs() + timeoutMs;
  // Part of a frame is never run: the server drops it when the connection ends.
  if (!WriteAll(fd, frame.data(), frame.size(), deadline)) {
    // A failure before the deadline means the connection broke; at the deadline the frame is only
    // partly written, so the outcome stays kNotSent.
    if (SocketNowMs() < deadline) delivery.outcome = Outcome::kClosed;
    return delivery;
  }
  char reply[kReplyBytes];
  if (!ReadExact(fd, reply, sizeof reply, deadline)) {
    // A read that fails before the deadline means the peer ended the stream; at the deadline the
    // request may still run, so the outcome is kNoAnswer.
    delivery.outcome = SocketNowMs() >= deadline ? Outcome::kNoAnswer : Outcome::kClosed;
    return delivery;
  }
  delivery.outcome = Outcome::kAnswered;
  delivery.result = DecodeReply(reply);
  return delivery;
}

std::optional<int64_t> Transact(int fd, const Request& request, uint32_t timeoutMs) {
  const WindowLink::Delivery delivery = Exchange(fd, request, timeoutMs);
  if (delivery.outcome != WindowLink::Delivery::Outcome::kAnswered) return std::nullopt;
  return delivery.result;
}

}  // namespace vk2::instance
