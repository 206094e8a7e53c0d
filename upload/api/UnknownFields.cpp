/*
 * Wraps a protobuf UnknownFieldSet with value semantics, wire encoding, equality and hashing.
 * Copies merge the other set into an empty one, moves swap storage, and size and encoding defer to
 * protobuf's WireFormat. Equality and hash both walk the fields in the order canonicalOrder gives.
 * So two sets whose fields differ only in how distinct numbers interleave compare equal and hash
 * alike, while repeated values of one number and type must match in read order. Groups recurse
 * into the same comparison and hash.
 */
#include "upload/api/UnknownFields.h"

#include <google/protobuf/wire_format.h>

#include <algorithm>
#include <vector>

#include "upload/api/HashCodes.h"

namespace com::corvanta::upload::api {
namespace {

using google::protobuf::UnknownField;
using google::protobuf::UnknownFieldSet;

// Indices of the fields grouped by number, then by wire type, each group keeping
// the order in which its fields were read: the order that == and hashCode see.
std::vector<int> canonicalOrder(const UnknownFieldSet& set) {
  std::vector<int> order(static_cast<std::size_t>(set.field_count()));
  for (int i = 0; i < set.field_count(); ++i) order[static_cast<std::size_t>(i)] = i;
  // stable_sort keeps read order among equal keys: fields read as (5 varint 1), (2 varint 7), (5
  // varint 3) give indices 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&set](int a, int b) {
    const UnknownField& x = set.field(a);
    const UnknownField& y = set.field(b);
    if (x.number() != y.number()) return x.number() < y.number();
    return x.type() < y.type();
  });
  return order;
}

bool equalSets(const UnknownFieldSet& a, const UnknownFieldSet& b);

bool equalFields(const UnknownField& x, const UnknownField& y) {
  if (x.number() != y.number() || x.type() != y.type()) return false;
  switch (x.type()) {
    case UnknownField::TYPE_VARINT:
      return x.varint() == y.varint();
    case UnknownField::TYPE_FIXED32:
      return x.fixed32() == y.fixed32();
    case UnknownField::TYPE_FIXED64:
      return x.fixed64() == y.fixed64();
    case UnknownField::TYPE_LENGTH_DELIMITED:
      return x.length_delimited() == y.length_delimited();
    case UnknownField::TYPE_GROUP:
      return equalSets(x.group(), y.group());
  }
  // Reached only for a type value outside the five cases, so such fields never compare equal.
  return false;
}

bool equalSets(const UnknownFieldSet& a, const UnknownFieldSet& b) {
  // Different counts cannot match; equal counts let the two index lists be walked in step.
  if (a.field_count() != b.field_count()) return false;
  const std::vector<int> orderA = canonicalOrder(a);
  const std::vector<int> orderB = canonicalOrder(b);
  for (std::size_t i = 0; i < orderA.size(); ++i) {
    if (!equalFields(a.field(orderA[i]), b.field(orderB[i]))) return false;
  }
  return true;
}

std::int32_t hashSet(const UnknownFieldSet& set);

std::int32_t hashValue(const UnknownField& field) {
  switch (field.type()) {
    case UnknownField::TYPE_VARINT:
      return HashCodes::ofLong(static_cast<std::int64_t>(field.varint()));
    case UnknownField::TYPE_FIXED32:
      return static_cast<std::int32_t>(field.fixed32());
    case UnknownField::TYPE_FIXED64:
      return HashCodes::ofLong(static_cast<std::int64_t>(field.fixed64()));
    case UnknownField::TYPE_LENGTH_DELIMITED:
      return HashCodes::ofBytes(field.length_delimited());
    case UnknownField::TYPE_GROUP:
      return hashSet(field.group());
  }
  return 0;
}

std::int32_t hashSet(const UnknownFieldSet& set) {
  // Unsigned arithmetic lets the multiply-by-31 steps wrap modulo 2^32 instead of overflowing a
  // signed int; an empty set hashes to 0.
  std::uint32_t h = 0;
  for (const int i : canonicalOrder(set)) {
    const UnknownField& field = set.field(i);
    h = 31u * h + static_cast<std::uint32_t>(field.number());
    h = 31u * h + static_cast<std::uint32_t>(field.type());
    h = 31u * h + static_cast<std::uint32_t>(hashValue(field));
  }
  return static_cast<std::int32_t>(h);
}

}  // namespace

// Merging into the default-constructed empty set yields an independent copy of other's fields.
UnknownFields::UnknownFields(const UnknownFields& other) { fields_.MergeFrom(other.fields_); }

UnknownFields& UnknownFields::operator=(const UnknownFields& other) {
  if (this != &other) {
    // Cleared first because MergeFrom appends; the self-check keeps Clear from emptying the source
    // too.
    fields_.Clear();
    fields_.MergeFrom(other.fields_);
  }
  return *this;
}

UnknownFields::UnknownFields(UnknownFields&& other) noexcept { fields_.Swap(&other.fields_); }

// Clearing before the swap leaves other empty rather than holding this object's former fields.
UnknownFields& UnknownFields::operator=(UnknownFields&& other) noexcept {
  if (this != &other) {
    fields_.Clear();
    fields_.Swap(&other.fields_);
  }
  return *this;
}

const google::protobuf::UnknownFieldSet& UnknownFields::getFieldSet() const { return fields_; }

google::protobuf::UnknownFieldSet& UnknownFields::mutableFieldSet() { return fields_; }

bool UnknownFields::empty() const { return fields_.empty(); }

void UnknownFields::mergeFrom(const UnknownFields& other) { fields_.MergeFrom(other.fields_); }

std::size_t UnknownFields::getSerializedSize() const {
  return google::protobuf::internal::WireFormat::ComputeUnknownFieldsSize(fields_);
}

void UnknownFields::writeTo(google::protobuf::io::CodedOutputStream& output) const {
  google::protobuf::internal::WireFormat::SerializeUnknownFields(fields_, &output);
}

bool UnknownFields::operator==(const UnknownFields& other) const {
  return equalSets(fields_, other.fields_);
}

std::int32_t UnknownFields::hashCode() const { return hashSet(fields_); }

}  // namespace com::corvanta::upload::api
