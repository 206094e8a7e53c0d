#include "tests/standin/StandInService.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "main.grpc.pb.h"
#include "tests/standin/PartReceiver.h"
#include "tests/standin/UploadTable.h"

namespace com::corvanta::upload::standin {

// The gRPC side of the stand-in service: opens uploads and finishes them.
//
// upload answers the id of a fresh upload and its parts, each with a signed URL of
// the part receiver; finished moves the assembled file into the output folder.
// Refusals are answered with the status code of the ServiceError behind them (any
// other failure with INTERNAL) and the whole chain of messages.
// Thread-safe: gRPC calls both operations from its own threads concurrently.
// Only the service runner below makes one, so its header names it and no more.
class StandInUploadService final : public ::com::corvanta::upload::UploadService::Service {
 public:
  // table, receiver and log must outlive the service.
  StandInUploadService(UploadTable& table, const PartReceiver& receiver, EventLog& log);

  // Opens an upload for request->filename() of request->size() bytes. Fails with
  // INVALID_ARGUMENT for a name that is not a plain file name, a negative size or
  // one that needs too many parts.
  grpc::Status upload(grpc::ServerContext* context,
                      const ::com::corvanta::upload::UploadRequest* request,
                      ::com::corvanta::upload::UploadResponse* response) override;

  // Finishes the upload request->uploadid() and answers an empty response. Fails with
  // NOT_FOUND for an unknown id, FAILED_PRECONDITION while parts are missing (nothing
  // is moved then), INTERNAL when the file cannot be moved.
  grpc::Status finished(grpc::ServerContext* context,
                        const ::com::corvanta::upload::FinishedRequest* request,
                        ::com::corvanta::upload::FinishedResponse* response) override;

 private:
  UploadTable& table_;
  const PartReceiver& receiver_;
  EventLog& log_;
};

namespace {

// Runs serve and turns its failure into the status of the call, logging it.
template <typename Serve>
grpc::Status answer(EventLog& log, const std::string& what, Serve&& serve) {
  grpc::Status status;
  try {
    serve();
    return grpc::Status::OK;
  } catch (const ServiceError& error) {
    status = grpc::Status(error.code(), ServiceError::describe(error));
  } catch (const std::exception& error) {
    status = grpc::Status(grpc::StatusCode::INTERNAL, ServiceError::describe(error));
  }
  log.write("refused " + what + " (" + std::to_string(status.error_code()) +
            "): " + status.error_message());
  return status;
}

}  // namespace

StandInUploadService::StandInUploadService(UploadTable& table, const PartReceiver& receiver,
                                           EventLog& log)
    : table_(table), receiver_(receiver), log_(log) {}

grpc::Status StandInUploadService::upload(grpc::ServerContext*,
                                          const ::com::corvanta::upload::UploadRequest* request,
                                          ::com::corvanta::upload::UploadResponse* response) {
  return answer(log_, "upload", [&] {
    auto upload = table_.open(request->filename(), request->size());
    response->set_id(upload->id());
    std::size_t number = 0;
    for (const StagedUpload::Part& range : upload->parts()) {
      ++number;
      ::com::corvanta::upload::Part* part = response->add_parts();
      part->set_id(std::to_string(number));
      part->set_url(receiver_.partUrl(upload->id(), number, range.signature));
      part->set_start(range.start);
      part->set_length(range.length);
    }
    log_.write("upload " + upload->id() + " opened for \"" + upload->fileName() + "\", " +
               std::to_string(upload->size()) + " bytes in " + std::to_string(number) + " parts");
  });
}

grpc::Status StandInUploadService::finished(grpc::ServerContext*,
                                            const ::com::corvanta::upload::FinishedRequest* request,
                                            ::com::corvanta::upload::FinishedResponse*) {
  return answer(log_, "finish of upload " + request->uploadid(), [&] {
    const auto file = table_.finish(request->uploadid());
    log_.write("upload " + request->uploadid() + " finished: " + file.string());
  });
}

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
