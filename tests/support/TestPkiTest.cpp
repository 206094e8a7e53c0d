#include "tests/support/TestPki.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

namespace com::corvanta::upload::test {
namespace {

using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Certificate parse(const std::string& pem) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), -1), BIO_free);
  return Certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
}

// Whether leafPem chains to caPem for TLS server use.
bool verifies(const std::string& caPem, const std::string& leafPem) {
  Certificate ca = parse(caPem);
  Certificate leaf = parse(leafPem);
  std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
  X509_STORE_add_cert(store.get(), ca.get());
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> context(X509_STORE_CTX_new(),
                                                                          X509_STORE_CTX_free);
  X509_STORE_CTX_init(context.get(), store.get(), leaf.get(), nullptr);
  X509_STORE_CTX_set_purpose(context.get(), X509_PURPOSE_SSL_SERVER);
  return X509_verify_cert(context.get()) == 1;
}

TEST(TestPkiTest, LeafChainsToItsOwnCaOnlyAndNamesItsHosts) {
  TestPki pki;
  TestPki other;
  TestPki::Issued issued = pki.issueServer("localhost", "127.0.0.1");

  EXPECT_TRUE(verifies(pki.caCertificatePem(), issued.certificatePem));
  EXPECT_FALSE(verifies(other.caCertificatePem(), issued.certificatePem));

  Certificate leaf = parse(issued.certificatePem);
  EXPECT_EQ(X509_check_host(leaf.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_host(leaf.get(), "example.com", 0, 0, nullptr), 0);
  EXPECT_EQ(X509_check_ip_asc(leaf.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(leaf.get(), "127.0.0.2", 0), 0);
  EXPECT_NE(issued.privateKeyPem.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
}

TEST(TestPkiTest, IpOnlyLeafAndRefusalOfNoName) {
  TestPki pki;
  Certificate leaf = parse(pki.issueServer("", "::1").certificatePem);
  EXPECT_EQ(X509_check_ip_asc(leaf.get(), "::1", 0), 1);
  EXPECT_THROW(pki.issueServer(""), std::invalid_argument);
}

TEST(TestPkiTest, WritesPemIntoAPrivateTempDirThatGoesAway) {
  std::filesystem::path kept;
  {
    TempDir one;
    TempDir two;
    EXPECT_NE(one.path(), two.path());
    TestPki pki;
    kept = writeFile(one.path() / "ca.pem", pki.caCertificatePem());
    std::ifstream in(kept);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), pki.caCertificatePem());
  }
  EXPECT_FALSE(std::filesystem::exists(kept.parent_path()));
}

}  // namespace
}  // namespace com::corvanta::upload::test
