#include "upload/api/FinishedResponse.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/MessageTesting.h"

namespace com::corvanta::upload::api {
namespace {

using T = MessageTesting;

FinishedResponse decode(const std::string& hex) {
  return FinishedResponse::parser().parsePartialFrom(T::hex(hex));
}

TEST(FinishedResponseTest, EmptyInputEqualsTheDefaultInstance) {
  const FinishedResponse message = decode("");
  EXPECT_EQ(message, FinishedResponse::getDefaultInstance());
  EXPECT_EQ(message.hashCode(), FinishedResponse::getDefaultInstance().hashCode());
  EXPECT_EQ(message.getSerializedSize(), 0);
  EXPECT_EQ(T::encode(message), "");
}

TEST(FinishedResponseTest, KeepsEveryFieldAsUnknownInTheOrderRead) {
  const std::string inputs[] = {
      "08 01",
      "0A 01 61",
      // varint, fixed64, string, fixed32 and a group of fields 1 to 5
      "08 01 11 01 02 03 04 05 06 07 08 1A 01 61 25 01 02 03 04 2B 08 01 2C",
  };
  for (const std::string& input : inputs) {
    T::forEachBlockSize<FinishedResponse>(input, [&](T::Decoding<FinishedResponse>& decoding) {
      const FinishedResponse message = decoding.parse();
      EXPECT_TRUE(decoding.stream().LastTagWas(0));
      EXPECT_NE(message, FinishedResponse::getDefaultInstance());
      EXPECT_EQ(T::toHex(T::encode(message)), T::toHex(T::hex(input)));
      EXPECT_EQ(message.getSerializedSize(), static_cast<int>(T::hex(input).size()));
      const FinishedResponse rebuilt = message.toBuilder().build();
      EXPECT_EQ(rebuilt, message);
      EXPECT_EQ(rebuilt.hashCode(), message.hashCode());
    });
  }
}

TEST(FinishedResponseTest, StopsAtAnEndGroupTagWithTheFieldsBeforeIt) {
  T::Decoding<FinishedResponse> decoding(T::hex("08 01 0C 08 02"), 0);
  const FinishedResponse message = decoding.parse();
  EXPECT_FALSE(decoding.stream().LastTagWas(0));
  EXPECT_EQ(T::toHex(T::encode(message)), "08 01");
}

TEST(FinishedResponseTest, FailedDecodingCarriesTheFieldsReadInFull) {
  const struct {
    std::string input;
    InvalidProtocolBufferException expected;
    std::string unfinished;
  } cases[] = {
      {"08", InvalidProtocolBufferException::truncatedMessage(), ""},
      {"08 01 10", InvalidProtocolBufferException::truncatedMessage(), "08 01"},
      {"08 01 1A 05 61", InvalidProtocolBufferException::truncatedMessage(), "08 01"},
      {"08 01 0E", InvalidProtocolBufferException::invalidWireType(), "08 01"},
      {"08 01 2B 08 01", InvalidProtocolBufferException::invalidEndTag(), "08 01"},
  };
  for (const auto& c : cases) {
    T::forEachBlockSize<FinishedResponse>(c.input, [&](T::Decoding<FinishedResponse>& decoding) {
      EXPECT_EQ(T::toHex(T::encode(T::unfinished(decoding, c.expected))),
                T::toHex(T::hex(c.unfinished)));
    });
  }
}

TEST(FinishedResponseTest, MergeAppendsUnknownFields) {
  auto builder = decode("08 01").toBuilder();
  builder.mergeFrom(FinishedResponse::getDefaultInstance());
  builder.mergeFrom(decode("08 02 10 03"));
  EXPECT_EQ(T::toHex(T::encode(builder.build())), "08 01 08 02 10 03");
}

}  // namespace
}  // namespace com::corvanta::upload::api
