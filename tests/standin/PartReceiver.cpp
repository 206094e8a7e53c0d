#include "tests/standin/PartReceiver.h"

#include <httplib.h>

#include <charconv>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string_view>

#include "tests/standin/UploadTable.h"

namespace com::corvanta::upload::standin {
namespace {

constexpr const char* kHost = "127.0.0.1";

// A number that does not parse counts as 0, which no part has.
std::int64_t parseCount(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

PartReceiver::PartReceiver(UploadTable& table, EventLog& log, int port)
    : table_(table), log_(log), server_(std::make_unique<httplib::Server>()) {
  // Generous, so that a sender slowed down by a loaded machine is not cut off mid-part.
  server_->set_read_timeout(60, 0);
  server_->Put(
      R"(/uploads/([0-9a-f]+)/([0-9]+))",
      [this](const httplib::Request& request, httplib::Response& response,
             const httplib::ContentReader& content) { receive(request, response, content); });
  if (port == 0) {
    port_ = server_->bind_to_any_port(kHost);
  } else if (server_->bind_to_port(kHost, port)) {
    port_ = port;
  }
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen for HTTP on " + std::string(kHost) + ":" +
                             std::to_string(port));
  }
  loop_ = std::thread([this] {
    server_->listen_after_bind();
    loopEnded_ = true;
  });
  // The server ignores stop() until its accept loop runs; the socket already takes
  // connections, so this wait is only for a stop() that could come right away.
  while (!server_->is_running() && !loopEnded_) std::this_thread::yield();
}

PartReceiver::~PartReceiver() { stop(); }

std::string PartReceiver::partUrl(const std::string& uploadId, std::size_t number,
                                  const std::string& signature) const {
  return "http://" + std::string(kHost) + ":" + std::to_string(port_) + "/uploads/" + uploadId +
         "/" + std::to_string(number) + "?signature=" + signature;
}

void PartReceiver::stop() {
  if (!loop_.joinable()) return;
  server_->stop();
  loop_.join();
}

void PartReceiver::receive(const httplib::Request& request, httplib::Response& response,
                           const httplib::ContentReader& content) {
  const std::string uploadId = request.matches[1];
  const std::string number = request.matches[2];
  const std::string label = "part " + number + " of upload " + uploadId;
  bool bodyTouched = false;
  auto refuse = [&](int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason + "\n", "text/plain");
    log_.write("refused " + label + " (" + std::to_string(status) + "): " + reason);
  };
  try {
    PartWriter writer =
        table_.beginPart(uploadId, parseCount(number), request.get_param_value("signature"));
    if (!request.has_header("Content-Length")) {
      refuse(411, label + " needs a Content-Length of " + std::to_string(writer.length()));
    } else if (const std::int64_t declared = parseCount(request.get_header_value("Content-Length"));
               declared != writer.length()) {
      throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                         label + " has " + std::to_string(writer.length()) +
                             " bytes, the request declares " +
                             request.get_header_value("Content-Length"));
    } else {
      bodyTouched = true;
      std::exception_ptr failure;
      const bool ended = content([&](const char* data, std::size_t size) {
        try {
          writer.write(data, size);
          return true;
        } catch (...) {
          failure = std::current_exception();
          return false;
        }
      });
      if (failure) std::rethrow_exception(failure);
      if (!ended) {
        throw ServiceError(grpc::StatusCode::INVALID_ARGUMENT,
                           "the body of " + label + " broke off");
      }
      writer.commit();
      response.status = 200;
      log_.write(label + ": " + std::to_string(writer.length()) + " bytes arrived");
      return;
    }
  } catch (const ServiceError& error) {
    refuse(error.httpStatus(), ServiceError::describe(error));
  } catch (const std::exception& error) {
    refuse(500, ServiceError::describe(error));
  }
  // A refused request's body is read and dropped, so that the connection stays in step
  // and the client sees the answer instead of a reset. A body that broke off, or one
  // without a declared length, cannot be skipped: the connection is closed after the
  // answer.
  if (!bodyTouched && request.has_header("Content-Length") &&
      !request.has_header("Transfer-Encoding")) {
    content([](const char*, std::size_t) { return true; });
  } else {
    response.set_header("Connection", "close");
  }
}

}  // namespace com::corvanta::upload::standin
