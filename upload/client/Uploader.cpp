#include "upload/client/Uploader.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <chrono>
#include <exception>
#include <iostream>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>
#include <grpcpp/support/channel_arguments.h>

#include "upload/api/UploadServiceGrpc.h"
#include "upload/client/BoundedInputStream.h"
#include "upload/client/CommandLinePath.h"
#include "upload/client/FailureReport.h"
#include "upload/client/FileInputStream.h"
#include "upload/client/HttpRequest.h"
#include "upload/client/MonotonicClock.h"
#include "upload/client/PartProgressStream.h"
#include "upload/client/utils/ByteSizeValue.h"
#include "upload/client/utils/Utf8.h"

namespace com::corvanta::upload::client {
namespace {

// The packaged trust bundle, read to its end as a stream. It must hold at least one
// valid certificate: a channel that trusts nothing could never reach the service.
std::string readTrustBundle(std::string_view bundle) {
  std::istringstream stream{std::string(bundle)};
  std::string pem{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};

  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
  if (!bio) throw std::bad_alloc();
  int certificates = 0;
  while (std::unique_ptr<X509, decltype(&X509_free)>(
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free)) {
    ++certificates;
  }
  ERR_clear_error();
  if (certificates == 0) {
    throw std::runtime_error("The packaged trust bundle holds no valid certificate");
  }
  return pem;
}

std::shared_ptr<grpc::ChannelInterface> newChannel(const ServiceEndpoint& endpoint) {
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = readTrustBundle(endpoint.trustBundle);
  return grpc::CreateCustomChannel(endpoint.target(), grpc::SslCredentials(tls),
                                   Uploader::channelArguments(endpoint.host));
}

}  // namespace

grpc::ChannelArguments Uploader::channelArguments(const std::string& host) {
  grpc::ChannelArguments arguments;
  // Pings also while no call is in progress: a service host that died between two
  // files is noticed instead of being waited on forever.
  arguments.SetInt(GRPC_ARG_KEEPALIVE_PERMIT_WITHOUT_CALLS, 1);
  arguments.SetInt(GRPC_ARG_KEEPALIVE_TIME_MS, kKeepAliveMillis);
  // The host name alone, without the port: it is the authority of every call and the
  // name that the service's certificate must carry.
  arguments.SetString(GRPC_ARG_DEFAULT_AUTHORITY, host);
  return arguments;
}

Uploader::Uploader(const ServiceEndpoint& endpoint)
    : Uploader(newChannel(endpoint), std::make_shared<MonotonicClock>(), std::cout, std::cerr) {}

Uploader::Uploader(std::shared_ptr<grpc::ChannelInterface> channel,
                   std::shared_ptr<const Clock> clock, std::ostream& out, std::ostream& err,
                   const HttpClient::Options& http)
    : service(api::UploadServiceGrpc::newBlockingStub(std::move(channel))),
      client(http),
      clock_(std::move(clock)),
      out_(out),
      err_(err) {
  if (!clock_) throw std::invalid_argument("no clock");
}

bool Uploader::upload(const std::filesystem::path& path) {
  out_ << "Starting on " << path.native() << '\n' << std::flush;

  const api::UploadResponse response = service.upload(newUpload(path));
  const auto& parts = response.getPartsList();
  int index = 1;
  for (const api::Part& part : parts) {
    out_ << "\tPart " << index << '/' << response.getPartsCount() << ": "
         << utils::ByteSizeValue(part.getLength()) << '\n'
         << std::flush;

    // A URL that is no valid URI is refused before the file is opened; what a
    // valid URL can be used for is the HTTP client's decision, inside the guarded step.
    HttpRequest request = HttpRequest::put(
        part.getUrl(), [&] { return newBody(path, part.getStart(), part.getLength()); });
    try {
      const HttpResponse answer = client.execute(request);
      if (answer.statusCode() != 200) {
        out_ << "Upload failed! " << answer.statusLine() << '\n' << std::flush;
        return false;
      }
    } catch (const std::bad_alloc&) {
      throw;
    } catch (...) {
      out_ << "Failed to upload\n" << std::flush;
      FailureReport::write(err_, std::current_exception());
      return false;
    }
    ++index;
  }

  service.finished(newFinished(response.getId()));
  out_ << path.native() << " uploaded successfully." << std::flush;
  return true;
}

api::UploadRequest Uploader::newUpload(const std::filesystem::path& path) const {
  const auto name = CommandLinePath::lastElement(path);
  if (!name) {
    throw std::invalid_argument("The path " + path.native() + " names no file");
  }
  auto builder = api::UploadRequest::newBuilder();
  // The field holds UTF-8 text, which a file name on Linux need not be.
  builder.setFileName(utils::toValidUtf8(*name));
  struct stat info {};
  if (::stat(CommandLinePath::forSystem(path).c_str(), &info) != 0) {
    throw std::filesystem::filesystem_error("Cannot read the size of the file", path,
                                            std::error_code(errno, std::generic_category()));
  }
  builder.setSize(static_cast<std::int64_t>(info.st_size));
  return builder.build();
}

api::FinishedRequest Uploader::newFinished(const std::string& uploadId) const {
  return api::FinishedRequest::newBuilder().setUploadId(uploadId).build();
}

RequestBody Uploader::newBody(const std::filesystem::path& path, std::int64_t start,
                              std::int64_t length) const {
  try {
    auto file = std::make_unique<FileInputStream>(CommandLinePath::forSystem(path));
    file->position(start);
    // The clock starts before the request goes out, so reaching the server counts into
    // the first interval and into the average rate.
    const std::int64_t startTime = clock_->nanoTime();
    auto part = std::make_unique<BoundedInputStream>(std::move(file), length);
    auto progress =
        std::make_unique<PartProgressStream>(std::move(part), kProgressIntervalSeconds,
                                             std::chrono::seconds{1}, startTime, clock_, out_);
    return RequestBody(std::move(progress), length);
  } catch (const std::system_error&) {
    // Input/output failures only; invalid arguments pass unchanged.
    std::throw_with_nested(std::runtime_error("Failed to upload " + path.string()));
  }
}

}  // namespace com::corvanta::upload::client
