// The wire coding that every message type is made of: the decoding loop's errors and
// ends, unknown-field handling, the hash pieces, and a decoder that never logs.
#include "upload/api/Coding.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/wire_format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/api/MessageTesting.h"
#include "upload/api/FinishedRequest.h"
#include "upload/api/FinishedResponse.h"
#include "upload/api/Part.h"
#include "upload/api/UploadRequest.h"
#include "upload/api/UploadResponse.h"

namespace com::corvanta::upload::api {
namespace {

using E = InvalidProtocolBufferException;

// FinishedResponse takes every field as unknown, so it shows the runtime's skipping, and
// these are the failures a FinishedResponse can have: it carries the fields read in full.
TEST(CodingTest, MalformedInputFailsWithTheMatchingError) {
  const struct {
    std::string input;
    E expected;
    std::string unfinished;  // the unknown fields read in full before the failure
  } cases[] = {
      {"00", E::invalidTag(), ""},
      {"08 01 00", E::invalidTag(), "08 01"},
      {"80 00", E::invalidTag(), ""},
      {"02 01", E::invalidTag(), ""},  // field number 0 with wire type 2
      {"80", E::truncatedMessage(), ""},
      {"08", E::truncatedMessage(), ""},
      {"08 01 10", E::truncatedMessage(), "08 01"},
      {"FF FF FF FF FF FF FF FF FF FF 01", E::malformedVarint(), ""},
      {"08 FF FF FF FF FF FF FF FF FF FF 01", E::malformedVarint(), ""},
      {"08 01 0F", E::invalidWireType(), "08 01"},
      {"08 01 0E", E::invalidWireType(), "08 01"},
      {"08 01 11 01 02", E::truncatedMessage(), "08 01"},
      {"08 01 1A 05 61", E::truncatedMessage(), "08 01"},
      {"1A FF FF FF FF 0F 61", E::negativeSize(), ""},
      {"08 01 1B 08 02", E::invalidEndTag(), "08 01"},  // group never closed
      {"08 01 1B 08", E::truncatedMessage(), "08 01"},
      {"1B 08 01 24 08 01", E::invalidEndTag(), ""},  // closed with another number
      {"08 01 2B 08 01", E::invalidEndTag(), "08 01"},
  };
  for (const auto& c : cases) {
    test::forEachBlockSize<FinishedResponse>(
        c.input, [&](test::Decoding<FinishedResponse>& decoding) {
          EXPECT_EQ(test::toHex(test::encode(test::unfinishedMessage(decoding, c.expected))),
                    test::toHex(test::hex(c.unfinished)));
        });
  }
}

TEST(CodingTest, GroupsNestDownToTheStreamsRecursionLimit) {
  const struct {
    std::string input;
    bool accepted;
  } cases[] = {
      {"0B 0B 0C 0C", true},
      {"0B 0B 0B 0C 0C 0C", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    test::Decoding<FinishedResponse> decoding(test::hex(c.input), 0);
    decoding.stream().SetRecursionLimit(2);
    if (c.accepted) {
      EXPECT_EQ(test::toHex(test::encode(decoding.parse())), test::toHex(test::hex(c.input)));
    } else {
      EXPECT_STREQ(decoding.failure().what(), E::recursionLimitExceeded().what());
    }
  }
}

TEST(CodingTest, DecodingEndsAtTheCallersLimit) {
  test::Decoding<UploadRequest> decoding(test::hex("10 01 10 02"), 0);
  decoding.stream().PushLimit(2);
  EXPECT_EQ(decoding.parse().getSize(), 1);
  EXPECT_TRUE(decoding.stream().LastTagWas(0));
}

TEST(CodingTest, DecodingNeverWritesToTheLog) {
  const std::string inputs[] = {"0A 02 C3 28", "12 02 C3 28", "12 04 12 02 C3 28", "00", "0F",
                                "1B 08 01 24", "80"};
  testing::internal::CaptureStderr();
  for (const std::string& input : inputs) {
    const std::string bytes = test::hex(input);
    // Each input fails for some of the types; what matters is that none logs.
    const auto quietly = [&bytes](const auto& parser) {
      try {
        parser.parsePartialFrom(bytes);
      } catch (const E&) {
      }
    };
    quietly(UploadRequest::parser());
    quietly(UploadResponse::parser());
    quietly(Part::parser());
    quietly(FinishedRequest::parser());
    quietly(FinishedResponse::parser());
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CodingTest, UnfinishedMessageIsTypedAndSharedByCopies) {
  const E error = test::Decoding<UploadRequest>(test::hex("10 05 00"), 0).failure();
  EXPECT_EQ(error.unfinishedMessage<Part>(), nullptr);
  const E copy = error;
  ASSERT_NE(copy.unfinishedMessage<UploadRequest>(), nullptr);
  EXPECT_EQ(copy.unfinishedMessage<UploadRequest>(), error.unfinishedMessage<UploadRequest>());
  EXPECT_EQ(E::invalidTag().unfinishedMessage<UploadRequest>(), nullptr);
}

// Reads the unknown fields of hex into fields.
void readUnknown(const std::string& hex, google::protobuf::UnknownFieldSet& fields) {
  const std::string bytes = test::hex(hex);
  google::protobuf::io::CodedInputStream input(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
  while (const std::uint32_t tag = input.ReadTag()) {
    EXPECT_TRUE(google::protobuf::internal::WireFormat::SkipField(&input, tag, &fields));
  }
}

TEST(CodingTest, UnknownFieldsCompareByNumberAndWireTypeKeepingOrderWithin) {
  const struct {
    std::string a;
    std::string b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"08 01 10 02", "10 02 08 01", true},                    // different numbers: any order
      {"08 01 0D 01 00 00 00", "0D 01 00 00 00 08 01", true},  // one number, two wire types
      {"08 01 08 02", "08 02 08 01", false},  // one number, one wire type: in order
      {"08 01", "08 02", false},
      {"08 01", "10 01", false},
      {"0A 01 61", "0A 01 62", false},
      {"0B 08 01 10 02 0C", "0B 10 02 08 01 0C", true},  // groups by the same rule
      {"0B 08 01 0C", "0B 08 02 0C", false},
      {"08 01", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    google::protobuf::UnknownFieldSet a;
    google::protobuf::UnknownFieldSet b;
    readUnknown(c.a, a);
    readUnknown(c.b, b);
    EXPECT_EQ(equalUnknownFields(a, b), c.equal);
    if (c.equal) {
      EXPECT_EQ(hashUnknownFields(a), hashUnknownFields(b));
    }
  }
  EXPECT_EQ(hashUnknownFields(google::protobuf::UnknownFieldSet()), 0);
}

// The expected numbers were worked out by hand in 32-bit two's complement.
TEST(CodingTest, HashStepsMultiplyAndWrap) {
  EXPECT_EQ(hashStep(0, 0, 0), 0);
  EXPECT_EQ(hashStep(7, 1, 0), 13780);  // 53 * (37 * 7 + 1)
  EXPECT_EQ(hashStep(7, 1, 5), 13785);
  EXPECT_EQ(hashStep(2147483647, 2, 0), 2147481793);
  EXPECT_EQ(hashStep(-2147483647 - 1, 1, 0), -2147483595);
  EXPECT_EQ(hashFinish(7, 0), 203);
  EXPECT_EQ(hashFinish(-5, 3), -142);
  EXPECT_EQ(hashFinish(2147483647, 0), 2147483619);
}

// hashField(7, 1, value) is 13780 plus the value's own hash.
TEST(CodingTest, TextHashRunsOverUtf16CodeUnits) {
  const struct {
    std::string text;
    std::int32_t hash;
  } cases[] = {
      {"", 13780},
      {"abc", 110134},                      // 13780 + 96354
      {"\xC3\xA9", 14013},                  // U+00E9: 13780 + 233
      {"\xF0\x9F\x98\x80", 1786679},        // U+1F600, a surrogate pair: 13780 + 1772899
      {"\xC3\x28", 2045343},                // a broken sequence counts as U+FFFD, then "("
      {"polygenelubricants", -2147469868},  // the text's own hash is -2^31
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(test::toHex(c.text));
    EXPECT_EQ(hashField(7, 1, c.text), c.hash);
  }
}

TEST(CodingTest, LongHashFoldsTheHalves) {
  const struct {
    std::int64_t value;
    std::int32_t hash;
  } cases[] = {
      {0, 13780},
      {5, 13785},
      {-1, 13780},  // 0xffffffff ^ 0xffffffff
      {std::int64_t{1} << 32, 13781},
      {(std::int64_t{1} << 32) | 5, 13784},
      {std::int64_t{1} << 31, -2147469868},
      {std::numeric_limits<std::int64_t>::min(), -2147469868},  // the shift brings in zeros
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hashField(7, 1, c.value), c.hash) << c.value;
  }
}

}  // namespace
}  // namespace com::corvanta::upload::api
