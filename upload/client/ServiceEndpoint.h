#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <grpcpp/impl/channel_interface.h>
#include <grpcpp/support/channel_arguments.h>

namespace com::corvanta::upload::client {

// Where the upload service is, which certificates are trusted for it, and the channel
// that reaches it.
//
// The uploader takes no run-time configuration: builtIn() returns the endpoint that
// was compiled into the executable (host, port and the bytes of the PEM trust bundle).
// A plain value; safe to share between threads.
struct ServiceEndpoint {
  // Time without activity after which the service connection is pinged, also while
  // no call is in progress.
  static constexpr int kKeepAliveMillis = 15 * 60 * 1000;

  // DNS name of the service; also the TLS authority and the name its certificate must carry.
  std::string host;
  int port = 443;
  // PEM text of the trusted certificates: the service's own, then the CA that issued it.
  std::string_view trustBundle;

  // "host:port", the target the channel resolves.
  std::string target() const { return host + ":" + std::to_string(port); }

  // The endpoint compiled into this executable. Each executable defines it in its own
  // main.cpp, from the host and port that its build names and the bundle that the
  // build packs beside it: the library stays the same for the product and for the
  // test builds that call a loopback service, and Main::main takes nothing but the
  // command line.
  static ServiceEndpoint builtIn();

  // A channel to the service that trusts exactly the certificates of the bundle, with
  // the settings of channelArguments(). Opens no connection: the channel connects on
  // its first call. Throws std::runtime_error when the bundle holds no valid certificate.
  std::shared_ptr<grpc::ChannelInterface> newChannel() const;

  // The settings of the channel apart from its TLS credentials: keep-alive pings after
  // kKeepAliveMillis without activity, also while no call is in progress, and the host
  // as the authority of every call.
  grpc::ChannelArguments channelArguments() const;
};

}  // namespace com::corvanta::upload::client
