/*
 * Defines HttpException's constructor, which hands the message to std::runtime_error, and its
 * defaulted destructor.
 */
#include "upload/client/HttpException.h"

namespace com::corvanta::upload::client {

HttpException::HttpException(const std::string& message) : std::runtime_error(message) {}

HttpException::~HttpException() = default;

}  // namespace com::corvanta::upload::client
