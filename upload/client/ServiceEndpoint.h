#pragma once

#include <string>
#include <string_view>

namespace com::corvanta::upload::client {

// Where the upload service is and which certificates are trusted for it.
//
// The uploader takes no run-time configuration: builtIn() returns the endpoint that
// was compiled into the executable (host, port and the bytes of the PEM trust bundle).
// A plain value; safe to share between threads.
struct ServiceEndpoint {
  // DNS name of the service; also the TLS authority and the name its certificate must carry.
  std::string host;
  int port = 443;
  // PEM text of the trusted certificates: the service's own, then the CA that issued it.
  std::string_view trustBundle;

  // "host:port", the target the channel resolves.
  std::string target() const { return host + ":" + std::to_string(port); }

  // The endpoint compiled into this executable.
  static ServiceEndpoint builtIn();
};

}  // namespace com::corvanta::upload::client
