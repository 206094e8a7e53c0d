#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "upload/api/UnknownFields.h"

namespace com::corvanta::upload::api {

// The content of one built message, shared by every copy of the message value: the
// known fields in the generated type Fields, the unknown fields, and the memos of
// the encoded size and the hash code.
//
// Thread-safety: the content never changes after construction and may be read from
// any number of threads. The memos are filled on first use without a lock: each is
// one atomic value, and every thread computes the same value from the same content,
// so concurrent first uses store the same result.
template <class Fields>
class MessageState {
 public:
  MessageState(Fields fields, UnknownFields unknownFields)
      : fields_(std::move(fields)), unknownFields(std::move(unknownFields)) {}

  MessageState(const MessageState&) = delete;
  MessageState& operator=(const MessageState&) = delete;

  // The known fields.
  const Fields& getFields() const { return fields_; }

  // The fields that the type does not define, in the order they were read.
  const UnknownFields& getUnknownFields() const { return unknownFields; }

  // The memoised encoded size; compute() runs on first use (possibly once per
  // thread that races there).
  template <class Compute>
  std::int32_t serializedSize(Compute compute) const {
    std::int32_t size = memoizedSize.load(std::memory_order_relaxed);
    if (size == -1) {
      size = compute();
      memoizedSize.store(size, std::memory_order_relaxed);
    }
    return size;
  }

  // The memoised hash code; a hash that comes out as 0 is computed on every call.
  template <class Compute>
  std::int32_t hashCode(Compute compute) const {
    std::int32_t hash = memoizedHashCode.load(std::memory_order_relaxed);
    if (hash == 0) {
      hash = compute();
      memoizedHashCode.store(hash, std::memory_order_relaxed);
    }
    return hash;
  }

 private:
  const Fields fields_;
  const UnknownFields unknownFields;
  // -1 until the size is first asked for.
  mutable std::atomic<std::int32_t> memoizedSize{-1};
  // 0 until the hash is first asked for.
  mutable std::atomic<std::int32_t> memoizedHashCode{0};
};

}  // namespace com::corvanta::upload::api
