/*
 * Tests UploadRequest, whose file name is field 1 (tag 0A) and size is field 2 (varint, tag 10).
 * Fields holding their default are left out of the encoding. Unknown fields are written after the
 * known ones, in the order they arrived. The tests cover encoding, decoding in any order, failed
 * decodes, merging, builder snapshots, and equality and hash including unknown fields; decode
 * cases run from one array and byte by byte.
 */
#include "upload/api/UploadRequest.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/api/MessageTesting.h"

namespace com::corvanta::upload::api {
namespace {

UploadRequest request(const std::string& fileName, std::int64_t size) {
  return UploadRequest::newBuilder().setFileName(fileName).setSize(size).build();
}

UploadRequest decode(const std::string& hex) {
  return UploadRequest::parser().parsePartialFrom(test::hex(hex));
}

// Worked example: 300 encodes as AC 02, that is 0xAC - 0x80 = 44 plus 2 * 128 = 256. A size of -1
// takes the full ten varint bytes.
TEST(UploadRequestTest, EncodesNonDefaultFieldsInFieldOrder) {
  const std::string nines = "FF FF FF FF FF FF FF FF FF 01";
  const struct {
    std::string fileName;
    std::int64_t size;
    std::string expected;
  } cases[] = {
      {"", 0, ""},
      {"abc", 5, "0A 03 61 62 63 10 05"},
      {"abc", 300, "0A 03 61 62 63 10 AC 02"},
      {"abc", -1, "0A 03 61 62 63 10 " + nines},
      {"a.txt", 1024, "0A 05 61 2E 74 78 74 10 80 08"},
      {"", -1, "10 " + nines},
      {"\xC3\xA9", 0, "0A 02 C3 A9"},  // U+00E9: the length counts UTF-8 bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const UploadRequest message = request(c.fileName, c.size);
    const std::string bytes = test::encode(message);
    EXPECT_EQ(test::toHex(bytes), test::toHex(test::hex(c.expected)));
    // getSerializedSize must agree with what writeTo actually produced.
    EXPECT_EQ(message.getSerializedSize(), static_cast<int>(bytes.size()));
    EXPECT_EQ(decode(c.expected), message);
  }
}

// 200 needs a two-byte varint length, C8 01 = 72 + 128. The total is 1 tag + 2 length bytes + 200
// name bytes + 2 for the size field = 205.
TEST(UploadRequestTest, LongFileNameTakesATwoByteLength) {
  const UploadRequest message = request(std::string(200, 'x'), 5);
  const std::string bytes = test::encode(message);
  EXPECT_EQ(bytes.size(), 205u);
  EXPECT_EQ(message.getSerializedSize(), 205);
  EXPECT_EQ(test::toHex(bytes.substr(0, 3)), "0A C8 01");
  EXPECT_EQ(test::toHex(bytes.substr(203)), "10 05");
}

// A repeated field keeps its last value, so 10 01 10 02 leaves size 2 and re-encodes only 10 02.
// Tags 08 and 12 carry field numbers 1 and 2 with the other wire type, so they land in the unknown
// fields.
TEST(UploadRequestTest, DecodesFieldsInAnyOrderLastOccurrenceWinning) {
  const struct {
    std::string input;
    std::string fileName;
    std::int64_t size;
    int unknownCount;
    std::string reencoded;
  } cases[] = {
      {"", "", 0, 0, ""},
      {"10 05 0A 03 61 62 63", "abc", 5, 0, "0A 03 61 62 63 10 05"},
      {"0A 01 61 0A 01 62", "b", 0, 0, "0A 01 62"},
      {"10 01 10 02", "", 2, 0, "10 02"},
      // Field 1 as a varint and field 2 as a string are no values of theirs.
      {"08 07", "", 0, 1, "08 07"},
      {"12 01 61", "", 0, 1, "12 01 61"},
      // Unknown fields are written back after the known ones.
      {"10 05 08 07 0A 01 61", "a", 5, 1, "0A 01 61 10 05 08 07"},
      {"2A 02 68 69 10 03", "", 3, 1, "10 03 2A 02 68 69"},
  };
  for (const auto& c : cases) {
    test::forEachBlockSize<UploadRequest>(c.input, [&](test::Decoding<UploadRequest>& decoding) {
      const UploadRequest message = decoding.parse();
      EXPECT_TRUE(decoding.stream().LastTagWas(0));
      EXPECT_EQ(message.getFileName(), c.fileName);
      EXPECT_EQ(message.getSize(), c.size);
      EXPECT_EQ(message.getUnknownFields().field_count(), c.unknownCount);
      EXPECT_EQ(test::toHex(test::encode(message)), test::toHex(test::hex(c.reencoded)));
      EXPECT_EQ(message.getSerializedSize(), static_cast<int>(test::hex(c.reencoded).size()));
    });
  }
}

TEST(UploadRequestTest, EmptyInputEqualsTheDefaultInstance) {
  const UploadRequest message = decode("");
  EXPECT_EQ(message, UploadRequest::getDefaultInstance());
  EXPECT_EQ(message.hashCode(), UploadRequest::getDefaultInstance().hashCode());
  EXPECT_EQ(UploadRequest::getDefaultInstance().getSerializedSize(), 0);
  // UploadRequest() shares the default instance's content, so == would answer from that
  // alone: compare what it holds, and with a message built on its own.
  const UploadRequest made;
  EXPECT_EQ(made.getFileName(), "");
  EXPECT_EQ(made.getSize(), 0);
  EXPECT_EQ(made.getUnknownFields().field_count(), 0);
  EXPECT_EQ(made, UploadRequest::newBuilder().build());
}

// Tag 0C is field 1 with the end-group wire type. At the top level it ends decoding without an
// exception: size 7 was already read and the name after the tag is never reached.
TEST(UploadRequestTest, EndGroupTagAtTopLevelEndsDecodingWithoutError) {
  test::Decoding<UploadRequest> decoding(test::hex("10 07 0C 0A 01 61"), 0);
  const UploadRequest message = decoding.parse();
  EXPECT_EQ(message.getSize(), 7);
  EXPECT_EQ(message.getFileName(), "");  // left unread
  EXPECT_FALSE(decoding.stream().LastTagWas(0));
}

// The unfinished message keeps only fields completed before the error. In 10 80 08 0A 05 61, size
// 1024 is set but the name claiming five bytes is dropped. A tag of 0 is invalid, and a varint
// running to eleven bytes is malformed.
TEST(UploadRequestTest, FailedDecodingCarriesTheFieldsReadBefore) {
  const struct {
    std::string input;
    InvalidProtocolBufferException expected;
    std::string fileName;
    std::int64_t size;
  } cases[] = {
      {"0A 02 C3 28", InvalidProtocolBufferException::invalidUtf8(), "", 0},
      {"10 80 08 0A 05 61", InvalidProtocolBufferException::truncatedMessage(), "", 1024},
      {"0A 01 61 0A 02 C3 28", InvalidProtocolBufferException::invalidUtf8(), "a", 0},
      {"0A 01 61 10 80", InvalidProtocolBufferException::truncatedMessage(), "a", 0},
      {"10 05 00", InvalidProtocolBufferException::invalidTag(), "", 5},
      {"10 FF FF FF FF FF FF FF FF FF FF 01", InvalidProtocolBufferException::malformedVarint(), "",
       0},
  };
  for (const auto& c : cases) {
    test::forEachBlockSize<UploadRequest>(c.input, [&](test::Decoding<UploadRequest>& decoding) {
      const UploadRequest unfinished = test::unfinishedMessage(decoding, c.expected);
      EXPECT_EQ(unfinished.getFileName(), c.fileName);
      EXPECT_EQ(unfinished.getSize(), c.size);
    });
  }
}

// Only non-default values are copied from the merged message, so an empty name or a zero size
// never clears what the builder holds.
TEST(UploadRequestTest, TypedMergeTakesOnlyNonDefaultValues) {
  auto builder = UploadRequest::newBuilder().setFileName("x").setSize(9);
  builder.mergeFrom(request("", 0));
  EXPECT_EQ(builder.getFileName(), "x");
  EXPECT_EQ(builder.getSize(), 9);
  builder.mergeFrom(UploadRequest::getDefaultInstance());
  EXPECT_EQ(builder.build(), request("x", 9));
  builder.mergeFrom(request("y", 0));
  EXPECT_EQ(builder.build(), request("y", 9));
  builder.mergeFrom(request("", 4));
  EXPECT_EQ(builder.build(), request("y", 4));
}

TEST(UploadRequestTest, MergeAppendsUnknownFieldsAfterTheBuildersOwn) {
  // Unknown field 5 (28 01) comes first in the input but is written after the known name. The
  // merged message's unknown fields 28 02 and 30 03 follow it.
  auto builder = decode("28 01 0A 01 61").toBuilder();
  builder.mergeFrom(decode("28 02 30 03"));
  EXPECT_EQ(test::toHex(test::encode(builder.build())), "0A 01 61 28 01 28 02 30 03");
}

TEST(UploadRequestTest, ToBuilderThenBuildGivesAnEqualMessage) {
  // The last input carries an unknown field 5, checking that toBuilder keeps unknown fields along
  // with the known ones.
  for (const std::string input : {"", "0A 01 61", "10 07", "0A 01 61 10 07 2A 01 7A"}) {
    SCOPED_TRACE(input);
    const UploadRequest message = decode(input);
    const UploadRequest rebuilt = message.toBuilder().build();
    EXPECT_EQ(rebuilt, message);
    EXPECT_EQ(rebuilt.hashCode(), message.hashCode());
  }
}

// build takes a snapshot: setting fields on the builder afterwards must not reach a message
// already built.
TEST(UploadRequestTest, BuiltMessagesDoNotSeeLaterBuilderChanges) {
  auto builder = UploadRequest::newBuilder().setFileName("a").setSize(1);
  const UploadRequest first = builder.build();
  builder.setFileName("b").setSize(2);
  EXPECT_EQ(first, request("a", 1));
  EXPECT_EQ(builder.build(), request("b", 2));
}

// Field order on the wire changes neither equality nor hash. Changing any known field, dropping
// the unknown field 5, or changing its value changes both.
TEST(UploadRequestTest, EqualityAndHashCoverEveryFieldAndTheUnknownFields) {
  const UploadRequest base = decode("0A 01 61 10 05 28 01");
  EXPECT_EQ(base, decode("28 01 10 05 0A 01 61"));
  EXPECT_EQ(base.hashCode(), decode("28 01 10 05 0A 01 61").hashCode());
  for (const std::string other :
       {"0A 01 62 10 05 28 01", "0A 01 61 10 06 28 01", "0A 01 61 10 05", "0A 01 61 10 05 28 02"}) {
    SCOPED_TRACE(other);
    EXPECT_NE(base, decode(other));
    EXPECT_NE(base.hashCode(), decode(other).hashCode());
  }
}

}  // namespace
}  // namespace com::corvanta::upload::api
