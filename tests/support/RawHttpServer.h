#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace com::corvanta::upload::test {

// An HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that speaks raw bytes:
// a test handler reads each connection's requests and writes whatever it likes,
// well-formed or not: answers with or without a reason phrase, interim 1xx answers,
// an answer before the body was read, a connection closed in the middle of a body.
// Everything a handler reads is recorded, so a test can check the exact bytes and
// headers that arrived.
//
// Each connection runs its handler on a thread of its own; requests() and the other
// observers may be called from any thread. Destruction closes every connection and
// waits for the handlers to return.
class RawHttpServer {
 public:
  // One request as it arrived: the head and the body bytes the handler read.
  struct Request {
    // 0-based number of the connection it came on, in the order of acceptance.
    int connection = 0;
    // Request line and header lines, through the blank line that ends them.
    std::string head;
    std::string body;

    // The request line without its line end, such as "PUT /p?q=1 HTTP/1.1".
    std::string requestLine() const;
    // The value of the first header named `name` (case-insensitive), trimmed.
    std::optional<std::string> header(std::string_view name) const;
  };

  // One accepted connection, handed to the handler.
  class Connection {
   public:
    Connection(RawHttpServer& server, int fd, int index);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // 0-based number of this connection.
    int index() const { return index_; }
    // Reads the next request head and starts its record; nothing when the peer closed
    // before a whole head arrived.
    std::optional<std::string> readHead();
    // Reads `n` body bytes, fewer only when the peer closes first, and adds them to
    // the record of the request whose head was read last.
    std::string readBody(std::size_t n);
    // Reads a head and as many body bytes as its Content-Length says; nothing when the
    // peer closed before a whole head arrived.
    std::optional<Request> readRequest();
    // Reads until the peer closes (adding the bytes to the current record).
    std::string readToEnd();
    // Writes `bytes`; returns false when the peer is gone.
    bool write(std::string_view bytes);
    // Closes the connection now; bytes not read yet make the system reset it.
    void close();
    // Keeps the connection open and reads nothing until release() is called or the
    // server is destroyed.
    void holdUnread();

   private:
    friend class RawHttpServer;
    // Reads more bytes into pending_; false at the end of the stream.
    bool fill();
    // Adds `bytes` to the current request's record.
    void record(std::string_view bytes);
    // Shuts the socket down so a blocked read returns; used on server destruction.
    void shutdown();

    RawHttpServer& server_;
    // Guarded by server_.mutex_ for close and shutdown; -1 once closed.
    int fd_;
    const int index_;
    // Received but not handed out yet.
    std::string pending_;
    // Index into server_.requests_ of the request being read, or -1.
    int current_ = -1;
  };

  using Handler = std::function<void(Connection&)>;

  // Starts listening and accepting; throws std::system_error when it cannot.
  explicit RawHttpServer(Handler handler);
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
  std::string url(std::string_view pathAndQuery) const;
  // The requests recorded so far, in the order their heads arrived.
  std::vector<Request> requests() const;
  // The number of connections accepted so far.
  int connectionCount() const;
  // The messages of exceptions that escaped a handler.
  std::vector<std::string> handlerFailures() const;
  // Waits until the handler of every connection accepted so far has returned, so that
  // what they read is recorded whole; for once the client has closed its connections.
  void awaitHandlers() const;
  // Ends every Connection::holdUnread(), now and later.
  void release();

  // A complete answer with a Content-Length: the status line, such as "HTTP/1.1 200 OK",
  // then `body`.
  static std::string reply(std::string_view statusLine, std::string_view body = "");
  // A handler that answers every request of a connection with `response` until the
  // client closes it.
  static Handler answerEach(std::string response);

 private:
  void acceptLoop();
  void serve(Connection& connection);

  const Handler handler_;
  int listenFd_ = -1;
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<Request> requests_;
  std::vector<std::unique_ptr<Connection>> connections_;
  std::vector<std::string> failures_;
  bool released_ = false;
  std::condition_variable releasedChanged_;
  // Handlers that have returned; handlerDone_ is signalled at each.
  std::size_t handlersReturned_ = 0;
  mutable std::condition_variable handlerDone_;
  // Written by the accept thread only; joined after it.
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace com::corvanta::upload::test
