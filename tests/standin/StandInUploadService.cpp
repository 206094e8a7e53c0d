/*
 * Serves the two gRPC calls on top of the shared UploadTable. upload opens an upload and answers
 * its parts, each with a signed URL from the PartReceiver; finished moves the assembled file out.
 * Both calls run their work through answer, which turns a thrown error into the call's status and
 * logs the refusal.
 */
#include "tests/standin/StandInUploadService.h"

#include <exception>
#include <string>

#include "tests/standin/EventLog.h"
#include "tests/standin/PartReceiver.h"
#include "tests/standin/ServiceError.h"
#include "tests/standin/UploadTable.h"

namespace com::corvanta::upload::standin {
namespace {

// Runs serve and turns its failure into the status of the call, logging it.
template <typename Serve>
grpc::Status answer(EventLog& log, const std::string& what, Serve&& serve) {
  // A ServiceError keeps its own code, and any other std::exception becomes INTERNAL; describe
  // adds the nested causes to the message. Exceptions not derived from std::exception are not
  // caught here.
  grpc::Status status;
  try {
    serve();
    return grpc::Status::OK;
  } catch (const ServiceError& error) {
    status = grpc::Status(error.code(), ServiceError::describe(error));
  } catch (const std::exception& error) {
    status = grpc::Status(grpc::StatusCode::INTERNAL, ServiceError::describe(error));
  }
  // Only refusals reach this line; a success returns earlier, and serve logs it.
  log.write("refused " + what + " (" + std::to_string(status.error_code()) +
            "): " + status.error_message());
  return status;
}

}  // namespace

StandInUploadService::StandInUploadService(UploadTable& table, const PartReceiver& receiver,
                                           EventLog& log)
    : table_(table), receiver_(receiver), log_(log) {}

grpc::Status StandInUploadService::upload(grpc::ServerContext*,
                                          const ::com::corvanta::upload::UploadRequest* request,
                                          ::com::corvanta::upload::UploadResponse* response) {
  return answer(log_, "upload", [&] {
    auto upload = table_.open(request->filename(), request->size());
    response->set_id(upload->id());
    std::size_t number = 0;
    // Part numbers are 1-based, and the URL carries the same number that StagedUpload::beginPart
    // expects; the part's id is that number as text.
    for (const StagedUpload::Part& range : upload->parts()) {
      ++number;
      ::com::corvanta::upload::Part* part = response->add_parts();
      part->set_id(std::to_string(number));
      part->set_url(receiver_.partUrl(upload->id(), number, range.signature));
      part->set_start(range.start);
      part->set_length(range.length);
    }
    log_.write("upload " + upload->id() + " opened for \"" + upload->fileName() + "\", " +
               std::to_string(upload->size()) + " bytes in " + std::to_string(number) + " parts");
  });
}

grpc::Status StandInUploadService::finished(grpc::ServerContext*,
                                            const ::com::corvanta::upload::FinishedRequest* request,
                                            ::com::corvanta::upload::FinishedResponse*) {
  return answer(log_, "finish of upload " + request->uploadid(), [&] {
    // The table forgets the upload only after the move succeeds, so a refused finish can be
    // repeated.
    const auto file = table_.finish(request->uploadid());
    log_.write("upload " + request->uploadid() + " finished: " + file.string());
  });
}

}  // namespace com::corvanta::upload::standin
