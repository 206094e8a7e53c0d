#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include <grpcpp/impl/channel_interface.h>

#include "upload/api/FinishedRequest.h"
#include "upload/api/UploadRequest.h"
#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/Clock.h"
#include "upload/client/HttpClient.h"
#include "upload/client/LocalFile.h"
#include "upload/client/ServiceEndpoint.h"

namespace com::corvanta::upload::client {

// Uploads one file per call: opens the upload, PUTs its parts in order, reports it
// finished, and prints the file's console lines.
//
// It owns the run's two connections, the service channel (through its stub) and the
// HTTP client; neither is closed explicitly. Used from one thread only (the main
// thread); it takes no locks.
class Uploader {
 public:
  // Seconds between two progress lines of a part.
  static constexpr std::int64_t kProgressIntervalSeconds = 30;

  // An uploader for the service at `endpoint`, trusting exactly the certificates of its
  // bundle, writing to standard output and standard error. Opens no connection. Throws
  // std::runtime_error when the bundle holds no valid certificate.
  explicit Uploader(const ServiceEndpoint& endpoint);

  // An uploader that calls the service through `channel`, times progress lines and
  // servers by `clock`, which it keeps, and writes its lines to `out` and its failure
  // reports to `err`; both streams must outlive it. Throws std::invalid_argument when
  // `channel` or `clock` is null.
  Uploader(std::shared_ptr<grpc::ChannelInterface> channel, std::unique_ptr<const Clock> clock,
           std::ostream& out, std::ostream& err, const HttpClient::Options& http = {});

  // Uploads the file at `path` and returns true when every part was sent and the
  // service was told so. Returns false when the file was abandoned: a part was answered
  // with a status other than 200, or its exchange failed (an HttpException, whatever
  // the cause; then "Failed to upload" and the failure's report are written). Every
  // other failure propagates and ends the run: newUpload's, a failed service call
  // (StatusRuntimeException), a part's URL that is no valid URI, newBody's, and the
  // file changed since it was measured or holding more than its measured size when
  // checked after the last part; the service is then not told that the upload has
  // finished.
  bool upload(const std::filesystem::path& path);

  // The request that opens the upload of the file at `path`: its last path element,
  // with what is not valid UTF-8 replaced (utils::toValidUtf8), and its size in bytes
  // (links followed). Stores what was measured of the file in `measured` unless it is
  // null; the file is not opened. Throws UnsendableFile when the path names no file that
  // can be uploaded: the empty argument, the root ("The path / names no file"), or what
  // is no regular file ("<path> is a directory", "<path> is not a regular file (a
  // FIFO)", ...); std::system_error when the size cannot be read.
  api::UploadRequest newUpload(const std::filesystem::path& path,
                               FileState* measured = nullptr) const;

  // The request that tells the service that upload `uploadId` is complete; the id goes
  // out exactly as given, also when empty.
  api::FinishedRequest newFinished(const std::string& uploadId) const;

  // Returns the body of the part of `length` bytes at `start` in the file at `path`,
  // which must still be the file that newUpload `measured`, unchanged: the file is
  // opened (never waiting, whatever the path names now) and positioned now; while the
  // body is read, progress lines are printed, and one more when it is closed. Throws
  // std::runtime_error("Failed to upload <path>") with the cause nested when the file
  // cannot be opened or positioned (an input/output failure) or is no longer the file
  // measured (UnsendableFile: "<path> was removed", "<path> was replaced", "<path>
  // changed size from A to B bytes", "<path> was modified"); the body's reads fail the
  // same way when the file turns out to have shrunk. Throws std::invalid_argument for a
  // negative start or ("limit must be non-negative") a negative length.
  RequestBody newBody(const std::filesystem::path& path, std::int64_t start, std::int64_t length,
                      const FileState& measured) const;

 private:
  // Never null. Declared first: the HTTP client and every part body borrow it, and the
  // bodies never outlive the uploader that made them.
  std::unique_ptr<const Clock> clock_;
  // The service, through the blocking stub on the service channel.
  api::UploadServiceBlockingStub service;
  // Sends the PUT of every part of every file; keeps connections between parts.
  HttpClient client;
  std::ostream& out_;
  std::ostream& err_;
};

}  // namespace com::corvanta::upload::client
