#include "bench/TlsContext.h"

#include <openssl/err.h>

#include <stdexcept>

namespace com::corvanta::upload::bench {
namespace {

// Room for several full records per read from the socket.
constexpr long kReadAhead = 256 * 1024;

[[noreturn]] void fail(const std::string& what) {
  char text[256] = "";
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  throw std::runtime_error(what + ": " + text);
}

}  // namespace

TlsContext::TlsContext(const SSL_METHOD* method) : context_(SSL_CTX_new(method)) {
  if (!context_) fail("SSL_CTX_new");
  SSL_CTX_set_read_ahead(context_.get(), 1);
  SSL_CTX_set_default_read_buffer_len(context_.get(), kReadAhead);
  // A peer that hangs up without close_notify has still sent every byte it meant to.
  SSL_CTX_set_options(context_.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
}

TlsContext TlsContext::server(const std::string& certificateFile, const std::string& keyFile) {
  TlsContext tls(TLS_server_method());
  if (SSL_CTX_use_certificate_chain_file(tls.get(), certificateFile.c_str()) != 1) {
    fail("certificate " + certificateFile);
  }
  if (SSL_CTX_use_PrivateKey_file(tls.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    fail("key " + keyFile);
  }
  return tls;
}

TlsContext TlsContext::client(const std::string& caFile) {
  TlsContext tls(TLS_client_method());
  if (SSL_CTX_load_verify_locations(tls.get(), caFile.c_str(), nullptr) != 1) {
    fail("trusted certificates " + caFile);
  }
  SSL_CTX_set_verify(tls.get(), SSL_VERIFY_PEER, nullptr);
  return tls;
}

}  // namespace com::corvanta::upload::bench
