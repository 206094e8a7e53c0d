#include "tests/support/OpenSockets.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace com::corvanta::upload::test {
namespace {

// The port of `address` when it is a loopback address, nothing otherwise.
std::optional<std::uint16_t> loopbackPort(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    if (ntohl(v4.sin_addr.s_addr) >> 24 == 127) return ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    // A dual-stack socket shows an IPv4 peer as ::ffff:127.x.y.z.
    const bool mappedLoopback =
        IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr) && v6.sin6_addr.s6_addr[12] == 127;
    if (IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr) || mappedLoopback) return ntohs(v6.sin6_port);
  }
  return std::nullopt;
}

// The connected sockets of this process whose local or remote loopback port is `port`.
std::vector<int> socketsWith(std::uint16_t port, bool local) {
  std::vector<int> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(entry.path().filename().c_str());
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) continue;
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    // Only connected sockets have a peer; listening ones are skipped here.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
    sockaddr_storage own{};
    size = sizeof own;
    if (local && ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &size) != 0) continue;
    if (loopbackPort(local ? own : peer) == port) found.push_back(fd);
  }
  return found;
}

}  // namespace

std::vector<int> open_sockets::connectedToPort(std::uint16_t port) {
  return socketsWith(port, false);
}

std::vector<int> open_sockets::acceptedOnPort(std::uint16_t port) { return socketsWith(port, true); }

}  // namespace com::corvanta::upload::test
