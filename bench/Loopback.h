#pragma once

#include "upload/client/FileDescriptor.h"

namespace com::corvanta::upload::bench {

// TCP sockets on 127.0.0.1 for the sink and the reference senders, with Nagle's
// algorithm off so that a short head or answer never waits for an acknowledgement.
//
// Stateless; callable from any thread.
class Loopback {
 public:
  // Returns a socket listening on 127.0.0.1:`port` (0: any free port). Throws
  // std::system_error when it cannot be bound.
  static client::FileDescriptor listen(int port);

  // Returns the next connection accepted on `listener`. Throws std::system_error on
  // failure.
  static client::FileDescriptor accept(const client::FileDescriptor& listener);

  // Returns a socket connected to 127.0.0.1:`port`. Throws std::system_error on failure.
  static client::FileDescriptor connect(int port);

  // Returns the local port of `socket`. Throws std::system_error on failure.
  static int portOf(const client::FileDescriptor& socket);
};

}  // namespace com::corvanta::upload::bench
