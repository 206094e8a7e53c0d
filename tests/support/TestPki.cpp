#include "tests/support/TestPki.h"

#include <stdexcept>
#include <string>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace com::corvanta::upload::test {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Throws with OpenSSL's own reason for the most recent failure.
[[noreturn]] void fail(const std::string& what) {
  char reason[256] = "unknown error";
  if (unsigned long code = ERR_get_error(); code != 0) {
    ERR_error_string_n(code, reason, sizeof reason);
  }
  ERR_clear_error();
  throw std::runtime_error(what + ": " + reason);
}

void check(int result, const char* what) {
  if (result <= 0) fail(what);
}

Key newKey() {
  Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  if (!key) fail("EVP_EC_gen");
  return key;
}

std::string toPem(int (*write)(BIO*, void*), void* object) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  if (!bio || write(bio.get(), object) <= 0) fail("PEM_write");
  char* data = nullptr;
  long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(length));
}

std::string certificatePem(X509* certificate) {
  return toPem([](BIO* bio, void* c) { return PEM_write_bio_X509(bio, static_cast<X509*>(c)); },
               certificate);
}

std::string keyPem(EVP_PKEY* key) {
  return toPem(
      [](BIO* bio, void* k) {
        return PEM_write_bio_PrivateKey(bio, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0,
                                        nullptr, nullptr);
      },
      key);
}

// A certificate for key with the common name, a random serial and a validity
// from an hour ago (tolerating clock differences) to a day ahead; issuer and
// extensions are the caller's.
Certificate newCertificate(EVP_PKEY* key, const std::string& commonName) {
  Certificate certificate(X509_new(), X509_free);
  if (!certificate) fail("X509_new");
  check(X509_set_version(certificate.get(), X509_VERSION_3), "X509_set_version");

  unsigned char serial[16];
  check(RAND_bytes(serial, sizeof serial), "RAND_bytes");
  serial[0] &= 0x7F;  // keep the serial positive
  std::unique_ptr<BIGNUM, decltype(&BN_free)> number(BN_bin2bn(serial, sizeof serial, nullptr),
                                                     BN_free);
  if (!number || !BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate.get()))) {
    fail("serial number");
  }

  if (!X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -60 * 60) ||
      !X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 60 * 60)) {
    fail("validity");
  }
  check(X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate.get()), "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                                   -1, 0),
        "subject name");
  check(X509_set_pubkey(certificate.get(), key), "X509_set_pubkey");
  return certificate;
}

// Adds one extension in openssl.cnf notation, e.g. "critical,CA:TRUE".
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, decltype(&X509_EXTENSION_free)> extension(
      X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str()), X509_EXTENSION_free);
  if (!extension) fail("extension " + value);
  check(X509_add_ext(certificate, extension.get(), -1), "X509_add_ext");
}

}  // namespace

TestPki::TestPki() {
  Key key = newKey();
  Certificate certificate = newCertificate(key.get(), "Upload Test CA");
  X509* ca = certificate.get();
  check(X509_set_issuer_name(ca, X509_get_subject_name(ca)), "X509_set_issuer_name");
  addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(ca, ca, NID_subject_key_identifier, "hash");
  check(X509_sign(ca, key.get(), EVP_sha256()), "X509_sign");

  caCertificatePem_ = certificatePem(ca);
  caKey_.reset(key.release());
  caCertificate_.reset(certificate.release());
}

TestPki::TestPki(const std::string& caCertificatePem, const std::string& caKeyPem)
    : caCertificatePem_(caCertificatePem) {
  using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;
  Bio certificateText(
      BIO_new_mem_buf(caCertificatePem.data(), static_cast<int>(caCertificatePem.size())),
      BIO_free);
  Bio keyText(BIO_new_mem_buf(caKeyPem.data(), static_cast<int>(caKeyPem.size())), BIO_free);
  if (!certificateText || !keyText) fail("BIO_new_mem_buf");
  caCertificate_.reset(PEM_read_bio_X509(certificateText.get(), nullptr, nullptr, nullptr));
  if (!caCertificate_) fail("the CA certificate");
  caKey_.reset(PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr));
  if (!caKey_) fail("the CA key");
  check(X509_check_private_key(caCertificate_.get(), caKey_.get()), "the CA key and certificate");
}

TestPki::~TestPki() = default;

TestPki::Issued TestPki::issueServer(const std::string& dnsName,
                                     const std::string& ipAddress) const {
  if (dnsName.empty() && ipAddress.empty()) {
    throw std::invalid_argument("a server certificate needs a DNS name or an IP address");
  }
  std::string altNames;
  if (!dnsName.empty()) altNames = "DNS:" + dnsName;
  if (!ipAddress.empty()) altNames += (altNames.empty() ? "IP:" : ",IP:") + ipAddress;

  Key key = newKey();
  Certificate certificate = newCertificate(key.get(), dnsName.empty() ? ipAddress : dnsName);
  X509* leaf = certificate.get();
  check(X509_set_issuer_name(leaf, X509_get_subject_name(caCertificate_.get())),
        "X509_set_issuer_name");
  addExtension(leaf, caCertificate_.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(leaf, caCertificate_.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(leaf, caCertificate_.get(), NID_ext_key_usage, "serverAuth");
  addExtension(leaf, caCertificate_.get(), NID_subject_alt_name, altNames);
  addExtension(leaf, caCertificate_.get(), NID_authority_key_identifier, "keyid:always");
  check(X509_sign(leaf, caKey_.get(), EVP_sha256()), "X509_sign");
  return Issued{certificatePem(leaf), keyPem(key.get())};
}

}  // namespace com::corvanta::upload::test
