#include "upload/api/UploadProto.h"

#include "main.pb.h"

namespace com::corvanta::upload::api {

const google::protobuf::FileDescriptor* UploadProto::getDescriptor() {
  // Any generated type's descriptor leads to the file; the runtime builds the
  // whole file once, under its own one-time initialisation.
  return ::com::corvanta::upload::UploadRequest::descriptor()->file();
}

}  // namespace com::corvanta::upload::api
