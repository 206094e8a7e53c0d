/*
 * Forwards each operation unchanged to the owned stream; the constructor's null check lets every
 * method dereference in_ without testing it.
 */
#include "upload/client/FilterInputStream.h"

#include <stdexcept>
#include <utility>

namespace com::corvanta::upload::client {

FilterInputStream::FilterInputStream(std::unique_ptr<InputStream> in) : in_(std::move(in)) {
  if (!in_) throw std::invalid_argument("no stream to wrap");
}

int FilterInputStream::read() { return in_->read(); }

std::int64_t FilterInputStream::read(std::span<std::byte> into) { return in_->read(into); }

std::int64_t FilterInputStream::skip(std::int64_t n) { return in_->skip(n); }

std::int64_t FilterInputStream::available() { return in_->available(); }

// Closing a filter closes the stream beneath it.
void FilterInputStream::close() { in_->close(); }

}  // namespace com::corvanta::upload::client
