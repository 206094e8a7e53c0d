// What the five message types share: the schema holder, the binding of each type to
// its message in the schema, and the hash scheme.
#include "upload/api/GeneratedMessage.h"

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include <cstdint>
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

UploadRequest uploadRequest(const std::string& fileName, std::int64_t size) {
  return UploadRequest::newBuilder().setFileName(fileName).setSize(size).build();
}

Part newPart(const std::string& id, const std::string& url, std::int64_t start,
             std::int64_t length) {
  return Part::newBuilder().setId(id).setUrl(url).setStart(start).setLength(length).build();
}

UploadResponse uploadResponse(const std::string& id, const std::vector<Part>& parts) {
  auto builder = UploadResponse::newBuilder().setId(id);
  for (const Part& p : parts) builder.addParts(p);
  return builder.build();
}

// A hash starts from the identity of the type's descriptor, which changes from run to
// run; the difference between two messages of one type with the same steps does not.
// A field's value enters multiplied by 29 * 1961^k, k being the number of field steps
// after it; an empty list of parts takes no step. The differences were worked out by
// hand, modulo 2^32.
TEST(GeneratedMessageTest, HashCodesDifferByTheWeightedFieldHashes) {
  const std::vector<Part> twoEmpty = {Part(), Part()};
  const struct {
    std::string message;
    std::int32_t hash;
    std::int32_t base;
    std::uint32_t difference;
  } cases[] = {
      // 29 * (1961 * 96354 + 5): "abc" hashes to 96354.
      {"UploadRequest abc 5", uploadRequest("abc", 5).hashCode(), UploadRequest().hashCode(),
       1184588475u},
      // 29 * 1961 * 233; -1 folds to 0.
      {"UploadRequest U+00E9 -1", uploadRequest("\xC3\xA9", -1).hashCode(),
       UploadRequest().hashCode(), 13250477u},
      // 29 * (1961 * (0xD83D * 31 + 0xDE00) + (1 ^ 5)).
      {"UploadRequest U+1F600 2^32+5",
       uploadRequest("\xF0\x9F\x98\x80", (std::int64_t{1} << 32) + 5).hashCode(),
       UploadRequest().hashCode(), 2038745539u},
      // 29 * (1961^3 * 97 + 1961^2 * 49008 + 1961 * 1024 + 65536): "/xy" hashes to 49008.
      {"Part a /xy 1024 65536", newPart("a", "/xy", 1024, 65536).hashCode(), Part().hashCode(),
       2416334469u},
      // 29 * 96354.
      {"FinishedRequest abc", FinishedRequest::newBuilder().setUploadId("abc").build().hashCode(),
       FinishedRequest().hashCode(), 2794266u},
      // 29 * 96354 again: no step follows the id when there are no parts.
      {"UploadResponse abc without parts", uploadResponse("abc", {}).hashCode(),
       uploadResponse("", {}).hashCode(), 2794266u},
      // 29 * 1961 * 96354: the list's step follows the id.
      {"UploadResponse abc with one part", uploadResponse("abc", {Part()}).hashCode(),
       uploadResponse("", {Part()}).hashCode(), 1184588330u},
      // Part p differs from Part() by d = 29 * 1961^3 * 112; the list adds it last, so the
      // response differs by 29 * d.
      {"UploadResponse with p second",
       uploadResponse("", {Part(), newPart("p", "", 0, 0)}).hashCode(),
       uploadResponse("", twoEmpty).hashCode(), 2166436976u},
      // First in the list, d is multiplied by 31 once more: 29 * 31 * d.
      {"UploadResponse with p first",
       uploadResponse("", {newPart("p", "", 0, 0), Part()}).hashCode(),
       uploadResponse("", twoEmpty).hashCode(), 2735036816u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<std::uint32_t>(c.hash) - static_cast<std::uint32_t>(c.base), c.difference)
        << c.message;
  }
}

}  // namespace
}  // namespace com::corvanta::upload::api
