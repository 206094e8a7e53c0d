// Decoding of the service's answer to upload, UploadResponse with its list of Parts, for
// any bytes: see checkDecoding in MessageFuzzing.h for the properties checked.

#include <google/protobuf/stubs/logging.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/MessageFuzzing.h"
#include "main.pb.h"
#include "upload/api/UploadResponse.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The generated decoder logs every text that is no UTF-8; the verdict is all we need.
  google::protobuf::SetLogHandler(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  com::corvanta::upload::fuzz::checkDecoding<com::corvanta::upload::api::UploadResponse,
                                             com::corvanta::upload::UploadResponse>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
