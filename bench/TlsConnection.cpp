/*
 * Puts an OpenSSL session on a socket and finishes the handshake inside the constructor. Reads
 * come straight from the socket BIO. Writes go into writeBio_, which may hold records in a buffer
 * BIO, so callers must call flush after each message or the peer may never see it. discard reads
 * into a fixed scratch area; send reuses one slice buffer for every part.
 */
#include "bench/TlsConnection.h"

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace com::corvanta::upload::bench {
namespace {

// Plaintext handed to one SSL_write: many records, so the per-call cost vanishes.
constexpr std::size_t kWriteSlice = 1024 * 1024;
// Limits each discard to 262144 bytes, so a request for 1 GiB consumes at most this much per call
// and the caller loops.
constexpr std::size_t kScratch = 256 * 1024;

// A system-level failure with errno set becomes std::system_error; otherwise the first entry of
// OpenSSL's error queue goes into the message together with the SSL_get_error code.
[[noreturn]] void fail(SSL* ssl, int result, const char* what) {
  const int error = SSL_get_error(ssl, result);
  if (error == SSL_ERROR_SYSCALL && errno != 0) {
    throw std::system_error(errno, std::generic_category(), what);
  }
  char text[256] = "";
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  throw std::runtime_error(std::string(what) + " failed (" + std::to_string(error) + "): " + text);
}

}  // namespace

TlsConnection::TlsConnection(const TlsContext& context, client::FileDescriptor socket, Role role,
                             const std::string& host, std::size_t writeBuffer)
    : socket_(std::move(socket)),
      ssl_(SSL_new(context.get())),
      scratch_(std::make_unique<char[]>(kScratch)) {
  if (!ssl_) throw std::runtime_error("SSL_new failed");
  // BIO_NOCLOSE leaves closing the descriptor to socket_.
  BIO* socketBio = BIO_new_socket(socket_.get(), BIO_NOCLOSE);
  if (socketBio == nullptr) throw std::runtime_error("BIO_new_socket failed");
  writeBio_ = socketBio;
  if (writeBuffer > 0) {
    BIO* buffer = BIO_new(BIO_f_buffer());
    if (buffer == nullptr ||
        BIO_set_write_buffer_size(buffer, static_cast<long>(writeBuffer)) != 1) {
      // BIO_free accepts null, so this cleanup also works when BIO_new itself failed.
      BIO_free(buffer);
      BIO_free(socketBio);
      throw std::runtime_error("cannot make the TLS write buffer");
    }
    // The chain buffer -> socket and the reading side each hold the socket BIO.
    BIO_up_ref(socketBio);
    writeBio_ = BIO_push(buffer, socketBio);
  }
  // SSL_set_bio takes over one reference to each BIO it is given, so the SSL object frees them.
  SSL_set_bio(ssl_.get(), socketBio, writeBio_);
  int result = 0;
  if (role == Role::kServer) {
    result = SSL_accept(ssl_.get());
  } else {
    // Sends the name as SNI and makes verification, which the client context requires, fail unless
    // the certificate names host.
    SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
    SSL_set1_host(ssl_.get(), host.c_str());
    result = SSL_connect(ssl_.get());
  }
  if (result != 1) fail(ssl_.get(), result, "TLS handshake");
}

// With a write buffer, the close_notify that SSL_shutdown produces lands in the buffer, which is
// why it is flushed here.
TlsConnection::~TlsConnection() {
  // Best effort: the peer learns that nothing was cut off.
  if (SSL_is_init_finished(ssl_.get()) && SSL_shutdown(ssl_.get()) >= 0) {
    (void)BIO_flush(writeBio_);
  }
}

std::size_t TlsConnection::read(std::span<char> into) {
  std::size_t got = 0;
  const int result = SSL_read_ex(ssl_.get(), into.data(), into.size(), &got);
  if (result == 1) return got;
  // The peer sent close_notify; this is reported as 0 bytes, like a TCP read after the peer has
  // closed.
  if (SSL_get_error(ssl_.get(), result) == SSL_ERROR_ZERO_RETURN) return 0;
  fail(ssl_.get(), result, "SSL_read");
}

std::size_t TlsConnection::discard(std::size_t n) {
  return read(std::span<char>(scratch_.get(), std::min(n, kScratch)));
}

void TlsConnection::write(std::string_view bytes) {
  if (bytes.empty()) return;
  std::size_t written = 0;
  // Unless partial writes are enabled, SSL_write_ex succeeds only once the whole buffer is taken,
  // so written needs no check.
  const int result = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written);
  if (result != 1) fail(ssl_.get(), result, "SSL_write");
}

void TlsConnection::send(const SourceFile& file, std::int64_t offset, std::int64_t length) {
  // Made only on first use, so a connection that never sends a file does not hold 1 MiB.
  if (!slice_) slice_ = std::make_unique<char[]>(kWriteSlice);
  for (std::int64_t at = 0; at < length;) {
    const auto n =
        static_cast<std::size_t>(std::min(static_cast<std::int64_t>(kWriteSlice), length - at));
    file.read(offset + at, std::span<char>(slice_.get(), n));
    write(std::string_view(slice_.get(), n));
    at += static_cast<std::int64_t>(n);
  }
}

void TlsConnection::flush() {
  // Pushes the records held in the write buffer to the socket; with no buffer, nothing is held
  // back.
  if (BIO_flush(writeBio_) != 1) throw std::runtime_error("flushing the TLS write buffer failed");
}

}  // namespace com::corvanta::upload::bench
