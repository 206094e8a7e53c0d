#pragma once

#include <openssl/ssl.h>

#include <cstddef>
#include <memory>
#include <string>

#include "bench/Connection.h"
#include "bench/TlsContext.h"
#include "upload/client/FileDescriptor.h"

namespace com::corvanta::upload::bench {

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

}  // namespace com::corvanta::upload::bench
