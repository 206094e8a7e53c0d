#include "bench/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>

namespace com::corvanta::upload::bench {
namespace {

// Reads errno, so it has to be called right after the failing call, before anything else can
// overwrite it.
[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_in address(int port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  // The cast wraps ports outside 0..65535; for example, 70000 becomes 4464.
  at.sin_port = htons(static_cast<std::uint16_t>(port));
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return at;
}

void noDelay(int fd) {
  const int on = 1;
  if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) fail("TCP_NODELAY");
}

}  // namespace

client::FileDescriptor loopback::listen(int port) {
  client::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) fail("socket");
  const int on = 1;
  // Lets a restarted sink bind its port again while connections from an earlier run are still in
  // TIME_WAIT.
  if (::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    fail("SO_REUSEADDR");
  }
  const sockaddr_in at = address(port);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) fail("bind");
  if (::listen(socket.get(), 64) != 0) fail("listen");
  return socket;
}

client::FileDescriptor loopback::accept(const client::FileDescriptor& listener) {
  for (;;) {
    // SOCK_CLOEXEC keeps accepted sockets out of any program this process execs.
    client::FileDescriptor socket(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (socket.get() >= 0) {
      noDelay(socket.get());
      return socket;
    }
    // EINTR and a peer that gave up before being accepted (ECONNABORTED) both lead to another try;
    // any other error throws.
    if (errno != EINTR && errno != ECONNABORTED) fail("accept");
  }
}

client::FileDescriptor loopback::connect(int port) {
  client::FileDescriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) fail("socket");
  const sockaddr_in at = address(port);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
    fail("connect");
  }
  noDelay(socket.get());
  return socket;
}

int loopback::portOf(const client::FileDescriptor& socket) {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  if (::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&at), &size) != 0) {
    fail("getsockname");
  }
  // getsockname gives the port in network order, which ntohs turns back into a plain number.
  return ntohs(at.sin_port);
}

}  // namespace com::corvanta::upload::bench
