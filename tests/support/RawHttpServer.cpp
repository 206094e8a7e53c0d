/*
 * Runs a loopback HTTP/1.1 server on a free port and gives each accepted connection its own worker
 * thread, which runs the test's handler. A Connection keeps bytes it has received but not yet
 * consumed in pending_. It splits them into a head that ends in a blank line and a body of
 * Content-Length bytes, so several requests can follow one another on a connection. Every head and
 * body read is appended, under mutex_, to the shared requests_ list that the test later reads
 * through requests(). Destroying the server releases held handlers, stops accepting, wakes blocked
 * reads and joins every thread.
 */
#include "tests/support/RawHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>
#include <system_error>
#include <utility>

namespace com::corvanta::upload::test {
namespace {

// The blank line that ends a head; its 4 bytes are kept as part of the head.
constexpr std::string_view kHeadEnd = "\r\n\r\n";

std::string lowerCase(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::string RawHttpServer::Request::requestLine() const {
  return head.substr(0, head.find("\r\n"));
}

// Scans the lines after the request line and returns the trimmed value of the first one whose name
// matches, ignoring case. In "GET / HTTP/1.1\r\nA: b\r\n\r\n" (24 bytes) it reads "A: b" at 16,
// then the empty line at 22, which has no colon, and stops because 24 is not below 24.
std::optional<std::string> RawHttpServer::Request::header(std::string_view name) const {
  const std::string wanted = lowerCase(name);
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos && at + 2 < head.size()) {
    const std::size_t start = at + 2;
    const std::size_t end = head.find("\r\n", start);
    const std::string_view line = std::string_view(head).substr(start, end - start);
    if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
      if (lowerCase(trim(line.substr(0, colon))) == wanted) {
        return std::string(trim(line.substr(colon + 1)));
      }
    }
    at = end;
  }
  return std::nullopt;
}

RawHttpServer::Connection::Connection(RawHttpServer& server, int fd, int index)
    : server_(server), fd_(fd), index_(index) {}

RawHttpServer::Connection::~Connection() { close(); }

// Makes one recv, retried when a signal interrupts it. Returns false on an orderly close or an
// error, and every caller treats that as the end of input.
bool RawHttpServer::Connection::fill() {
  char buffer[65536];
  ssize_t got = 0;
  do {
    got = ::recv(fd_, buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  pending_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

// Credits bytes to the request whose head this connection read last; before any head there is
// none, and the bytes go unrecorded.
void RawHttpServer::Connection::record(std::string_view bytes) {
  if (current_ < 0 || bytes.empty()) return;
  const std::lock_guard lock(server_.mutex_);
  server_.requests_[static_cast<std::size_t>(current_)].body.append(bytes);
}

// Bytes past the blank line stay in pending_ for the body or the next request. If the peer closes
// before a whole head arrives, nothing is returned and the partial head stays unconsumed.
std::optional<std::string> RawHttpServer::Connection::readHead() {
  std::size_t end = pending_.find(kHeadEnd);
  while (end == std::string::npos) {
    if (!fill()) return std::nullopt;
    end = pending_.find(kHeadEnd);
  }
  std::string head = pending_.substr(0, end + kHeadEnd.size());
  pending_.erase(0, head.size());
  const std::lock_guard lock(server_.mutex_);
  server_.requests_.push_back(Request{index_, head, ""});
  current_ = static_cast<int>(server_.requests_.size()) - 1;
  return head;
}

std::string RawHttpServer::Connection::readBody(std::size_t n) {
  while (pending_.size() < n && fill()) {
  }
  std::string body = pending_.substr(0, std::min(n, pending_.size()));
  pending_.erase(0, body.size());
  record(body);
  return body;
}

// Without Content-Length the body stays empty. A value that std::stoul cannot read throws, and
// serve records that as a handler failure.
std::optional<RawHttpServer::Request> RawHttpServer::Connection::readRequest() {
  auto head = readHead();
  if (!head) return std::nullopt;
  Request request{index_, *head, ""};
  if (const auto length = request.header("Content-Length")) {
    request.body = readBody(std::stoul(*length));
  }
  return request;
}

std::string RawHttpServer::Connection::readToEnd() {
  while (fill()) {
  }
  std::string rest = std::move(pending_);
  pending_.clear();
  record(rest);
  return rest;
}

// Loops over partial sends and returns false once the peer has gone or the socket fails.
bool RawHttpServer::Connection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL: a client that has gone must not kill the test with SIGPIPE.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Runs under the server mutex, so it cannot close the descriptor while the destructor is shutting
// it down. Setting -1 makes the second call, from ~Connection after serve, do nothing.
void RawHttpServer::Connection::close() {
  const std::lock_guard lock(server_.mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Only shuts the socket down, which wakes a worker blocked in recv; the worker still closes the
// descriptor.
void RawHttpServer::Connection::shutdown() {
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

RawHttpServer::RawHttpServer(Handler handler) : handler_(std::move(handler)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0 ||
      ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(listenFd_);
    throw std::system_error(error, std::generic_category(), "listen on 127.0.0.1");
  }
  // Binding to port 0 lets the system pick a free port, which getsockname has read back into
  // address.
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

void RawHttpServer::Connection::holdUnread() {
  std::unique_lock lock(server_.mutex_);
  server_.releasedChanged_.wait(lock, [this] { return server_.released_; });
}

void RawHttpServer::release() {
  {
    const std::lock_guard lock(mutex_);
    released_ = true;
  }
  releasedChanged_.notify_all();
}

// release comes first so that handlers waiting in holdUnread can return; otherwise joining the
// workers would hang. The acceptor is joined before connections_ is walked, so no connection is
// added afterwards, and shutting each socket ends handlers still blocked in recv.
RawHttpServer::~RawHttpServer() {
  release();
  stopping_ = true;
  // Wakes the blocked accept() on Linux.
  ::shutdown(listenFd_, SHUT_RDWR);
  acceptor_.join();
  ::close(listenFd_);
  {
    const std::lock_guard lock(mutex_);
    for (auto& connection : connections_) connection->shutdown();
  }
  for (auto& worker : workers_) worker.join();
}

void RawHttpServer::acceptLoop() {
  while (!stopping_) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Any other accept error ends the loop, as the shut-down listening socket does.
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;
    }
    const std::lock_guard lock(mutex_);
    // Checked again under the lock, so a connection accepted while the destructor runs is closed
    // rather than served.
    if (stopping_) {
      ::close(fd);
      return;
    }
    auto connection =
        std::make_unique<Connection>(*this, fd, static_cast<int>(connections_.size()));
    Connection& accepted = *connection;
    connections_.push_back(std::move(connection));
    // The reference stays valid because growing connections_ moves only the unique_ptrs, not the
    // Connection objects.
    workers_.emplace_back([this, &accepted] { serve(accepted); });
  }
}

// An exception escaping a thread's function would end the process, so it is kept as text for
// handlerFailures instead. Closing afterwards gives the client end of file.
void RawHttpServer::serve(Connection& connection) {
  try {
    handler_(connection);
  } catch (const std::exception& e) {
    const std::lock_guard lock(mutex_);
    failures_.emplace_back(e.what());
  }
  connection.close();
  const std::lock_guard lock(mutex_);
  ++handlersReturned_;
  handlerDone_.notify_all();
}

// Counts against the connections accepted so far; a connection accepted later raises the target.
void RawHttpServer::awaitHandlers() const {
  std::unique_lock lock(mutex_);
  handlerDone_.wait(lock, [this] { return handlersReturned_ == connections_.size(); });
}

std::string RawHttpServer::url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

std::vector<RawHttpServer::Request> RawHttpServer::requests() const {
  const std::lock_guard lock(mutex_);
  return requests_;
}

int RawHttpServer::connectionCount() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(connections_.size());
}

std::vector<std::string> RawHttpServer::handlerFailures() const {
  const std::lock_guard lock(mutex_);
  return failures_;
}

// For example, reply("HTTP/1.1 200 OK", "hi") gives "HTTP/1.1 200 OK\r\nContent-Length:
// 2\r\n\r\nhi".
std::string RawHttpServer::reply(std::string_view statusLine, std::string_view body) {
  return std::string(statusLine) + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

RawHttpServer::Handler RawHttpServer::answerEach(std::string response) {
  return [response = std::move(response)](Connection& connection) {
    while (connection.readRequest()) {
      if (!connection.write(response)) return;
    }
  };
}

}  // namespace com::corvanta::upload::test
