#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <string>

namespace com::corvanta::upload::bench {

// OpenSSL settings shared by the TLS connections of one side: the sink's certificate
// and key, or the CA file a sender trusts. Both sides read ahead from the socket in
// large blocks, so that a record costs no system call of its own.
//
// Immutable after construction; OpenSSL allows connections to be made from it on
// several threads at once.
class TlsContext {
 public:
  // The server side with the PEM certificate chain and key from these files. Throws
  // std::runtime_error when OpenSSL refuses them.
  static TlsContext server(const std::string& certificateFile, const std::string& keyFile);

  // The client side, trusting the PEM certificates of `caFile`. Throws
  // std::runtime_error when OpenSSL refuses them.
  static TlsContext client(const std::string& caFile);

  // Returns the OpenSSL context; never null.
  SSL_CTX* get() const noexcept { return context_.get(); }

 private:
  struct Free {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
  };
  explicit TlsContext(const SSL_METHOD* method);

  std::unique_ptr<SSL_CTX, Free> context_;
};

}  // namespace com::corvanta::upload::bench
