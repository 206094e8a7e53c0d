/*
 * Tests UploadResponse, with an id in field 1 and repeated Part records in field 2 (tag 12,
 * length-delimited). It covers decoding parts in wire order and byte-exact re-encoding. It also
 * covers failed decodes that keep only parts read in full, and the recursion limit each embedded
 * Part counts against. Finally it checks how builders and built messages share or separate their
 * part lists across build, merge and copy.
 */
#include "upload/api/UploadResponse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/api/MessageTesting.h"

namespace com::corvanta::upload::api {
namespace {

// The defaults let a call name only the id, giving a Part whose other fields hold their defaults.
Part part(const std::string& id, const std::string& url = "", std::int64_t start = 0,
          std::int64_t length = 0) {
  return Part::newBuilder().setId(id).setUrl(url).setStart(start).setLength(length).build();
}

UploadResponse response(const std::string& id, const std::vector<Part>& parts) {
  auto builder = UploadResponse::newBuilder().setId(id);
  for (const Part& p : parts) builder.addParts(p);
  return builder.build();
}

UploadResponse decode(const std::string& hex) {
  return UploadResponse::parser().parsePartialFrom(test::hex(hex));
}

// 12 00 is an empty record and decodes to a default Part. A repeated id keeps the later value,
// while parts keep accumulating.
TEST(UploadResponseTest, DecodesIdAndPartsInWireOrder) {
  const struct {
    std::string input;
    UploadResponse expected;
    int unknownCount;
  } cases[] = {
      {"", UploadResponse(), 0},
      {"0A 03 61 62 63 12 08 0A 01 70 12 01 75 20 05", response("abc", {part("p", "u", 0, 5)}), 0},
      {"12 00 12 00", response("", {Part(), Part()}), 0},
      {"12 00 0A 00 12 00", response("", {Part(), Part()}), 0},
      {"0A 01 61 0A 01 62", response("b", {}), 0},
      // Parts separated by the id and by an unknown field keep the order of the wire.
      {"12 03 0A 01 70 2A 01 7A 0A 01 61 12 03 0A 01 71", response("a", {part("p"), part("q")}), 1},
      // Field 2 as a varint is no Part.
      {"10 01", response("", {}), 1},
  };
  for (const auto& c : cases) {
    test::forEachBlockSize<UploadResponse>(c.input, [&](test::Decoding<UploadResponse>& decoding) {
      const UploadResponse message = decoding.parse();
      EXPECT_TRUE(decoding.stream().LastTagWas(0));
      EXPECT_EQ(message.getId(), c.expected.getId());
      EXPECT_EQ(message.getPartsList(), c.expected.getPartsList());
      EXPECT_EQ(message.getPartsCount(), c.expected.getPartsCount());
      EXPECT_EQ(message.getUnknownFields().field_count(), c.unknownCount);
      // The expected messages carry no unknown fields, so hashes are compared only for inputs
      // without any.
      if (c.unknownCount == 0) {
        EXPECT_EQ(message.hashCode(), c.expected.hashCode());
      }
    });
  }
}

TEST(UploadResponseTest, EncodingRoundTripsThroughTheParser) {
  const std::string input = "0A 03 61 62 63 12 08 0A 01 70 12 01 75 20 05 12 00 2A 01 7A";
  const UploadResponse message = decode(input);
  // The empty Part 12 00 and the unknown field 2A 01 7A are both written back where they were
  // read.
  EXPECT_EQ(test::toHex(test::encode(message)), test::toHex(test::hex(input)));
  EXPECT_EQ(message.getSerializedSize(), static_cast<int>(test::hex(input).size()));
}

// A Part that fails partway is not added. 12 02 08 01 00 completes one Part before the top-level
// tag 0 fails. In 12 FF FF FF FF 0F the length is 32 one bits, -1 as a 32-bit int, hence
// negativeSize.
TEST(UploadResponseTest, FailedDecodingKeepsThePartsReadInFull) {
  const struct {
    std::string input;
    InvalidProtocolBufferException expected;
    std::string id;
    int parts;
  } cases[] = {
      // The second record claims five bytes, fewer follow.
      {"12 00 12 05 0A 01", InvalidProtocolBufferException::truncatedMessage(), "", 1},
      {"12 00 12 05 0A 00", InvalidProtocolBufferException::truncatedMessage(), "", 1},
      {"0A 01 61 12 00 12 04 12 02 C3 28", InvalidProtocolBufferException::invalidUtf8(), "a", 1},
      // A field inside the Part that runs past the record.
      {"0A 01 61 12 03 0A 05 61 0A 01 62", InvalidProtocolBufferException::truncatedMessage(), "a",
       0},
      // A Part that ends on an end-group tag.
      {"12 00 12 03 08 01 0C", InvalidProtocolBufferException::invalidEndTag(), "", 1},
      {"12 FF FF FF FF 0F", InvalidProtocolBufferException::negativeSize(), "", 0},
      {"12 02 08 01 00", InvalidProtocolBufferException::invalidTag(), "", 1},
  };
  for (const auto& c : cases) {
    test::forEachBlockSize<UploadResponse>(c.input, [&](test::Decoding<UploadResponse>& decoding) {
      const UploadResponse unfinished = test::unfinishedMessage(decoding, c.expected);
      EXPECT_EQ(unfinished.getId(), c.id);
      EXPECT_EQ(unfinished.getPartsCount(), c.parts);
    });
  }
}

// With limit 0 even the first embedded Part exceeds the limit, while limit 1 allows the one level
// that a single Part needs.
TEST(UploadResponseTest, EmbeddedPartsCountAgainstTheRecursionLimit) {
  for (const int limit : {0, 1}) {
    SCOPED_TRACE(limit);
    test::Decoding<UploadResponse> decoding(test::hex("12 00"), 0);
    decoding.stream().SetRecursionLimit(limit);
    if (limit == 0) {
      EXPECT_STREQ(decoding.failure().what(),
                   InvalidProtocolBufferException::recursionLimitExceeded().what());
    } else {
      EXPECT_EQ(decoding.parse().getPartsCount(), 1);
    }
  }
}

// build hands the builder's vector to each message without copying it. Both messages and the
// builder then point at the same list and the same elements.
TEST(UploadResponseTest, BuildingSharesTheListWithoutCopyingIt) {
  auto builder = UploadResponse::newBuilder().addParts(part("1")).addParts(part("2"));
  const std::vector<Part>* list = &builder.getPartsList();
  const UploadResponse first = builder.build();
  const UploadResponse second = builder.build();
  EXPECT_EQ(&first.getPartsList(), list);
  EXPECT_EQ(&second.getPartsList(), list);
  EXPECT_EQ(&first.getPartsList()[0], &(*list)[0]);  // the elements themselves
}

// The list is shared at the moment of build. Later additions through addParts, a message merge or
// a stream merge still leave the built message with its one part.
TEST(UploadResponseTest, BuiltMessagesKeepTheirPartsWhateverTheBuilderDoesNext) {
  auto builder = UploadResponse::newBuilder().addParts(part("1"));
  const UploadResponse built = builder.build();
  builder.addParts(part("2"));
  builder.mergeFrom(decode("12 03 0A 01 33"));
  auto input = test::hex("12 03 0A 01 34");
  google::protobuf::io::CodedInputStream stream(reinterpret_cast<const std::uint8_t*>(input.data()),
                                                static_cast<int>(input.size()));
  builder.mergeFrom(stream);
  EXPECT_EQ(built.getPartsList(), std::vector<Part>{part("1")});
  EXPECT_EQ(builder.build().getPartsList(),
            (std::vector<Part>{part("1"), part("2"), part("3"), part("4")}));
}

// Merging into a builder with no parts adopts the other message's list object. The first addParts
// then gives the builder a list of its own, leaving merged with its two parts.
TEST(UploadResponseTest, MergeIntoAnEmptyListTakesTheOtherListItself) {
  const UploadResponse merged = response("m", {part("1"), part("2")});
  auto builder = UploadResponse::newBuilder();
  builder.mergeFrom(merged);
  EXPECT_EQ(&builder.getPartsList(), &merged.getPartsList());
  builder.addParts(part("3"));
  EXPECT_EQ(merged.getPartsCount(), 2);
  EXPECT_NE(&builder.getPartsList(), &merged.getPartsList());
  // toBuilder is a merge into a fresh builder: it starts out sharing too.
  EXPECT_EQ(&merged.toBuilder().getPartsList(), &merged.getPartsList());
}

// An empty id in a merged message leaves "a" in place. Merging an empty list or the default
// instance adds nothing, and duplicate parts are kept in order.
TEST(UploadResponseTest, MergeAppendsTheOtherPartsAfterTheBuildersOwn) {
  auto builder = response("a", {part("1"), part("2")}).toBuilder();
  builder.mergeFrom(response("", {part("2"), part("3")}));
  builder.mergeFrom(response("", {}));
  builder.mergeFrom(UploadResponse::getDefaultInstance());
  EXPECT_EQ(builder.build(), response("a", {part("1"), part("2"), part("2"), part("3")}));
}

// Both builders start from the same first part, but each later addition lands only in the builder
// it was made on.
TEST(UploadResponseTest, CopiedBuildersChangeIndependently) {
  auto original = UploadResponse::newBuilder().addParts(part("1"));
  auto copy = original;
  copy.addParts(part("2"));
  original.addParts(part("3"));
  EXPECT_EQ(original.build().getPartsList(), (std::vector<Part>{part("1"), part("3")}));
  EXPECT_EQ(copy.build().getPartsList(), (std::vector<Part>{part("1"), part("2")}));
}

// Parts compare by position, so a decoded list and a built list holding the same parts are equal.
// A different order or count is unequal, and order also changes the hash.
TEST(UploadResponseTest, EqualityComparesPartsByPositionWhateverListHoldsThem) {
  const UploadResponse decoded = decode("0A 01 61 12 03 0A 01 31 12 03 0A 01 32");
  const UploadResponse built = response("a", {part("1"), part("2")});
  EXPECT_EQ(decoded, built);
  EXPECT_EQ(decoded.hashCode(), built.hashCode());
  EXPECT_NE(built, response("a", {part("2"), part("1")}));
  EXPECT_NE(built, response("a", {part("1")}));
  EXPECT_NE(built.hashCode(), response("a", {part("2"), part("1")}).hashCode());
  // The shared empty list equals an emptied-by-nothing decoded one.
  EXPECT_EQ(decode("0A 01 61"), response("a", {}));
}

}  // namespace
}  // namespace com::corvanta::upload::api
