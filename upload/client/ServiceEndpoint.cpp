#include "upload/client/ServiceEndpoint.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

namespace com::corvanta::upload::client {
namespace {

// The packaged trust bundle as text. It must hold at least one valid certificate: a
// channel that trusts nothing could never reach the service.
std::string readTrustBundle(std::string_view bundle) {
  std::string pem(bundle);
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

}  // namespace

std::shared_ptr<grpc::ChannelInterface> ServiceEndpoint::newChannel() const {
  grpc::SslCredentialsOptions tls;
  tls.pem_root_certs = readTrustBundle(trustBundle);
  return grpc::CreateCustomChannel(target(), grpc::SslCredentials(tls), channelArguments());
}

grpc::ChannelArguments ServiceEndpoint::channelArguments() const {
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

}  // namespace com::corvanta::upload::client
