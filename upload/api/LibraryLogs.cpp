/*
 * Installs do-nothing log sinks in gRPC and protobuf, so neither library writes its own lines.
 */
#include "upload/api/LibraryLogs.h"

#include <string>

#include <google/protobuf/stubs/logging.h>
#include <grpc/support/log.h>

namespace com::corvanta::upload::api {
namespace {

// Each sink ignores its arguments, which drops the line.
void discardGrpcLine(gpr_log_func_args*) {}

void discardProtobufLine(google::protobuf::LogLevel, const char*, int, const std::string&) {}

}  // namespace

void LibraryLogs::silence() {
  gpr_set_log_function(discardGrpcLine);
  google::protobuf::SetLogHandler(discardProtobufLine);
}

}  // namespace com::corvanta::upload::api
