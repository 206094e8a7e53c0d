#include "tests/support/TestGrpcServer.h"

#include <stdexcept>
#include <utility>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>
#include <grpcpp/support/byte_buffer.h>

namespace com::corvanta::upload::test {
namespace {

std::string toString(const grpc::ByteBuffer& buffer) {
  std::vector<grpc::Slice> slices;
  std::string bytes;
  if (buffer.Dump(&slices).ok()) {
    for (const grpc::Slice& slice : slices) {
      bytes.append(reinterpret_cast<const char*>(slice.begin()), slice.size());
    }
  }
  return bytes;
}

}  // namespace

// Serves one unary call: reads the request, asks the server, writes the answer.
class TestGrpcServer::Reactor : public grpc::ServerGenericBidiReactor {
 public:
  Reactor(grpc::GenericCallbackServerContext* context, TestGrpcServer& server)
      : method_(context->method()), server_(server) {
    StartRead(&request_);
  }

  void OnReadDone(bool ok) override {
    if (!ok) {
      Finish(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "no request message"));
      return;
    }
    Reply reply = server_.handle(Call{method_, toString(request_)});
    if (!reply.status.ok()) {
      Finish(reply.status);
      return;
    }
    grpc::Slice slice(reply.response);
    response_ = grpc::ByteBuffer(&slice, 1);
    StartWriteAndFinish(&response_, grpc::WriteOptions(), grpc::Status::OK);
  }

  // gRPC hands the reactor back here once the call is over; it owns itself until then.
  void OnDone() override { std::unique_ptr<Reactor> self(this); }

 private:
  const std::string method_;
  TestGrpcServer& server_;
  grpc::ByteBuffer request_;
  grpc::ByteBuffer response_;
};

class TestGrpcServer::Service : public grpc::CallbackGenericService {
 public:
  explicit Service(TestGrpcServer& server) : server_(server) {}

  grpc::ServerGenericBidiReactor* CreateReactor(
      grpc::GenericCallbackServerContext* context) override {
    return std::make_unique<Reactor>(context, server_).release();
  }

 private:
  TestGrpcServer& server_;
};

TestGrpcServer::TestGrpcServer(const TestPki& pki, Handler handler)
    : handler_(std::move(handler)), service_(std::make_unique<Service>(*this)) {
  TestPki::Issued issued = pki.issueServer("localhost", "127.0.0.1");
  grpc::SslServerCredentialsOptions options;
  options.pem_key_cert_pairs.push_back({issued.privateKeyPem, issued.certificatePem});

  grpc::ServerBuilder builder;
  builder.AddListeningPort("127.0.0.1:0", grpc::SslServerCredentials(options), &port_);
  builder.RegisterCallbackGenericService(service_.get());
  server_ = builder.BuildAndStart();
  if (!server_ || port_ == 0) throw std::runtime_error("test gRPC server did not start");
}

TestGrpcServer::~TestGrpcServer() { server_->Shutdown(); }

std::string TestGrpcServer::target() const { return "127.0.0.1:" + std::to_string(port_); }

std::shared_ptr<grpc::Channel> TestGrpcServer::newChannel(
    const std::string& caCertificatePem) const {
  grpc::SslCredentialsOptions options;
  options.pem_root_certs = caCertificatePem;
  return grpc::CreateChannel(target(), grpc::SslCredentials(options));
}

std::vector<TestGrpcServer::Call> TestGrpcServer::calls() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return calls_;
}

TestGrpcServer::Reply TestGrpcServer::handle(Call call) {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.push_back(call);
  }
  return handler_(call);
}

}  // namespace com::corvanta::upload::test
