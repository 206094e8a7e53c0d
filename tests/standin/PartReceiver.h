#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace com::corvanta::upload::standin {

class EventLog;
class UploadTable;

// The HTTP/1.1 receiver of part uploads on 127.0.0.1.
//
// Each part has the URL http://127.0.0.1:<port>/uploads/<id>/<number>?signature=<s>.
// A PUT to it streams the body straight into the upload's staging file and answers
// 200 when the part arrived whole with its exact length; 400 for a wrong length,
// 403 for a wrong signature, 404 for an unknown upload or part, 409 while the same
// part is being received, 411 without a content length, 500 when the staging file
// cannot be written. No part is held in memory whole.
// Thread-safe: the server's worker threads serve requests concurrently; partUrl()
// and port() may be called from any thread.
class PartReceiver {
 public:
  // Binds 127.0.0.1:port (0 lets the system choose) and starts serving on threads of
  // its own. Fails with std::runtime_error when the port cannot be bound.
  PartReceiver(UploadTable& table, EventLog& log, int port);
  PartReceiver(const PartReceiver&) = delete;
  PartReceiver& operator=(const PartReceiver&) = delete;
  // Stops serving; see stop().
  ~PartReceiver();

  // The port that the receiver listens on.
  int port() const noexcept { return port_; }

  // The URL of part `number` (1-based) of upload uploadId, signed with signature.
  std::string partUrl(const std::string& uploadId, std::size_t number,
                      const std::string& signature) const;

  // Stops accepting connections and waits until the requests in progress are done.
  // Idempotent.
  void stop();

 private:
  void receive(const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& content);

  UploadTable& table_;
  EventLog& log_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = -1;
  // Set by the serving thread once its accept loop has ended.
  std::atomic<bool> loopEnded_{false};
  std::thread loop_;
};

}  // namespace com::corvanta::upload::standin
