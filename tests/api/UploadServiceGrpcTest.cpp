/*
 * Tests the UploadService gRPC client: the two unary method descriptors, the text and fields of
 * StatusRuntimeException, and a blocking stub that talks TLS to a TestGrpcServer. In the stub
 * fixture one server answers every call with whatever reply_ holds, so each test sets reply_,
 * makes a call and then reads the calls the server recorded. The failure tests check that a status
 * other than OK, an answer that cannot be decoded and a server that is not trusted each surface as
 * StatusRuntimeException with a given code. A decoding failure also keeps the partly decoded
 * message in a nested cause.
 */
#include "upload/api/UploadServiceGrpc.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestGrpcServer.h"
#include "tests/support/TestPki.h"
#include "upload/api/Coding.h"

namespace com::corvanta::upload::api {
namespace {

using test::TestGrpcServer;
using test::TestPki;

// Builds a byte string from literal values, so wire bytes above 0x7F can be written without
// narrowing each one to char.
std::string bytes(std::initializer_list<unsigned char> values) {
  return std::string(values.begin(), values.end());
}

// Checks each descriptor in two forms: fullMethodName has no leading slash, while the RpcMethod
// name that gRPC puts on the wire has one. Both must report NORMAL_RPC, that is, a unary call.
template <typename Descriptor>
void expectUnaryMethod(const Descriptor& method, const std::string& name) {
  SCOPED_TRACE(name);
  EXPECT_EQ(method.fullMethodName(), "com.corvanta.upload.UploadService/" + name);
  EXPECT_EQ(method.type(), grpc::internal::RpcMethod::NORMAL_RPC);
  EXPECT_EQ(method.rpcMethod().method_type(), grpc::internal::RpcMethod::NORMAL_RPC);
  EXPECT_STREQ(method.rpcMethod().name(), ("/com.corvanta.upload.UploadService/" + name).c_str());
}

TEST(UploadServiceGrpcTest, DescriptorsDescribeTheTwoUnaryMethods) {
  EXPECT_EQ(UploadServiceGrpc::SERVICE_NAME, "com.corvanta.upload.UploadService");
  expectUnaryMethod(UploadServiceGrpc::getUploadMethod(), "upload");
  expectUnaryMethod(UploadServiceGrpc::getFinishedMethod(), "finished");
}

// what() is the code's name, then ": " and the description, or the name alone when the description
// is empty.
TEST(UploadServiceGrpcTest, StatusFailureReadsCodeNameAndDescription) {
  EXPECT_STREQ(StatusRuntimeException(grpc::StatusCode::NOT_FOUND, "no such upload").what(),
               "NOT_FOUND: no such upload");
  EXPECT_STREQ(StatusRuntimeException(grpc::StatusCode::UNAUTHENTICATED, "").what(),
               "UNAUTHENTICATED");
  // A number that names no code, within what the enumeration can hold (-32 to 31 for
  // its values -1 to 16): one outside would be undefined behaviour to store.
  const StatusRuntimeException unknown(static_cast<grpc::StatusCode>(20), "odd");
  // A code with no name prints as UNKNOWN(n), while code() still returns the number itself rather
  // than UNKNOWN.
  EXPECT_STREQ(unknown.what(), "UNKNOWN(20): odd");
  EXPECT_EQ(unknown.code(), static_cast<grpc::StatusCode>(20));
  EXPECT_EQ(unknown.description(), "odd");
}

// A null channel is refused when the stub is created, before any call can be made.
TEST(UploadServiceGrpcTest, NewBlockingStubRefusesAMissingChannel) {
  EXPECT_THROW(UploadServiceGrpc::newBlockingStub(nullptr), std::invalid_argument);
}

// A stub talking TLS to a real server on loopback that answers with reply_.
class UploadServiceStubTest : public ::testing::Test {
 protected:
  // These are the paths the server records, so they carry the leading slash that fullMethodName
  // lacks.
  static constexpr const char* kUploadPath = "/com.corvanta.upload.UploadService/upload";
  static constexpr const char* kFinishedPath = "/com.corvanta.upload.UploadService/finished";

  // Requires exactly one call since the server started. An ASSERT failure returns from this helper
  // only, so the calling test still runs its own checks afterwards.
  void expectOneCall(const std::string& path, const std::string& request) {
    std::vector<TestGrpcServer::Call> calls = server_.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, path);
    EXPECT_EQ(calls[0].request, request);
  }

  // Members are built in declaration order: the PKI exists before the server that uses it, and the
  // server exists before stub_ opens a channel to it.
  TestPki pki_;
  // Written before each call; the call orders it before the server's read.
  TestGrpcServer::Reply reply_;
  // The handler ignores the call and returns a copy of reply_, so a test changes the answer by
  // assigning reply_.
  TestGrpcServer server_{pki_, [this](const TestGrpcServer::Call&) { return reply_; }};
  UploadServiceBlockingStub stub_ =
      UploadServiceGrpc::newBlockingStub(server_.newChannel(pki_.caCertificatePem()));
};

// Checks the id, then that the parts come out in the order they appear on the wire, with each
// field read back.
TEST_F(UploadServiceStubTest, UploadSendsTheEncodedRequestAndDecodesThePartsInOrder) {
  reply_.response = bytes({0x0A, 0x03, 'a',  'b',  'c',                                // id
                           0x12, 0x08, 0x0A, 0x01, 'p', 0x12, 0x01, 'u',  0x20, 0x05,  // part 1
                           0x12, 0x07, 0x12, 0x01, 'v', 0x18, 0x05, 0x20, 0x03});      // part 2

  UploadResponse response =
      stub_.upload(UploadRequest::newBuilder().setFileName("a.txt").setSize(1024).build());

  // Exactly one call reached the upload path, and its body is the builder's file name and size
  // serialised.
  expectOneCall(kUploadPath, bytes({0x0A, 0x05, 'a', '.', 't', 'x', 't', 0x10, 0x80, 0x08}));
  EXPECT_EQ(response.getId(), "abc");
  ASSERT_EQ(response.getPartsCount(), 2);
  const Part& first = response.getPartsList()[0];
  EXPECT_EQ(first.getId(), "p");
  EXPECT_EQ(first.getUrl(), "u");
  EXPECT_EQ(first.getStart(), 0);
  EXPECT_EQ(first.getLength(), 5);
  const Part& second = response.getPartsList()[1];
  EXPECT_EQ(second.getUrl(), "v");
  EXPECT_EQ(second.getStart(), 5);
  EXPECT_EQ(second.getLength(), 3);
}

// Each case builds its own server that answers OK with an empty body, so its call log starts empty
// and server_'s log is left alone. An empty answer decodes to the default instance and serialises
// to zero bytes.
TEST_F(UploadServiceStubTest, FinishedSendsTheUploadIdAndTakesAnEmptyAnswerAsTheDefault) {
  struct Case {
    std::string uploadId;
    std::string wire;
  };
  // An empty id goes out as an empty message.
  for (const Case& c : {Case{"abc", bytes({0x0A, 0x03, 'a', 'b', 'c'})}, Case{"", ""}}) {
    SCOPED_TRACE(c.uploadId);
    TestGrpcServer server(pki_,
                          [](const TestGrpcServer::Call&) { return TestGrpcServer::Reply{}; });
    UploadServiceBlockingStub stub =
        UploadServiceGrpc::newBlockingStub(server.newChannel(pki_.caCertificatePem()));

    FinishedResponse response =
        stub.finished(FinishedRequest::newBuilder().setUploadId(c.uploadId).build());

    ASSERT_EQ(server.calls().size(), 1u);
    EXPECT_EQ(server.calls()[0].method, kFinishedPath);
    EXPECT_EQ(server.calls()[0].request, c.wire);
    EXPECT_EQ(response, FinishedResponse::getDefaultInstance());
    EXPECT_EQ(response.getSerializedSize(), 0);
  }
}

// Every status is tried on both methods; the stub turns a status other than OK into
// StatusRuntimeException with that code and description, and what() follows the format checked
// above.
TEST_F(UploadServiceStubTest, AStatusOtherThanOkFailsTheCallWithThatStatus) {
  struct Case {
    grpc::StatusCode code;
    std::string description;
    std::string what;
  };
  const Case cases[] = {
      {grpc::StatusCode::NOT_FOUND, "no such upload", "NOT_FOUND: no such upload"},
      {grpc::StatusCode::PERMISSION_DENIED, "quota exceeded", "PERMISSION_DENIED: quota exceeded"},
      {grpc::StatusCode::INTERNAL, "", "INTERNAL"},
  };
  const std::function<void()> calls[] = {
      [this] { stub_.upload(UploadRequest::newBuilder().setFileName("f").build()); },
      [this] { stub_.finished(FinishedRequest::newBuilder().setUploadId("u").build()); },
  };
  for (const Case& c : cases) {
    for (const auto& call : calls) {
      SCOPED_TRACE(c.what);
      // The body is empty, since only the status decides the outcome.
      reply_ = {grpc::Status(c.code, c.description), ""};
      try {
        call();
        // Reached only when the call returned instead of throwing.
        ADD_FAILURE() << "the call returned";
      } catch (const StatusRuntimeException& e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.description(), c.description);
        EXPECT_EQ(std::string(e.what()), c.what);
      }
    }
  }
}

// The message decoded before the failure, found in the cause of a failed call.
template <typename T>
T unfinishedCause(const StatusRuntimeException& error) {
  // Rethrows the nested cause, if there is one. A cause of any other type than
  // InvalidProtocolBufferException escapes this helper and fails the test as an uncaught
  // exception. With no cause, control falls through to the failure below.
  try {
    std::rethrow_if_nested(error);
  } catch (const InvalidProtocolBufferException& cause) {
    if (const T* message = cause.unfinishedMessage<T>()) return *message;
    ADD_FAILURE() << "no unfinished message in: " << cause.what();
    return T();
  }
  ADD_FAILURE() << "no invalid-message cause";
  return T();
}

// Each malformed answer fails as INTERNAL with the same fixed text, whatever the defect. The
// decoding exception stays nested, and decodedId is what had been parsed before the defect; when
// the input ends inside the first field, nothing was parsed.
TEST_F(UploadServiceStubTest, AMalformedAnswerFailsAsInternalWithTheDecodingErrorAsCause) {
  struct Case {
    const char* name;
    std::string wire;
    std::string decodedId;
  };
  const Case cases[] = {
      {"id that is not UTF-8", bytes({0x0A, 0x01, 'a', 0x0A, 0x02, 0xC3, 0x28}), "a"},
      {"end-group tag after the id", bytes({0x0A, 0x01, 'b', 0x0C, 0x0A, 0x01, 'c'}), "b"},
      {"input ending inside the id", bytes({0x0A, 0x05, 'a'}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reply_.response = c.wire;
    try {
      stub_.upload(UploadRequest::newBuilder().setFileName("f").build());
      ADD_FAILURE() << "the call returned";
    } catch (const StatusRuntimeException& e) {
      EXPECT_EQ(e.code(), grpc::StatusCode::INTERNAL);
      EXPECT_EQ(std::string(e.what()), "INTERNAL: Invalid protobuf byte sequence");
      EXPECT_EQ(unfinishedCause<UploadResponse>(e).getId(), c.decodedId);
    }
  }

  // The empty acknowledgement is refused the same way when it stops at an end-group tag.
  reply_.response = bytes({0x0C});
  try {
    stub_.finished(FinishedRequest::newBuilder().setUploadId("u").build());
    ADD_FAILURE() << "the call returned";
  } catch (const StatusRuntimeException& e) {
    EXPECT_EQ(e.code(), grpc::StatusCode::INTERNAL);
    // The message is still empty when decoding stops, so the partial result equals the default
    // instance.
    EXPECT_EQ(unfinishedCause<FinishedResponse>(e), FinishedResponse::getDefaultInstance());
  }
}

// The channel trusts only another authority, so the TLS handshake fails before any request is
// sent. The stub reports UNAVAILABLE, and the server records no call.
TEST_F(UploadServiceStubTest, AServerThatIsNotTrustedMakesTheCallUnavailable) {
  TestPki stranger;
  UploadServiceBlockingStub stub =
      UploadServiceGrpc::newBlockingStub(server_.newChannel(stranger.caCertificatePem()));
  try {
    stub.upload(UploadRequest::newBuilder().setFileName("f").build());
    ADD_FAILURE() << "the call returned";
  } catch (const StatusRuntimeException& e) {
    EXPECT_EQ(e.code(), grpc::StatusCode::UNAVAILABLE);
    // rfind with a start position of 0 only matches at the start, so this checks a prefix; the
    // rest of the text comes from the transport.
    EXPECT_EQ(std::string(e.what()).rfind("UNAVAILABLE: ", 0), 0u) << e.what();
  }
  EXPECT_TRUE(server_.calls().empty());
}

}  // namespace
}  // namespace com::corvanta::upload::api
