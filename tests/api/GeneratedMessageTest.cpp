// What the five message types share: the schema holder.
#include "upload/api/GeneratedMessage.h"

#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace com::corvanta::upload::api
