/*
 * A test upload service served over gRPC with TLS on localhost at the environment's port: each
 * upload and finished call is recorded as a text line under a mutex, then answered by the scripted
 * callbacks from Settings. The upload script is required; without a finished script, finished
 * calls succeed. calls() lets a test compare what arrived, and addPart lets an upload script list
 * parts in its response.
 */
#include "tests/e2e/ScriptedUploadService.h"

#include <stdexcept>
#include <utility>

#include "tests/e2e/E2eEnvironment.h"

namespace com::corvanta::upload::test {

// Throws before serving when no upload script is given; an empty key or certificate chain falls
// back to the environment's server pair.
ScriptedUploadService::ScriptedUploadService(Settings settings) : settings_(std::move(settings)) {
  if (!settings_.upload) throw std::invalid_argument("no upload script");
  grpc::SslServerCredentialsOptions tls;
  tls.pem_key_cert_pairs.push_back(
      {settings_.privateKey.empty() ? e2e::serverKey() : settings_.privateKey,
       settings_.certificateChain.empty() ? e2e::serverCertificate()
                                          : settings_.certificateChain});
  const std::string address = "localhost:" + std::to_string(e2e::servicePort());
  int port = 0;
  grpc::ServerBuilder builder;
  // "localhost": every address the name resolves to, whichever the uploader tries first.
  builder.AddListeningPort(address, grpc::SslServerCredentials(tls), &port);
  builder.RegisterService(this);
  // Without port sharing, a second server on the same port fails to start instead of
  // silently taking half of the connections.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  server_ = builder.BuildAndStart();
  // A port left at 0 means no listening port could be bound, so the service fails here rather than
  // serving nothing.
  if (server_ == nullptr || port == 0) {
    throw std::runtime_error("cannot serve gRPC over TLS on " + address);
  }
}

ScriptedUploadService::~ScriptedUploadService() {
  if (server_ != nullptr) server_->Shutdown();
}

std::vector<std::string> ScriptedUploadService::calls() const {
  // Returns a copy taken under the lock, so later calls do not change it.
  std::lock_guard lock(mutex_);
  return calls_;
}

grpc::Status ScriptedUploadService::upload(grpc::ServerContext*, const UploadRequest* request,
                                           UploadResponse* response) {
  // Recorded before the script runs, so a call the script fails still appears in calls().
  record("upload(" + request->filename() + ", " + std::to_string(request->size()) + ")");
  return settings_.upload(*request, *response);
}

grpc::Status ScriptedUploadService::finished(grpc::ServerContext*, const FinishedRequest* request,
                                             ::com::corvanta::upload::FinishedResponse*) {
  record("finished(" + request->uploadid() + ")");
  return settings_.finished ? settings_.finished(*request) : grpc::Status::OK;
}

void ScriptedUploadService::addPart(UploadResponse& response, const std::string& url,
                                    std::int64_t start, std::int64_t length) {
  auto* part = response.add_parts();
  // The id is the part's 1-based position: the first part added gets "1", the second "2".
  part->set_id(std::to_string(response.parts_size()));
  part->set_url(url);
  part->set_start(start);
  part->set_length(length);
}

void ScriptedUploadService::record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace com::corvanta::upload::test
