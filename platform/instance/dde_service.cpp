/*
 * Bridges DDE calls onto a RequestServer. Register binds the service's socket, and ServeDeferred
 * starts the server with a handler. In that handler, Dispatch turns each request into a DdeCall
 * for the callback, and Answered records in the Conversation whether a connect was accepted and on
 * which topic. On the client side, Connect opens the socket and sends a connect request, and
 * Execute sends commands over the same connection.
 */
#include "platform/instance/dde_service.h"

#include "platform/instance/instance_paths.h"
#include "platform/instance/message_window.h"

namespace vk2::instance {
namespace {

// A conversation that has not connected is answered with 0 (nothing done) and kept open.
void Dispatch(const std::string& service, const DeferredDdeCallback& callback,
              const Conversation& conversation, const Request& request, Reply reply) {
  DdeCall call;
  call.service = service;
  switch (request.kind) {
    case RequestKind::kDdeConnect: {
      std::string_view askedService, askedTopic;
      // Names that do not parse get no answer at all, as do unknown request kinds.
      if (!ParseDdeNames(request.bytes, &askedService, &askedTopic)) return reply(std::nullopt);
      call.type = DdeTransaction::kConnect;
      // The topic comes from the request itself: the conversation takes it only once Answered sees
      // the connect accepted.
      call.topic = askedTopic;
      return callback(call, std::move(reply));
    }
    case RequestKind::kDdeExecute:
      call.type = DdeTransaction::kExecute;
      break;
    case RequestKind::kDdeRequest:
      call.type = DdeTransaction::kRequest;
      break;
    case RequestKind::kDdePoke:
      call.type = DdeTransaction::kPoke;
      break;
    default:
      return reply(std::nullopt);
  }
  if (!conversation.connected) return reply(0);
  call.topic = conversation.topic;
  call.data = request.bytes;
  callback(call, std::move(reply));
}

// A connect's answer says whether the conversation is open, and on which topic.
std::optional<int64_t> Answered(Conversation& conversation, const Request& request,
                                std::optional<int64_t> answer) {
  if (request.kind != RequestKind::kDdeConnect || !answer) return answer;
  std::string_view askedService, askedTopic;
  ParseDdeNames(request.bytes, &askedService, &askedTopic);
  // Any nonzero answer opens the conversation and is reduced to 1, so a callback returning
  // kDdeFAck answers the client 1. Other transactions keep their answer as it was.
  conversation.connected = *answer != 0;
  if (conversation.connected) conversation.topic.assign(askedTopic);
  return conversation.connected ? 1 : 0;
}

}  // namespace

std::unique_ptr<DdeService> DdeService::Register(std::string_view service, std::error_code* error) {
  std::error_code ec;
  const std::string path = DdeSocketPath(service, &ec);
  std::unique_ptr<DdeService> result(new DdeService);
  if (!path.empty()) ec = ListenAt(path, &result->socket_);
  if (ec) {
    if (error) *error = ec;
    return nullptr;
  }
  result->service_.assign(service);
  return result;
}

bool DdeService::Serve(DdeCallback callback) {
  if (!callback) return false;
  // A synchronous callback becomes a deferred one that replies at once with its result.
  return ServeDeferred([callback = std::move(callback)](const DdeCall& call, const Reply& reply) {
    reply(callback(call));
  });
}

bool DdeService::ServeDeferred(DeferredDdeCallback callback) {
  if (!callback || !socket_.fd.Valid()) return false;
  RequestServer::Handler handler;
  // The service name is copied into the handler, which call.service then views.
  handler.handle = [service = service_, callback = std::move(callback)](
                       Conversation& conversation, const Request& request, Reply reply) {
    Dispatch(service, callback, conversation, request, std::move(reply));
  };
  handler.answered = &Answered;
  return server_.Start(socket_.fd.Get(), std::move(handler));
}

void DdeService::Close() {
  // The server stops before the listening socket is closed and its file removed.
  server_.Stop();
  CloseListening(&socket_);
}

std::unique_ptr<DdeConversation> DdeConversation::Connect(std::string_view service,
                                                          std::string_view topic,
                                                          uint32_t timeoutMs,
                                                          std::error_code* error) {
  const std::string path = DdeSocketPath(service, error);
  if (path.empty()) return nullptr;
  UniqueFd fd;
  if (const std::error_code ec = ConnectTo(path, &fd, timeoutMs)) {
    if (error) *error = ec;
    return nullptr;
  }
  Request request;
  request.kind = RequestKind::kDdeConnect;
  request.bytes = EncodeDdeNames(service, topic);
  const std::optional<int64_t> accepted = Transact(fd.Get(), request, timeoutMs);
  // A refusal or a missing answer gives null without setting error.
  if (!accepted || *accepted == 0) return nullptr;
  return std::unique_ptr<DdeConversation>(new DdeConversation(std::move(fd)));
}

std::optional<int64_t> DdeConversation::Execute(std::string_view command, uint32_t timeoutMs) {
  Request request;
  request.kind = RequestKind::kDdeExecute;
  request.bytes.assign(command);
  // The command is sent as its raw bytes, with no terminator added.
  return Transact(fd_.Get(), request, timeoutMs);
}

}  // namespace vk2::instance
