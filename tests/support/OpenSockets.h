#pragma once

#include <cstdint>
#include <vector>

namespace com::corvanta::upload::test {

// Finds the connected TCP sockets of this process by their loopback addresses. A test
// whose client and servers run in one process can so reach a connection from the other
// end: read the options the client set on its socket, or cut a server's connection in
// the middle of a call.
//
// Stateless. The descriptors returned belong to whoever opened them and may be closed
// by their owner at any moment; a test uses them only while the owner is held still.
namespace open_sockets {

// Returns the descriptors of the IPv4 or IPv6 TCP sockets connected to a loopback
// address at `port`: the client ends of connections to a local server.
std::vector<int> connectedToPort(std::uint16_t port);

// Returns the descriptors of the connected TCP sockets whose own loopback address
// has `port`: the server ends of the connections that a server on `port` accepted.
// Listening sockets are left out.
std::vector<int> acceptedOnPort(std::uint16_t port);

}  // namespace open_sockets

}  // namespace com::corvanta::upload::test
