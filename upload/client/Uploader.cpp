#include "upload/client/Uploader.h"

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/Clock.h"
#include "upload/client/CommandLinePath.h"
#include "upload/client/FailureReport.h"
#include "upload/client/InputStream.h"
#include "upload/client/LocalFile.h"
#include "upload/client/ReportingInputStream.h"
#include "upload/client/Uri.h"
#include "upload/client/utils/ByteSizeValue.h"
#include "upload/client/utils/Printable.h"
#include "upload/client/utils/Utf8.h"

namespace com::corvanta::upload::client {
namespace {

// Runs `step`, turning an input/output failure or a change of the file into the failure
// of the file's upload: "Failed to upload <path>", with the cause nested. Every other
// failure passes unchanged.
template <typename Step>
auto asUploadFailure(const std::filesystem::path& path, Step step) {
  try {
    return step();
  } catch (const std::system_error&) {
    std::throw_with_nested(std::runtime_error("Failed to upload " + path.string()));
  } catch (const UnsendableFile&) {
    std::throw_with_nested(std::runtime_error("Failed to upload " + path.string()));
  }
}

// Opens the file at `path`, which must still be the file `measured`.
std::unique_ptr<FileInputStream> openMeasured(const std::filesystem::path& path,
                                              const FileState& measured) {
  return asUploadFailure(
      path, [&] { return std::make_unique<FileInputStream>(path, measured, path.native()); });
}

// After the last part: throws "Failed to upload <path>" unless the path still names
// the file measured, unchanged, and `file` holds no byte past the measured size.
void expectUnchangedWithNothingPastItsSize(const std::filesystem::path& path,
                                           const FileState& measured, FileInputStream& file) {
  asUploadFailure(path, [&] {
    // The path must still name the file, and the open file must not have changed: what
    // the service holds is then the file that the success text names. A read at the
    // measured size must find the end, as it does not in files under /proc, whose size
    // reads 0.
    expectUnchanged(path, measured, path.native());
    file.position(measured.size);
    if (file.read() != -1) {
      throw UnsendableFile(path.native() + " holds more bytes than its size of " +
                           std::to_string(measured.size) + " bytes");
    }
    file.close();
  });
}

}  // namespace

Uploader::Uploader(const ServiceEndpoint& endpoint)
    : Uploader(endpoint.newChannel(), std::make_unique<MonotonicClock>(), std::cout, std::cerr) {}

Uploader::Uploader(std::shared_ptr<grpc::ChannelInterface> channel,
                   std::unique_ptr<const Clock> clock, std::ostream& out, std::ostream& err,
                   const HttpClient::Options& http)
    : clock_(clock ? std::move(clock) : throw std::invalid_argument("no clock")),
      service(api::UploadServiceGrpc::newBlockingStub(std::move(channel))),
      client(http, *clock_),
      out_(out),
      err_(err) {}

bool Uploader::upload(const std::filesystem::path& path) {
  out_ << "Starting on " << path.native() << '\n' << std::flush;

  FileState measured;
  const api::UploadResponse response = service.upload(newUpload(path, &measured));
  // Opened with the first part and read once more after the last one, so that a change
  // of permissions in between cannot fail an upload whose bytes all left.
  std::unique_ptr<FileInputStream> whole;
  const auto& parts = response.getPartsList();
  int index = 1;
  for (const api::Part& part : parts) {
    out_ << "\tPart " << index << '/' << response.getPartsCount() << ": "
         << utils::ByteSizeValue(part.getLength()) << '\n'
         << std::flush;

    // A URL that is no valid URI ends the run before the file is opened; whether a
    // valid one can be used is found out by the client, inside the guarded step.
    const Uri url = Uri::parse(part.getUrl());
    RequestBody body = newBody(path, part.getStart(), part.getLength(), measured);
    if (!whole) whole = openMeasured(path, measured);
    try {
      const HttpResponse answer = client.put(url, std::move(body));
      if (answer.statusCode() != 200) {
        out_ << "Upload failed! " << utils::printable(answer.statusLine()) << '\n' << std::flush;
        return false;
      }
    } catch (const HttpException&) {
      // Every failure of the exchange, whatever its cause, abandons this file only.
      out_ << "Failed to upload\n" << std::flush;
      writeFailureReport(err_, std::current_exception());
      return false;
    }
    ++index;
  }

  if (!whole) whole = openMeasured(path, measured);
  expectUnchangedWithNothingPastItsSize(path, measured, *whole);
  service.finished(newFinished(response.getId()));
  out_ << path.native() << " uploaded successfully." << std::flush;
  return true;
}

api::UploadRequest Uploader::newUpload(const std::filesystem::path& path,
                                       FileState* measured) const {
  // The empty path stands for the working directory, which no message could show.
  if (path.empty()) {
    throw UnsendableFile("An empty argument (\"\") names no file");
  }
  const auto name = command_line_path::lastElement(path);
  if (!name) {
    throw UnsendableFile("The path " + path.native() + " names no file");
  }
  auto builder = api::UploadRequest::newBuilder();
  // The field holds UTF-8 text, which a file name on Linux need not be.
  builder.setFileName(utils::toValidUtf8(*name));
  // Measured without opening: a FIFO would hold the open up, and a device might act on it.
  const FileState state = FileState::of(path);
  // A FIFO, socket or device reports a size that says nothing of what reading it would
  // give, and a directory cannot be read at all: only a regular file has bytes to send.
  if (const auto what = state.notRegular()) {
    throw UnsendableFile(path.native() + " " + *what);
  }
  builder.setSize(state.size);
  if (measured) *measured = state;
  return builder.build();
}

api::FinishedRequest Uploader::newFinished(const std::string& uploadId) const {
  return api::FinishedRequest::newBuilder().setUploadId(uploadId).build();
}

RequestBody Uploader::newBody(const std::filesystem::path& path, std::int64_t start,
                              std::int64_t length, const FileState& measured) const {
  auto file = openMeasured(path, measured);
  asUploadFailure(path, [&] { file->position(start); });
  // The clock starts before the request goes out, so reaching the server counts into
  // the first interval and into the average rate.
  const std::int64_t startTime = clock_->nanoTime();
  auto part = std::make_unique<BoundedInputStream>(std::move(file), length);
  auto progress = std::make_unique<PartProgressStream>(
      std::move(part), kProgressIntervalSeconds, std::chrono::seconds{1}, startTime, *clock_, out_);
  return RequestBody(std::move(progress), length);
}

}  // namespace com::corvanta::upload::client
