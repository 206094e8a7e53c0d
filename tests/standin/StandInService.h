#pragma once

#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

namespace com::corvanta::upload::standin {

class EventLog;
class PartReceiver;
class StandInUploadService;
class UploadTable;

// A stand-in for the remote upload service, for end-to-end tests and the demo.
//
// It speaks the service's protocol: gRPC over TLS on localhost (127.0.0.1 and, where
// the system has it, [::1]) to open and finish uploads, and HTTP/1.1 PUT on
// 127.0.0.1 for the parts. Parts are assembled in a staging folder; a finished upload
// appears in the output folder under its file name.
// Serving starts in the constructor and ends in shutdown() or the destructor.
// Thread-safe: the ports may be read from any thread; shutdown() may be called from
// any thread other than the service's own.
class StandInService {
 public:
  struct Settings {
    // PEM text of the server's certificate chain and its private key.
    std::string certificateChain;
    std::string privateKey;
    // Ports to listen on; 0 lets the system choose.
    int grpcPort = 0;
    int httpPort = 0;
    // Size of every part but the last, in bytes.
    std::int64_t partSize = 1 << 20;
    // Where finished files go; made when missing.
    std::filesystem::path outputDir;
    // Where parts are assembled; made when missing. Empty means outputDir, where the
    // staging files are hidden and a finished file is moved without copying.
    std::filesystem::path stagingDir;
    // Receives one line per upload, part and finish; null for none.
    std::ostream* log = nullptr;
  };

  // Creates the folders and starts serving. Fails with std::invalid_argument for a
  // part size that is not positive, std::filesystem::filesystem_error when a folder
  // cannot be made, std::runtime_error when a port cannot be bound or the TLS
  // settings are refused.
  explicit StandInService(const Settings& settings);
  StandInService(const StandInService&) = delete;
  StandInService& operator=(const StandInService&) = delete;
  // Shuts down; see shutdown().
  ~StandInService();

  // The port of the gRPC service (on localhost).
  int grpcPort() const noexcept { return grpcPort_; }
  // The port of the HTTP part receiver (on 127.0.0.1).
  int httpPort() const noexcept { return httpPort_; }

  // Stops both servers after the calls and requests in progress are done; uploads
  // that are still open are dropped with their staging files. Idempotent.
  void shutdown();

 private:
  std::unique_ptr<EventLog> log_;
  std::unique_ptr<UploadTable> table_;
  std::unique_ptr<PartReceiver> receiver_;
  std::unique_ptr<StandInUploadService> service_;
  std::unique_ptr<grpc::Server> server_;
  int grpcPort_ = 0;
  int httpPort_ = 0;
  // Serialises shutdown(); the members above are released under it, last to first.
  std::mutex shutdownMutex_;
};

}  // namespace com::corvanta::upload::standin
