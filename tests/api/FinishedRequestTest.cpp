/*
 * Tests FinishedRequest, whose one known field is the upload id, field 1 with wire type 2. The
 * tests cover its encoding and size, decoding with repeated or unknown fields and broken UTF-8,
 * merging, and equality with hashing. Decoding cases run through test::forEachBlockSize, which
 * hands each case's Decoding to the check.
 */
#include "upload/api/FinishedRequest.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/MessageTesting.h"

namespace com::corvanta::upload::api {
namespace {

// A message with only uploadId set; an empty id is encoded as no bytes at all.
FinishedRequest finished(const std::string& uploadId) {
  return FinishedRequest::newBuilder().setUploadId(uploadId).build();
}

FinishedRequest decode(const std::string& hex) {
  return FinishedRequest::parser().parsePartialFrom(test::hex(hex));
}

TEST(FinishedRequestTest, EncodesUploadIdUnlessEmpty) {
  const struct {
    std::string uploadId;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"abc", "0A 03 61 62 63"},
      {"\xC3\xA9", "0A 02 C3 A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const FinishedRequest message = finished(c.uploadId);
    EXPECT_EQ(test::toHex(test::encode(message)), test::toHex(test::hex(c.expected)));
    // The reported size must equal the bytes written: 5 for "abc", which is tag 0A, length 03 and
    // three bytes.
    EXPECT_EQ(message.getSerializedSize(), static_cast<int>(test::hex(c.expected).size()));
    EXPECT_EQ(decode(c.expected), message);
  }
  const FinishedRequest longId = finished(std::string(128, 'k'));
  const std::string bytes = test::encode(longId);
  // 128 bytes need a two-byte length varint, 80 01, so the total is 1 + 2 + 128 = 131.
  EXPECT_EQ(bytes.size(), 131u);
  EXPECT_EQ(longId.getSerializedSize(), 131);
  EXPECT_EQ(test::toHex(bytes.substr(0, 3)), "0A 80 01");
}

TEST(FinishedRequestTest, DecodesLaterUploadIdAndKeepsOtherWireTypesAsUnknown) {
  const struct {
    std::string input;
    std::string uploadId;
    std::string reencoded;
  } cases[] = {
      {"0A 01 61 0A 01 62", "b", "0A 01 62"},
      {"08 01", "", "08 01"},
      {"08 01 0A 01 61", "a", "0A 01 61 08 01"},
  };
  // The last upload id wins. Fields of other wire types are kept as unknown and re-encoded after
  // the upload id, as the third case shows.
  for (const auto& c : cases) {
    test::forEachBlockSize<FinishedRequest>(
        c.input, [&](test::Decoding<FinishedRequest>& decoding) {
          const FinishedRequest message = decoding.parse();
          EXPECT_EQ(message.getUploadId(), c.uploadId);
          EXPECT_EQ(test::toHex(test::encode(message)), test::toHex(test::hex(c.reencoded)));
        });
  }
}

TEST(FinishedRequestTest, InvalidUtf8FailsKeepingAnEarlierUploadId) {
  for (const auto& c :
       {std::pair<std::string, std::string>{"0A 02 C3 28", ""}, {"0A 01 61 0A 02 C3 28", "a"}}) {
    // Named references rather than a structured binding: clang 14 does not let a lambda
    // capture a structured binding.
    const std::string& input = c.first;
    const std::string& earlier = c.second;
    // C3 28 is not valid UTF-8, because 28 is no continuation byte; the unfinished message keeps
    // the id read before it.
    test::forEachBlockSize<FinishedRequest>(input, [&](test::Decoding<FinishedRequest>& decoding) {
      EXPECT_EQ(test::unfinishedMessage(decoding, InvalidProtocolBufferException::invalidUtf8())
                    .getUploadId(),
                earlier);
    });
  }
}

TEST(FinishedRequestTest, MergeReplacesUploadIdOnlyWithANonEmptyOne) {
  auto builder = FinishedRequest::newBuilder().setUploadId("kept");
  // An empty id in the merged message leaves the builder's id unchanged.
  builder.mergeFrom(finished(""));
  EXPECT_EQ(builder.getUploadId(), "kept");
  builder.mergeFrom(finished("new"));
  EXPECT_EQ(builder.getUploadId(), "new");
}

TEST(FinishedRequestTest, EqualValuesHashEqual) {
  EXPECT_EQ(FinishedRequest::newBuilder().build(), FinishedRequest::getDefaultInstance());
  EXPECT_EQ(decode("").hashCode(), FinishedRequest::getDefaultInstance().hashCode());
  const FinishedRequest message = finished("abc");
  EXPECT_EQ(message.toBuilder().build(), message);
  EXPECT_EQ(message.toBuilder().build().hashCode(), message.hashCode());
  EXPECT_NE(message, finished("abd"));
  // Tag 10 is field 2 as a varint and is kept as unknown, so that unknown field alone makes the
  // messages differ.
  EXPECT_NE(message, decode("0A 03 61 62 63 10 01"));
}

}  // namespace
}  // namespace com::corvanta::upload::api
