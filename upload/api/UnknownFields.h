#pragma once

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>

#include <cstddef>
#include <cstdint>

namespace com::corvanta::upload::api {

// The fields of a decoded input that its message type does not define (or that came
// with another wire type than the schema's), held as a value so that messages and
// builders can copy them; written back after the known fields.
//
// Equality and hash look at the fields grouped by number and, within one number,
// by wire type, keeping the order of the input inside each group: a varint and a
// string of field 5 compare the same whichever came first, two varints of field 5
// do not. Groups compare and hash their nested fields by the same rule.
//
// Thread-safety: const operations may be called from any number of threads at once;
// a value that is being changed belongs to one thread.
class UnknownFields {
 public:
  UnknownFields() = default;
  UnknownFields(const UnknownFields& other);
  UnknownFields& operator=(const UnknownFields& other);
  UnknownFields(UnknownFields&& other) noexcept;
  UnknownFields& operator=(UnknownFields&& other) noexcept;
  ~UnknownFields() = default;

  // The fields in the order they were read or merged.
  const google::protobuf::UnknownFieldSet& getFieldSet() const;

  // The fields for the decoder to add to.
  google::protobuf::UnknownFieldSet& mutableFieldSet();

  // True when no field is held.
  bool empty() const;

  // Appends the other value's fields after this one's.
  void mergeFrom(const UnknownFields& other);

  // The number of bytes writeTo produces.
  std::size_t getSerializedSize() const;

  // Writes the fields in the order they are held.
  void writeTo(google::protobuf::io::CodedOutputStream& output) const;

  // Equal when both hold the same numbers, wire types and values (see above).
  bool operator==(const UnknownFields& other) const;

  // A hash consistent with ==; 0 when empty.
  std::int32_t hashCode() const;

 private:
  google::protobuf::UnknownFieldSet fields_;
};

}  // namespace com::corvanta::upload::api
