/*
 * Implements Connection over a TCP socket with one system call per attempt. Each call is retried
 * on EINTR and throws std::system_error on any other error. read and discard return after a single
 * recv, so they may return fewer bytes than asked, and 0 once the peer has closed. write and send
 * loop until every byte is out.
 */
#include "bench/PlainConnection.h"

#include <sys/sendfile.h>
#include <sys/socket.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace com::corvanta::upload::bench {
namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PlainConnection::PlainConnection(client::FileDescriptor socket) : socket_(std::move(socket)) {}

std::size_t PlainConnection::read(std::span<char> into) {
  for (;;) {
    const ssize_t n = ::recv(socket_.get(), into.data(), into.size(), 0);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail("recv");
  }
}

std::size_t PlainConnection::discard(std::size_t n) {
  for (;;) {
    // With MSG_TRUNC a TCP socket drops the bytes instead of copying them out.
    const ssize_t got = ::recv(socket_.get(), nullptr, n, MSG_TRUNC);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) fail("recv(MSG_TRUNC)");
  }
}

void PlainConnection::write(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a closed peer show up as an EPIPE error instead of a SIGPIPE signal.
    const ssize_t n = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("send");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PlainConnection::send(const SourceFile& file, std::int64_t offset, std::int64_t length) {
  off_t position = offset;
  const off_t end = offset + length;
  while (position < end) {
    // sendfile moves position forward by the bytes it sent, so the loop resumes exactly where a
    // partial send stopped.
    const ssize_t n =
        ::sendfile(socket_.get(), file.fd(), &position, static_cast<std::size_t>(end - position));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("sendfile");
    }
    // A return of 0 means the file ended before offset + length; without this check the loop would
    // repeat forever.
    if (n == 0) throw std::system_error(EIO, std::generic_category(), "sendfile: file too short");
  }
}

}  // namespace com::corvanta::upload::bench
