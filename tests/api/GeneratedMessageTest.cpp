// What the five message types share: the schema holder, the binding of each type to
// its message in the schema, and the hash scheme.
#include "upload/api/GeneratedMessage.h"

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "upload/api/FinishedRequest.h"
#include "upload/api/FinishedResponse.h"
#include "upload/api/Part.h"
#include "upload/api/UploadRequest.h"
#include "upload/api/UploadResponse.h"

namespace com::corvanta::upload::api {
namespace {

TEST(GeneratedMessageTest, SerialisedSchemaIsExactly519Bytes) {
  google::protobuf::FileDescriptorProto proto;
  UploadProto::getDescriptor()->CopyTo(&proto);
  EXPECT_EQ(proto.SerializeAsString().size(), 519u);
  EXPECT_EQ(proto.name(), "main.proto");
  EXPECT_EQ(proto.package(), "com.corvanta.upload");
  EXPECT_EQ(proto.syntax(), "proto3");
  EXPECT_EQ(proto.options().java_package(), "com.corvanta.upload.api");
  EXPECT_EQ(proto.options().java_outer_classname(), "UploadProto");
  EXPECT_TRUE(proto.options().java_multiple_files());
}

TEST(GeneratedMessageTest, MessageTypesSitAtTheirSchemaIndex) {
  const auto* file = UploadProto::getDescriptor();
  ASSERT_EQ(file->message_type_count(), 5);
  const char* names[] = {"UploadRequest", "UploadResponse", "Part", "FinishedRequest",
                         "FinishedResponse"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(file->message_type(i)->name(), names[i]) << i;
  ASSERT_EQ(file->service_count(), 1);
  EXPECT_EQ(file->service(0)->full_name(), "com.corvanta.upload.UploadService");
}

TEST(GeneratedMessageTest, EachTypeIsBoundToTheSchemaMessageOfItsName) {
  const struct {
    std::string name;
    const google::protobuf::Descriptor* descriptor;
  } cases[] = {
      {"UploadRequest", UploadRequest::getDescriptor()},
      {"UploadResponse", UploadResponse::getDescriptor()},
      {"Part", Part::getDescriptor()},
      {"FinishedRequest", FinishedRequest::getDescriptor()},
      {"FinishedResponse", FinishedResponse::getDescriptor()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.descriptor, UploadProto::getDescriptor()->FindMessageTypeByName(c.name));
  }
}

// The scheme worked by hand in 32-bit arithmetic that wraps: h starts at 41 * 19 plus
// the identity hash of the type's descriptor; each field, in number order, takes
// h = 53 * (37 * h + number) + the hash of its value (a text over its UTF-16 units, an
// int64 with its two halves folded, a list from 1 by 31 * s + each element's hash, and
// an empty list no step at all); last h = 29 * h + the hash of the unknown fields, 0 here.
TEST(GeneratedMessageTest, HashCodesFollowTheSchemeOfEveryType) {
  // The identity hash of a type's descriptor: its address through std::hash, folded.
  const auto typeStart = [](const std::string& type) {
    const std::uint64_t identity =
        std::hash<const void*>{}(UploadProto::getDescriptor()->FindMessageTypeByName(type));
    return 41u * 19u + static_cast<std::uint32_t>(identity ^ (identity >> 32));
  };
  const auto field = [](std::uint32_t h, std::uint32_t number, std::uint32_t value) {
    return 53u * (37u * h + number) + value;
  };
  const std::uint32_t request = typeStart("UploadRequest");
  const std::uint32_t response = typeStart("UploadResponse");
  const std::uint32_t part = typeStart("Part");

  const std::uint32_t abc = (97u * 31u + 98u) * 31u + 99u;
  const std::uint32_t slashXy = (47u * 31u + 120u) * 31u + 121u;
  const std::uint32_t grinning = 0xD83Du * 31u + 0xDE00u;  // U+1F600 as two UTF-16 units
  const std::uint32_t emptyPart = 29u * field(field(field(field(part, 1, 0), 2, 0), 3, 0), 4, 0);
  const std::uint32_t partP = 29u * field(field(field(field(part, 1, 112), 2, 0), 3, 0), 4, 0);

  const auto uploadRequest = [](const std::string& fileName, std::int64_t size) {
    return UploadRequest::newBuilder().setFileName(fileName).setSize(size).build();
  };
  const auto newPart = [](const std::string& id, const std::string& url, std::int64_t start,
                          std::int64_t length) {
    return Part::newBuilder().setId(id).setUrl(url).setStart(start).setLength(length).build();
  };
  const auto uploadResponse = [](const std::string& id, const std::vector<Part>& parts) {
    auto builder = UploadResponse::newBuilder().setId(id);
    for (const Part& p : parts) builder.addParts(p);
    return builder.build();
  };
  const struct {
    std::string message;
    std::int32_t hash;
    std::uint32_t expected;
  } cases[] = {
      {"UploadRequest()", UploadRequest().hashCode(), 29u * field(field(request, 1, 0), 2, 0)},
      {"UploadRequest abc 5", uploadRequest("abc", 5).hashCode(),
       29u * field(field(request, 1, abc), 2, 5)},
      {"UploadRequest U+00E9 -1", uploadRequest("\xC3\xA9", -1).hashCode(),
       29u * field(field(request, 1, 0xE9), 2, 0xFFFFFFFFu ^ 0xFFFFFFFFu)},
      {"UploadRequest U+1F600 2^32+5",
       uploadRequest("\xF0\x9F\x98\x80", (std::int64_t{1} << 32) + 5).hashCode(),
       29u * field(field(request, 1, grinning), 2, 1u ^ 5u)},
      {"Part a /xy 1024 65536", newPart("a", "/xy", 1024, 65536).hashCode(),
       29u * field(field(field(field(part, 1, 97), 2, slashXy), 3, 1024), 4, 65536)},
      {"Part()", Part().hashCode(), emptyPart},
      {"UploadResponse abc without parts", uploadResponse("abc", {}).hashCode(),
       29u * field(response, 1, abc)},
      {"UploadResponse abc with one part", uploadResponse("abc", {Part()}).hashCode(),
       29u * field(field(response, 1, abc), 2, 31u * 1u + emptyPart)},
      {"UploadResponse with two parts",
       uploadResponse("", {Part(), newPart("p", "", 0, 0)}).hashCode(),
       29u * field(field(response, 1, 0), 2, 31u * (31u * 1u + emptyPart) + partP)},
      {"FinishedRequest abc", FinishedRequest::newBuilder().setUploadId("abc").build().hashCode(),
       29u * field(typeStart("FinishedRequest"), 1, abc)},
      {"FinishedResponse()", FinishedResponse().hashCode(), 29u * typeStart("FinishedResponse")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(c.hash), c.expected) << c.message;
  }
}

}  // namespace
}  // namespace com::corvanta::upload::api
