#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bench/FileParts.h"
#include "upload/client/FileDescriptor.h"

// The connections over which the sink takes PUTs and the reference senders make them:
// the Connection interface, its plain TCP and TLS implementations, the OpenSSL settings
// of a TLS side, and the loopback sockets that every connection starts from.

namespace com::corvanta::upload::bench {

// One end of an established HTTP/1.1 connection, plain or TLS, as the sink and the
// reference senders use it.
//
// Abstract so that the same request and response handling runs over both transports.
// Used by one thread at a time.
class Connection {
 public:
  Connection() = default;
  virtual ~Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Reads what has arrived, up to into.size() bytes; returns the count, 0 when the peer
  // has closed. Throws std::system_error or std::runtime_error on a broken connection.
  virtual std::size_t read(std::span<char> into) = 0;

  // Receives and drops up to `n` bytes (n > 0); returns how many, 0 when the peer has
  // closed. Fails as read() does.
  virtual std::size_t discard(std::size_t n) = 0;

  // Writes all of `bytes`. Fails as read() does.
  virtual void write(std::string_view bytes) = 0;

  // Writes `length` bytes of `file` from `offset` in the cheapest way the transport
  // has. Fails as read() does.
  virtual void send(const SourceFile& file, std::int64_t offset, std::int64_t length) = 0;

  // Pushes out anything the transport still holds back. Fails as read() does.
  virtual void flush() {}
};

// A plain TCP connection. Received bodies are dropped inside the kernel (recv with
// MSG_TRUNC copies nothing to user space) and files are sent with sendfile(), so this
// end costs as little CPU per byte as Linux allows.
//
// Used by one thread at a time.
class PlainConnection final : public Connection {
 public:
  // Takes over the connected socket `socket`.
  explicit PlainConnection(client::FileDescriptor socket);

  std::size_t read(std::span<char> into) override;
  std::size_t discard(std::size_t n) override;
  void write(std::string_view bytes) override;
  void send(const SourceFile& file, std::int64_t offset, std::int64_t length) override;

 private:
  client::FileDescriptor socket_;
};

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

// A TLS connection over a TCP socket, either end. Files are sent in 1 MiB slices, each
// read with pread() into one reused buffer and handed to a single SSL_write; with a
// write buffer, the records that OpenSSL makes of a slice leave in few large socket
// writes instead of one write per 16 KiB record. (Writing straight out of a mapping of
// the file measured twice as slow on virtual machines: every 4 KiB page of the mapping
// costs a TLB miss there, while the buffer stays in the cache.)
//
// Used by one thread at a time.
class TlsConnection final : public Connection {
 public:
  enum class Role { kServer, kClient };

  // Runs the handshake on `socket` with `context`; a client checks that the server's
  // certificate names `host`. `writeBuffer` is the size of the buffer in front of the
  // socket for writes, 0 for none. Throws std::runtime_error when the handshake fails.
  TlsConnection(const TlsContext& context, client::FileDescriptor socket, Role role,
                const std::string& host = "", std::size_t writeBuffer = 0);
  ~TlsConnection() override;

  std::size_t read(std::span<char> into) override;
  std::size_t discard(std::size_t n) override;
  void write(std::string_view bytes) override;
  void send(const SourceFile& file, std::int64_t offset, std::int64_t length) override;
  void flush() override;

 private:
  struct Free {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
  };

  client::FileDescriptor socket_;
  std::unique_ptr<SSL, Free> ssl_;
  // The BIO that SSL writes into: the buffer when there is one, else the socket.
  BIO* writeBio_ = nullptr;
  // Scratch space for discarded plaintext.
  std::unique_ptr<char[]> scratch_;
  // The slice of a file being sent; made on first use.
  std::unique_ptr<char[]> slice_;
};

// TCP sockets on 127.0.0.1 for the sink and the reference senders, with Nagle's
// algorithm off so that a short head or answer never waits for an acknowledgement.
//
// Stateless; callable from any thread.
namespace loopback {

// Returns a socket listening on 127.0.0.1:`port` (0: any free port). Throws
// std::system_error when it cannot be bound.
client::FileDescriptor listen(int port);

// Returns the next connection accepted on `listener`. Throws std::system_error on
// failure.
client::FileDescriptor accept(const client::FileDescriptor& listener);

// Returns a socket connected to 127.0.0.1:`port`. Throws std::system_error on failure.
client::FileDescriptor connect(int port);

// Returns the local port of `socket`. Throws std::system_error on failure.
int portOf(const client::FileDescriptor& socket);

}  // namespace loopback

}  // namespace com::corvanta::upload::bench
