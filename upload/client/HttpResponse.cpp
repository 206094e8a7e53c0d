/*
 * Defines HttpResponse's constructor, which keeps the status code and takes over the status line.
 */
#include "upload/client/HttpResponse.h"

#include <utility>

namespace com::corvanta::upload::client {

HttpResponse::HttpResponse(int statusCode, std::string statusLine)
    : statusCode_(statusCode), statusLine_(std::move(statusLine)) {}

}  // namespace com::corvanta::upload::client
