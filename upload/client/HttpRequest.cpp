/*
 * Builds PUT requests: the URL is parsed into a Uri first and only then is the body obtained, so a
 * syntax failure opens nothing.
 */
#include "upload/client/HttpRequest.h"

#include <utility>

namespace com::corvanta::upload::client {

HttpRequest HttpRequest::put(std::string url, RequestBody body) {
  // Routes through the factory overload with a lambda that moves out the body already made.
  return put(std::move(url), [&body] { return std::move(body); });
}

HttpRequest HttpRequest::put(std::string url, const std::function<RequestBody()>& makeBody) {
  Uri uri = Uri::parse(url);
  return HttpRequest(std::move(url), std::move(uri), makeBody());
}

HttpRequest::HttpRequest(std::string url, Uri uri, RequestBody body)
    : url_(std::move(url)), uri_(std::move(uri)), body_(std::move(body)) {}

}  // namespace com::corvanta::upload::client
