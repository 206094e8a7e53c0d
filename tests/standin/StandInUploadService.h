#pragma once

#include <grpcpp/grpcpp.h>

#include "main.grpc.pb.h"

namespace com::corvanta::upload::standin {

class EventLog;
class PartReceiver;
class UploadTable;

// The gRPC side of the stand-in service: opens uploads and finishes them.
//
// upload answers the id of a fresh upload and its parts, each with a signed URL of
// the part receiver; finished moves the assembled file into the output folder.
// Refusals are answered with the status code of the ServiceError behind them (any
// other failure with INTERNAL) and the whole chain of messages.
// Thread-safe: gRPC calls both operations from its own threads concurrently.
class StandInUploadService final : public ::com::corvanta::upload::UploadService::Service {
 public:
  // table, receiver and log must outlive the service.
  StandInUploadService(UploadTable& table, const PartReceiver& receiver, EventLog& log);

  // Opens an upload for request->filename() of request->size() bytes. Fails with
  // INVALID_ARGUMENT for a name that is not a plain file name, a negative size or
  // one that needs too many parts.
  grpc::Status upload(grpc::ServerContext* context,
                      const ::com::corvanta::upload::UploadRequest* request,
                      ::com::corvanta::upload::UploadResponse* response) override;

  // Finishes the upload request->uploadid() and answers an empty response. Fails with
  // NOT_FOUND for an unknown id, FAILED_PRECONDITION while parts are missing (nothing
  // is moved then), INTERNAL when the file cannot be moved.
  grpc::Status finished(grpc::ServerContext* context,
                        const ::com::corvanta::upload::FinishedRequest* request,
                        ::com::corvanta::upload::FinishedResponse* response) override;

 private:
  UploadTable& table_;
  const PartReceiver& receiver_;
  EventLog& log_;
};

}  // namespace com::corvanta::upload::standin
