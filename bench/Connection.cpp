/*
 * Implements the bench transports over loopback sockets. PlainConnection calls recv, send and
 * sendfile directly, retrying on EINTR. TlsConnection drives an SSL object over the same kind of
 * socket; with a buffering BIO on its write side, written records collect until flush() or until
 * the buffer fills. TlsContext builds the SSL_CTX that a side's connections share, and the
 * loopback functions make the sockets. Failures surface as std::system_error built from errno, or
 * as std::runtime_error carrying OpenSSL's error text.
 */
#include "bench/Connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace com::corvanta::upload::bench {
namespace {

// Plaintext handed to one SSL_write: many records, so the per-call cost vanishes.
constexpr std::size_t kWriteSlice = 1024 * 1024;
// Size of the buffer that decrypted bytes are dropped into. One TLS discard() therefore drops at
// most 256 KiB, and the caller loops for more.
constexpr std::size_t kScratch = 256 * 1024;
// Room for several full records per read from the socket.
constexpr long kReadAhead = 256 * 1024;

// Throws the system call failure that errno describes.
[[noreturn]] void failSystem(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Throws the failure of an OpenSSL call on a context, with OpenSSL's own reason.
[[noreturn]] void failContext(const std::string& what) {
  char text[256] = "";
  // Takes the earliest error queued on this thread's OpenSSL error queue for the message.
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  throw std::runtime_error(what + ": " + text);
}

// Throws the failure of an OpenSSL call on a connection that returned `result`: a
// system error when the socket failed, else OpenSSL's own reason.
[[noreturn]] void failConnection(SSL* ssl, int result, const char* what) {
  const int error = SSL_get_error(ssl, result);
  // Only a socket failure with errno set becomes a system_error. Every other case reports the
  // SSL_get_error code number together with OpenSSL's queued reason.
  if (error == SSL_ERROR_SYSCALL && errno != 0) {
    throw std::system_error(errno, std::generic_category(), what);
  }
  char text[256] = "";
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  throw std::runtime_error(std::string(what) + " failed (" + std::to_string(error) + "): " + text);
}

sockaddr_in address(int port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  // The port is cut to 16 bits and put in network byte order. Port 0 lets bind() pick a free port.
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return at;
}

void noDelay(int fd) {
  const int on = 1;
  if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) failSystem("TCP_NODELAY");
}

}  // namespace

PlainConnection::PlainConnection(client::FileDescriptor socket) : socket_(std::move(socket)) {}

std::size_t PlainConnection::read(std::span<char> into) {
  for (;;) {
    const ssize_t n = ::recv(socket_.get(), into.data(), into.size(), 0);
    // A result of 0 is passed back as is, which signals that the peer has closed.
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) failSystem("recv");
  }
}

std::size_t PlainConnection::discard(std::size_t n) {
  for (;;) {
    // With MSG_TRUNC a TCP socket drops the bytes instead of copying them out.
    const ssize_t got = ::recv(socket_.get(), nullptr, n, MSG_TRUNC);
    // This may be fewer than n: only what has already arrived is dropped.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) failSystem("recv(MSG_TRUNC)");
  }
}

void PlainConnection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer show up as an EPIPE error instead of a SIGPIPE that would
    // end the process. A partial send loops on the rest.
    const ssize_t n = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      failSystem("send");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PlainConnection::send(const SourceFile& file, std::int64_t offset, std::int64_t length) {
  off_t position = offset;
  const off_t end = offset + length;
  while (position < end) {
    // sendfile advances `position` itself, so each pass continues where the last one stopped.
    const ssize_t n =
        ::sendfile(socket_.get(), file.fd(), &position, static_cast<std::size_t>(end - position));
    if (n < 0) {
      if (errno == EINTR) continue;
      failSystem("sendfile");
    }
    // Example: a 10-byte file with offset 8 and length 4 sends 2 bytes, then gets 0 and throws
    // instead of looping forever.
    if (n == 0) throw std::system_error(EIO, std::generic_category(), "sendfile: file too short");
  }
}

TlsContext::TlsContext(const SSL_METHOD* method) : context_(SSL_CTX_new(method)) {
  if (!context_) failContext("SSL_CTX_new");
  // With read-ahead, OpenSSL fills its 256 KiB read buffer in one socket read and decodes several
  // records from it.
  SSL_CTX_set_read_ahead(context_.get(), 1);
  SSL_CTX_set_default_read_buffer_len(context_.get(), kReadAhead);
  // A peer that hangs up without close_notify has still sent every byte it meant to.
  SSL_CTX_set_options(context_.get(), SSL_OP_IGNORE_UNEXPECTED_EOF);
}

TlsContext TlsContext::server(const std::string& certificateFile, const std::string& keyFile) {
  TlsContext tls(TLS_server_method());
  if (SSL_CTX_use_certificate_chain_file(tls.get(), certificateFile.c_str()) != 1) {
    failContext("certificate " + certificateFile);
  }
  if (SSL_CTX_use_PrivateKey_file(tls.get(), keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    failContext("key " + keyFile);
  }
  return tls;
}

TlsContext TlsContext::client(const std::string& caFile) {
  TlsContext tls(TLS_client_method());
  if (SSL_CTX_load_verify_locations(tls.get(), caFile.c_str(), nullptr) != 1) {
    failContext("trusted certificates " + caFile);
  }
  // With a null callback, a server chain that does not verify against the loaded CA file makes the
  // handshake fail.
  SSL_CTX_set_verify(tls.get(), SSL_VERIFY_PEER, nullptr);
  return tls;
}

TlsConnection::TlsConnection(const TlsContext& context, client::FileDescriptor socket, Role role,
                             const std::string& host, std::size_t writeBuffer)
    : socket_(std::move(socket)),
      ssl_(SSL_new(context.get())),
      scratch_(std::make_unique<char[]>(kScratch)) {
  if (!ssl_) throw std::runtime_error("SSL_new failed");
  // BIO_NOCLOSE leaves the descriptor to socket_, which closes it, so freeing the BIO never closes
  // the socket twice.
  BIO* socketBio = BIO_new_socket(socket_.get(), BIO_NOCLOSE);
  if (socketBio == nullptr) throw std::runtime_error("BIO_new_socket failed");
  // Without a write buffer, reads and writes share this one socket BIO.
  writeBio_ = socketBio;
  if (writeBuffer > 0) {
    BIO* buffer = BIO_new(BIO_f_buffer());
    if (buffer == nullptr ||
        BIO_set_write_buffer_size(buffer, static_cast<long>(writeBuffer)) != 1) {
      // Both BIOs are freed here by hand, because ssl_ does not own them until SSL_set_bio.
      BIO_free(buffer);
      BIO_free(socketBio);
      throw std::runtime_error("cannot make the TLS write buffer");
    }
    // The chain buffer -> socket and the reading side each hold the socket BIO.
    BIO_up_ref(socketBio);
    writeBio_ = BIO_push(buffer, socketBio);
  }
  // From here on ssl_ owns both BIO references and frees them in SSL_free. This covers the case
  // where the handshake below throws, since the members are then destroyed.
  SSL_set_bio(ssl_.get(), socketBio, writeBio_);
  int result = 0;
  if (role == Role::kServer) {
    result = SSL_accept(ssl_.get());
  } else {
    // SNI tells the server which name is wanted, and SSL_set1_host makes certificate verification
    // require that name.
    SSL_set_tlsext_host_name(ssl_.get(), host.c_str());
    SSL_set1_host(ssl_.get(), host.c_str());
    result = SSL_connect(ssl_.get());
  }
  if (result != 1) failConnection(ssl_.get(), result, "TLS handshake");
}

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
  // A close_notify reads as end of stream. With SSL_OP_IGNORE_UNEXPECTED_EOF set on the context, a
  // bare TCP close does too.
  if (SSL_get_error(ssl_.get(), result) == SSL_ERROR_ZERO_RETURN) return 0;
  failConnection(ssl_.get(), result, "SSL_read");
}

std::size_t TlsConnection::discard(std::size_t n) {
  // Unlike the plain transport, every byte must still be decrypted. Example: n = 1 MiB drops at
  // most 256 KiB per call.
  return read(std::span<char>(scratch_.get(), std::min(n, kScratch)));
}

void TlsConnection::write(std::string_view bytes) {
  if (bytes.empty()) return;
  std::size_t written = 0;
  // In blocking mode without partial writes, success means OpenSSL took every byte. With a write
  // buffer, some of those bytes may still wait there for flush().
  const int result = SSL_write_ex(ssl_.get(), bytes.data(), bytes.size(), &written);
  if (result != 1) failConnection(ssl_.get(), result, "SSL_write");
}

void TlsConnection::send(const SourceFile& file, std::int64_t offset, std::int64_t length) {
  // Allocated once per connection and reused for every later send.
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
  // With a write buffer, the end of a message stays in the BIO until this is called.
  if (BIO_flush(writeBio_) != 1) throw std::runtime_error("flushing the TLS write buffer failed");
}

client::FileDescriptor loopback::listen(int port) {
  client::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) failSystem("socket");
  const int on = 1;
  // Lets a fixed port be bound again while connections from an earlier run sit in TIME_WAIT.
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    failSystem("SO_REUSEADDR");
  }
  const sockaddr_in at = address(port);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    failSystem("bind");
  }
  // Up to 64 connections may wait for accept().
  if (::listen(socket.get(), 64) != 0) failSystem("listen");
  return socket;
}

client::FileDescriptor loopback::accept(const client::FileDescriptor& listener) {
  for (;;) {
    client::FileDescriptor socket(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (socket.get() >= 0) {
      noDelay(socket.get());
      return socket;
    }
    // ECONNABORTED means a pending connection was reset before it was taken, so accept moves on to
    // the next one.
    if (errno != EINTR && errno != ECONNABORTED) failSystem("accept");
  }
}

client::FileDescriptor loopback::connect(int port) {
  client::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) failSystem("socket");
  const sockaddr_in at = address(port);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    failSystem("connect");
  }
  // Nagle's algorithm is turned off on both connected and accepted sockets; the listener itself
  // does not need it.
  noDelay(socket.get());
  return socket;
}

int loopback::portOf(const client::FileDescriptor& socket) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    failSystem("getsockname");
  }
  // This is how a caller learns the port the kernel chose after listen(0).
  return ntohs(at.sin_port);
}

}  // namespace com::corvanta::upload::bench
