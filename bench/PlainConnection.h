#pragma once

#include "bench/Connection.h"
#include "upload/client/FileDescriptor.h"

namespace com::corvanta::upload::bench {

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

}  // namespace com::corvanta::upload::bench
