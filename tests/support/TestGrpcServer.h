#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <grpcpp/channel.h>
#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/server.h>
#include <grpcpp/support/status.h>

#include "tests/support/TestPki.h"

namespace com::corvanta::upload::test {

// A real gRPC server over TLS on 127.0.0.1 (the port picked by the system) that
// answers every unary call, of any method, with raw bytes or a status chosen by a
// handler, and records what arrived. Raw bytes let a test check the exact
// encoding a client sends and feed it answers no well-behaved service would give.
//
// The handler runs on gRPC's threads, one call at a time per call but possibly
// several calls at once; calls() may be read from any thread.
class TestGrpcServer {
 public:
  // What arrived: the request path (":path") and the message bytes.
  struct Call {
    std::string method;
    std::string request;
  };
  // What to answer: the bytes of the one response message when status is OK,
  // otherwise only the status.
  struct Reply {
    grpc::Status status;
    std::string response;
  };
  using Handler = std::function<Reply(const Call&)>;

  // Starts serving with a certificate from pki for "localhost" and 127.0.0.1.
  // Throws std::runtime_error when the server cannot start.
  TestGrpcServer(const TestPki& pki, Handler handler);
  // Stops the server after the calls in flight have ended.
  ~TestGrpcServer();
  TestGrpcServer(const TestGrpcServer&) = delete;
  TestGrpcServer& operator=(const TestGrpcServer&) = delete;

  // "127.0.0.1:<port>", the target for a client channel.
  std::string target() const;

  // A TLS channel to target() that trusts only caCertificatePem.
  std::shared_ptr<grpc::Channel> newChannel(const std::string& caCertificatePem) const;

  // The calls received so far, in arrival order.
  std::vector<Call> calls() const;

 private:
  class Service;
  class Reactor;

  Reply handle(Call call);

  const Handler handler_;
  mutable std::mutex mutex_;
  // Guarded by mutex_.
  std::vector<Call> calls_;
  int port_ = 0;
  std::unique_ptr<grpc::CallbackGenericService> service_;
  // Declared last so it is shut down before the service and handler go away.
  std::unique_ptr<grpc::Server> server_;
};

}  // namespace com::corvanta::upload::test
