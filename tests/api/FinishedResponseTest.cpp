/*
 * Checks a message whose every decoded field goes to its unknown fields. Empty input gives the
 * default instance, and any other input re-encodes to exactly the bytes read, in the same order. A
 * top-level end-group tag ends decoding early, and merging appends the other message's unknown
 * fields after the builder's own.
 */
#include "upload/api/FinishedResponse.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/MessageTesting.h"

namespace com::corvanta::upload::api {
namespace {

FinishedResponse decode(const std::string& hex) {
  return FinishedResponse::parser().parsePartialFrom(test::hex(hex));
}

TEST(FinishedResponseTest, EmptyInputEqualsTheDefaultInstance) {
  const FinishedResponse message = decode("");
  EXPECT_EQ(message, FinishedResponse::getDefaultInstance());
  EXPECT_EQ(message.hashCode(), FinishedResponse::getDefaultInstance().hashCode());
  EXPECT_EQ(message.getSerializedSize(), 0);
  EXPECT_EQ(test::encode(message), "");
}

TEST(FinishedResponseTest, KeepsEveryFieldAsUnknownInTheOrderRead) {
  const std::string inputs[] = {
      "08 01",
      "0A 01 61",
      // varint, fixed64, string, fixed32 and a group of fields 1 to 5
      "08 01 11 01 02 03 04 05 06 07 08 1A 01 61 25 01 02 03 04 2B 08 01 2C",
  };
  for (const std::string& input : inputs) {
    test::forEachBlockSize<FinishedResponse>(
        input, [&](test::Decoding<FinishedResponse>& decoding) {
          const FinishedResponse message = decoding.parse();
          // LastTagWas(0) holds only when decoding ran to the end of the input rather than
          // stopping on an end-group tag.
          EXPECT_TRUE(decoding.stream().LastTagWas(0));
          EXPECT_NE(message, FinishedResponse::getDefaultInstance());
          // Byte equality shows that the third input's group, from start tag 2B to end tag 2C,
          // comes back intact with its inner field.
          EXPECT_EQ(test::toHex(test::encode(message)), test::toHex(test::hex(input)));
          EXPECT_EQ(message.getSerializedSize(), static_cast<int>(test::hex(input).size()));
          const FinishedResponse rebuilt = message.toBuilder().build();
          EXPECT_EQ(rebuilt, message);
          EXPECT_EQ(rebuilt.hashCode(), message.hashCode());
        });
  }
}

TEST(FinishedResponseTest, StopsAtAnEndGroupTagWithTheFieldsBeforeIt) {
  // Tag 0C is field 1 with the end-group wire type. Decoding returns with the field before it and
  // leaves 08 02 unread, so the last tag is 0C and not 0.
  test::Decoding<FinishedResponse> decoding(test::hex("08 01 0C 08 02"), 0);
  const FinishedResponse message = decoding.parse();
  EXPECT_FALSE(decoding.stream().LastTagWas(0));
  EXPECT_EQ(test::toHex(test::encode(message)), "08 01");
}

TEST(FinishedResponseTest, MergeAppendsUnknownFields) {
  auto builder = decode("08 01").toBuilder();
  // The default instance adds no unknown fields, so the only effect of the merges is 08 02 10 03
  // landing after 08 01.
  builder.mergeFrom(FinishedResponse::getDefaultInstance());
  builder.mergeFrom(decode("08 02 10 03"));
  EXPECT_EQ(test::toHex(test::encode(builder.build())), "08 01 08 02 10 03");
}

}  // namespace
}  // namespace com::corvanta::upload::api
