#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace com::corvanta::upload::test {

// A throw-away certificate authority for tests that talk TLS on loopback.
//
// Construction makes a fresh self-signed CA (EC P-256 key, valid from an hour ago
// for a day), or takes an existing one; issueServer() then signs leaf server certificates for a
// host name and/or an IP address, so a client that trusts caCertificatePem() accepts the server.
// Everything is returned as PEM text, ready for gRPC, libcurl or cpp-httplib. An instance is
// immutable after construction: its const operations may be called from several threads at once.
class TestPki {
 public:
  // A leaf certificate and its private key, both PEM.
  struct Issued {
    std::string certificatePem;
    std::string privateKeyPem;
  };

  // Makes the CA; throws std::runtime_error when OpenSSL fails.
  TestPki();
  // Takes an existing CA from its PEM certificate and private key, to issue more
  // certificates that clients trusting it accept. Throws std::runtime_error when either
  // cannot be read or the key does not belong to the certificate.
  TestPki(const std::string& caCertificatePem, const std::string& caKeyPem);
  ~TestPki();
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  // The CA certificate (PEM) that clients should trust.
  const std::string& caCertificatePem() const { return caCertificatePem_; }

  // A server certificate signed by this CA whose subjectAltName holds dnsName and/or
  // ipAddress (either may be empty, not both; ipAddress is IPv4 or IPv6 text).
  // Throws std::invalid_argument for no name at all, std::runtime_error when
  // OpenSSL fails (for example on an unparsable ipAddress).
  Issued issueServer(const std::string& dnsName, const std::string& ipAddress = "") const;

 private:
  struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
  };
  struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
  };

  // Both set by the constructor and never changed: the CA's signing key and certificate.
  std::unique_ptr<EVP_PKEY, KeyDeleter> caKey_;
  std::unique_ptr<X509, CertificateDeleter> caCertificate_;
  std::string caCertificatePem_;
};

}  // namespace com::corvanta::upload::test
