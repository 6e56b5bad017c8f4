// The output file under failure: each system call of outputCalls made to
// fail in turn, and the serialiser throwing, while a document is written.
// Whatever fails, the reason is the system's, no temporary file is left and
// an earlier output is byte for byte as it was; running out of memory goes
// on to the caller.
#include "document/output_file.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/net_document.h"
#include "document/xml_engine.h"
#include "support/document_fixture.h"
#include "support/program_runner.h"

namespace {

const std::string kEarlier = "an earlier output\n";

// The replaced call fails on its failingCall-th use with failingError,
// and behaves as the real one otherwise.
int failingCall = 1;
int failingError = 0;
int calls = 0;

bool FailsNow() {
  if (++calls != failingCall) return false;
  errno = failingError;
  return true;
}

int MakeTemporary(char* pattern) { return FailsNow() ? -1 : mkstemp(pattern); }
FILE* OpenStream(int descriptor, const char* mode) {
  return FailsNow() ? nullptr : fdopen(descriptor, mode);
}
size_t Write(const void* bytes, size_t size, size_t count, FILE* stream) {
  return FailsNow() ? 0 : fwrite(bytes, size, count, stream);
}
int Flush(FILE* stream) { return FailsNow() ? EOF : fflush(stream); }
int SetMode(int descriptor, mode_t mode) { return FailsNow() ? -1 : fchmod(descriptor, mode); }
// A failed close has still released the stream.
int Close(FILE* stream) {
  const int closed = fclose(stream);
  return FailsNow() ? EOF : closed;
}
int Rename(const char* from, const char* to) { return FailsNow() ? -1 : rename(from, to); }

size_t ThrowOutOfMemory(const void*, size_t, size_t, FILE*) {
  throw xercesc::OutOfMemoryException();
}
size_t ThrowOther(const void*, size_t, size_t, FILE*) {
  throw std::runtime_error("not the engine's");
}

class OutputFileTest : public DocumentFixture {
 protected:
  void SetUp() override {
    DocumentFixture::SetUp();
    saved_ = outputCalls;
    calls = 0;
    WriteFileBytes(Output(), kEarlier);
    ASSERT_TRUE(CreateWriter());
  }
  void TearDown() override {
    outputCalls = saved_;
    DocumentFixture::TearDown();
  }

  std::string Output() const { return directory_ / "net.tvnek"; }

  // The directory holds the earlier output alone, unchanged.
  void ExpectEarlierOutputAlone() {
    EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
    EXPECT_EQ(ReadFileBytes(Output()), kEarlier);
  }

  TemporaryDirectory directory_;
  OutputCalls saved_;
};

TEST_F(OutputFileTest, EveryFailingCallGivesItsReasonAndLeavesNothing) {
  struct FailureCase {
    const char* what;
    void (*install)();
    int call;
    int error;
  };
  static const FailureCase kCases[] = {
      {"temporary file", [] { outputCalls.makeTemporary = MakeTemporary; }, 1, EACCES},
      {"stream", [] { outputCalls.openStream = OpenStream; }, 1, EMFILE},
      {"first write", [] { outputCalls.write = Write; }, 1, ENOSPC},
      // The engine flushes its sink at the end of the document, the writer
      // once more after it, and the output before it is closed.
      {"flush of the engine's text", [] { outputCalls.flush = Flush; }, 1, EFBIG},
      {"flush before closing", [] { outputCalls.flush = Flush; }, 3, EIO},
      {"mode", [] { outputCalls.setMode = SetMode; }, 1, EPERM},
      {"close", [] { outputCalls.close = Close; }, 1, EDQUOT},
      {"rename", [] { outputCalls.rename = Rename; }, 1, EXDEV},
  };
  for (const FailureCase& row : kCases) {
    SCOPED_TRACE(row.what);
    outputCalls = saved_;
    row.install();
    calls = 0;
    failingCall = row.call;
    failingError = row.error;
    std::string failure;
    EXPECT_FALSE(WriteDocument(Output(), failure));
    EXPECT_EQ(failure, std::strerror(row.error));
    EXPECT_GE(calls, row.call) << "the failing call was not reached";
    ExpectEarlierOutputAlone();
  }
}

TEST_F(OutputFileTest, WrittenWhenNoCallFails) {
  std::string failure;
  ASSERT_TRUE(WriteDocument(Output(), failure)) << failure;
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
  EXPECT_EQ(ReadFileBytes(Output()).rfind("<?xml", 0), 0u);
}

TEST_F(OutputFileTest, PathTooLongForTheTemporaryFileIsSaidSo) {
  std::string failure;
  EXPECT_FALSE(WriteDocument(directory_ / (std::string(5000, 'd') + "/net.tvnek"), failure));
  EXPECT_EQ(failure, std::strerror(ENAMETOOLONG));
  ExpectEarlierOutputAlone();
}

TEST_F(OutputFileTest, SerialiserFailureOtherThanMemoryIsAWriteFailure) {
  outputCalls.write = ThrowOther;
  std::string failure;
  EXPECT_FALSE(WriteDocument(Output(), failure));
  EXPECT_EQ(failure, "the XML engine could not serialise the document");
  ExpectEarlierOutputAlone();
}

TEST_F(OutputFileTest, MemoryRunningOutInTheSerialiserGoesOnToTheCaller) {
  outputCalls.write = ThrowOutOfMemory;
  std::string failure;
  EXPECT_THROW(WriteDocument(Output(), failure), xercesc::OutOfMemoryException);
  ExpectEarlierOutputAlone();
}

TEST_F(OutputFileTest, PendingTemporaryFileIsRemovedOnRequestOnlyWhileWritten) {
  PendingOutput output;
  ASSERT_TRUE(BeginOutput(Output(), output));
  EXPECT_EQ(ListDirectory(directory_.path()).size(), 2u);
  RemovePendingTemporaryFile();
  ExpectEarlierOutputAlone();
  AbandonOutput(output);

  ASSERT_TRUE(BeginOutput(Output(), output));
  WriteOutput(output, "new\n", 4);
  ASSERT_TRUE(CommitOutput(output));
  RemovePendingTemporaryFile();
  EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
  EXPECT_EQ(ReadFileBytes(Output()), "new\n");
}

}  // namespace
