#pragma once

#include "upload/client/FileDescriptor.h"

namespace com::corvanta::upload::bench {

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
