#include "tests/standin/StandInService.h"

#include <stdexcept>

#include "tests/standin/EventLog.h"
#include "tests/standin/PartReceiver.h"
#include "tests/standin/StandInUploadService.h"
#include "tests/standin/UploadTable.h"

namespace com::corvanta::upload::standin {

StandInService::StandInService(const Settings& settings)
    : log_(std::make_unique<EventLog>(settings.log)) {
  const std::filesystem::path stagingDir =
      settings.stagingDir.empty() ? settings.outputDir : settings.stagingDir;
  std::filesystem::create_directories(settings.outputDir);
  std::filesystem::create_directories(stagingDir);
  table_ = std::make_unique<UploadTable>(stagingDir, settings.outputDir, settings.partSize);
  receiver_ = std::make_unique<PartReceiver>(*table_, *log_, settings.httpPort);
  httpPort_ = receiver_->port();
  service_ = std::make_unique<StandInUploadService>(*table_, *receiver_, *log_);

  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back({settings.privateKey, settings.certificateChain});
  grpc::ServerBuilder builder;
  // "localhost" makes gRPC listen on every address that the name resolves to, all on
  // the same port, so that clients reach it whichever address family they try first.
  builder.AddListeningPort("localhost:" + std::to_string(settings.grpcPort),
                           grpc::SslServerCredentials(tls), &grpcPort_);
  builder.RegisterService(service_.get());
  // Without port sharing, a second server on the same port fails to start instead of
  // silently taking half of the connections.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  server_ = builder.BuildAndStart();
  if (server_ == nullptr || grpcPort_ == 0) {
    throw std::runtime_error(
        "cannot serve gRPC over TLS on localhost:" + std::to_string(settings.grpcPort) +
        " (port taken, or certificate and key refused)");
  }
}

StandInService::~StandInService() { shutdown(); }

void StandInService::shutdown() {
  std::lock_guard lock(shutdownMutex_);
  if (server_ != nullptr) server_->Shutdown();
  if (receiver_ != nullptr) receiver_->stop();
  server_.reset();
  service_.reset();
  receiver_.reset();
  table_.reset();
}

}  // namespace com::corvanta::upload::standin
