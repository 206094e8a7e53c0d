#include "upload/client/ServiceEndpoint.h"

// Compiled once per executable, with the endpoint given as compile definitions and
// the trust bundle packed into a generated source beside it.
#ifndef UPLOAD_SERVICE_HOST
#error "UPLOAD_SERVICE_HOST must be defined by the build"
#endif
#ifndef UPLOAD_SERVICE_PORT
#error "UPLOAD_SERVICE_PORT must be defined by the build"
#endif

namespace com::corvanta::upload::client {

std::string_view builtInTrustBundle();

ServiceEndpoint ServiceEndpoint::builtIn() {
  return ServiceEndpoint{UPLOAD_SERVICE_HOST, UPLOAD_SERVICE_PORT, builtInTrustBundle()};
}

}  // namespace com::corvanta::upload::client
