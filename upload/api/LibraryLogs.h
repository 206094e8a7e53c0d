#pragma once

namespace com::corvanta::upload::api {

// Switch for the log lines that gRPC and protobuf write to standard error on their
// own. The uploader's console output is its interface, so the executable silences
// both libraries at start; failures still reach the user as exceptions. Never
// instantiated.
//
// silence() replaces process-wide handlers: call it on the main thread before
// any channel is made.
class LibraryLogs {
 public:
  LibraryLogs() = delete;

  // Drops every later log line of gRPC and protobuf. Never fails.
  static void silence();
};

}  // namespace com::corvanta::upload::api
