/*
 * Tests Part, whose id and url are strings (tags 0A and 12) and whose start and length are int64
 * varints (tags 18 and 20). It covers decoding in any order with wrong wire types kept as unknown
 * fields, encoding in field order, failed decodes that keep earlier fields, merges that skip
 * default values, and equality and hash over every field.
 */
#include "upload/api/Part.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/MessageTesting.h"

namespace com::corvanta::upload::api {
namespace {

Part part(const std::string& id, const std::string& url, std::int64_t start, std::int64_t length) {
  return Part::newBuilder().setId(id).setUrl(url).setStart(start).setLength(length).build();
}

Part decode(const std::string& hex) { return Part::parser().parsePartialFrom(test::hex(hex)); }

// Worked varints: 80 08 is 0 + 8 * 128 = 1024, and 80 80 04 is 4 * 128 * 128 = 65536. Ten bytes
// ending in 01 give -1, and a repeated id keeps the later value.
TEST(PartTest, DecodesEachFieldFromItsTagInAnyOrder) {
  const struct {
    std::string input;
    Part expected;
    int unknownCount;
  } cases[] = {
      {"", Part(), 0},
      {"0A 01 61 12 03 2F 78 79 18 80 08 20 80 80 04", part("a", "/xy", 1024, 65536), 0},
      {"20 80 80 04 18 80 08 12 03 2F 78 79 0A 01 61", part("a", "/xy", 1024, 65536), 0},
      // Values are kept as received, negative ones included.
      {"18 FF FF FF FF FF FF FF FF FF 01", part("", "", -1, 0), 0},
      {"20 FF FF FF FF FF FF FF FF FF 01", part("", "", 0, -1), 0},
      {"0A 01 61 0A 01 62", part("b", "", 0, 0), 0},
      // Field numbers 1 to 4 with another wire type go to the unknown fields.
      {"1A 01 05", Part(), 1},
      {"08 01 19 01 00 00 00 00 00 00 00 22 00 18 05", part("", "", 5, 0), 3},
  };
  for (const auto& c : cases) {
    test::forEachBlockSize<Part>(c.input, [&](test::Decoding<Part>& decoding) {
      const Part message = decoding.parse();
      EXPECT_TRUE(decoding.stream().LastTagWas(0));
      EXPECT_EQ(message.getId(), c.expected.getId());
      EXPECT_EQ(message.getUrl(), c.expected.getUrl());
      EXPECT_EQ(message.getStart(), c.expected.getStart());
      EXPECT_EQ(message.getLength(), c.expected.getLength());
      EXPECT_EQ(message.getUnknownFields().field_count(), c.unknownCount);
      // The built expectation has no unknown fields, so equality holds exactly when the decoded
      // message has none either.
      EXPECT_EQ(message == c.expected, c.unknownCount == 0);
    });
  }
}

TEST(PartTest, EncodingRoundTripsThroughTheParser) {
  // The decoded message carries field 3 as an unknown string, so the round trip covers unknown
  // fields too.
  for (const Part& message : {Part(), part("a", "/xy", 1024, 65536), part("", "u", -1, -7),
                              decode("0A 01 61 1A 01 05")}) {
    const std::string bytes = test::encode(message);
    SCOPED_TRACE(test::toHex(bytes));
    EXPECT_EQ(message.getSerializedSize(), static_cast<int>(bytes.size()));
    EXPECT_EQ(Part::parser().parsePartialFrom(bytes), message);
  }
  EXPECT_EQ(test::toHex(test::encode(part("a", "/xy", 1024, 65536))),
            "0A 01 61 12 03 2F 78 79 18 80 08 20 80 80 04");
}

// Each failure keeps what came before it: an id before a url of bad UTF-8, a start of 5 before an
// id claiming three bytes that has one, and a url before a length tag with no value.
TEST(PartTest, FailedDecodingCarriesTheFieldsReadBefore) {
  const struct {
    std::string input;
    InvalidProtocolBufferException expected;
    Part unfinished;
  } cases[] = {
      {"0A 01 61 12 02 C3 28", InvalidProtocolBufferException::invalidUtf8(), part("a", "", 0, 0)},
      {"18 05 0A 03 61", InvalidProtocolBufferException::truncatedMessage(), part("", "", 5, 0)},
      {"12 01 75 20", InvalidProtocolBufferException::truncatedMessage(), part("", "u", 0, 0)},
  };
  for (const auto& c : cases) {
    test::forEachBlockSize<Part>(c.input, [&](test::Decoding<Part>& decoding) {
      EXPECT_EQ(test::unfinishedMessage(decoding, c.expected), c.unfinished);
    });
  }
}

// Empty strings and zeros never overwrite. Merging part("", "", 0, 7) only sets length, and
// part("i", "y", 6, 0) replaces id, url and start but keeps length 7.
TEST(PartTest, TypedMergeTakesOnlyNonDefaultValues) {
  auto builder = Part::newBuilder().setUrl("x").setStart(5);
  builder.mergeFrom(part("", "", 0, 0));
  EXPECT_EQ(builder.build(), part("", "x", 5, 0));
  builder.mergeFrom(part("", "", 0, 7));
  EXPECT_EQ(builder.build(), part("", "x", 5, 7));
  builder.mergeFrom(part("i", "y", 6, 0));
  EXPECT_EQ(builder.build(), part("i", "y", 6, 7));
  builder.mergeFrom(Part::getDefaultInstance());
  EXPECT_EQ(builder.build(), part("i", "y", 6, 7));
}

TEST(PartTest, EqualityAndHashCoverEveryField) {
  const Part base = part("a", "u", 1, 2);
  EXPECT_EQ(base, part("a", "u", 1, 2));
  EXPECT_EQ(base.hashCode(), part("a", "u", 1, 2).hashCode());
  EXPECT_EQ(base.toBuilder().build().hashCode(), base.hashCode());
  for (const Part& other : {part("b", "u", 1, 2), part("a", "v", 1, 2), part("a", "u", 3, 2),
                            part("a", "u", 1, 3), decode("0A 01 61 12 01 75 18 01 20 02 28 00")}) {
    EXPECT_NE(base, other);
    EXPECT_NE(base.hashCode(), other.hashCode());
  }
  // An empty record is a default Part: equal, with the same hash.
  EXPECT_EQ(decode(""), Part::getDefaultInstance());
  EXPECT_EQ(decode("").hashCode(), Part::getDefaultInstance().hashCode());
}

}  // namespace
}  // namespace com::corvanta::upload::api
