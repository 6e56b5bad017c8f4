// The output file under failure: each system call of outputCalls made to
// fail in turn, and the serialiser throwing, while a document is written
// into a file without a name and into a named one. Whatever fails, the
// reason is the system's, no temporary file is left and an earlier output
// is byte for byte as it was; running out of memory goes on to the caller.
// Where no file without a name can be made or named, a named one is
// written instead. An output goes into the directory its place holds
// open; a document's bytes are counted as they are written.
// A companion file is put in place just before the document, and whichever
// of the two cannot be written, neither replaces its earlier file. A device
// node, FIFO or socket that comes while the output is written is not
// renamed over; an output into a descriptor goes on from its offset.
#include "document/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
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
const std::string kEarlierCompanion = "an earlier companion\n";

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

int OpenAt(int directory, const char* path, int flags, mode_t mode) {
  return FailsNow() ? -1 : openat(directory, path, flags, mode);
}
FILE* OpenStream(int descriptor, const char* mode) {
  return FailsNow() ? nullptr : fdopen(descriptor, mode);
}
size_t Write(const void* bytes, size_t size, size_t count, FILE* stream) {
  return FailsNow() ? 0 : fwrite(bytes, size, count, stream);
}
int Flush(FILE* stream) { return FailsNow() ? EOF : fflush(stream); }
int SetOwner(int descriptor, uid_t owner, gid_t group) {
  return FailsNow() ? -1 : fchown(descriptor, owner, group);
}
int SetMode(int descriptor, mode_t mode) { return FailsNow() ? -1 : fchmod(descriptor, mode); }
// A failed close has still released the stream.
int Close(FILE* stream) {
  const int closed = fclose(stream);
  return FailsNow() ? EOF : closed;
}
int Rename(int fromDirectory, const char* from, int toDirectory, const char* to) {
  return FailsNow() ? -1 : renameat(fromDirectory, from, toDirectory, to);
}
// The outputs renamed into place, in order.
std::vector<std::string> renamedTo;
int RecordedRename(int fromDirectory, const char* from, int toDirectory, const char* to) {
  renamedTo.push_back(to);
  return renameat(fromDirectory, from, toDirectory, to);
}

// A system that makes no file without a name, saying so by this error.
int unnamedFileError = 0;
int NoUnnamedFile(int, const char*, int, mode_t) {
  errno = unnamedFileError;
  return -1;
}

// Named temporary files made, counted apart from calls; the first
// takenNames names drawn are taken.
int namedFilesMade = 0;
int takenNames = 0;
int CountedMakeTemporary(int directory, const char* path, int flags, mode_t mode) {
  if (namedFilesMade++ < takenNames) {
    errno = EEXIST;
    return -1;
  }
  return openat(directory, path, flags, mode);
}

// The link of a complete file fails linkFailures times with linkError,
// then links; the names it was given, in order.
int linkFailures = 0;
int linkError = 0;
std::vector<std::string> linkNames;
int Link(int fromDirectory, const char* from, int toDirectory, const char* to, int flags) {
  linkNames.push_back(to);
  if (static_cast<int>(linkNames.size()) > linkFailures)
    return linkat(fromDirectory, from, toDirectory, to, flags);
  errno = linkError;
  return -1;
}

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
    outputBlockHook = nullptr;
    namedTemporaryFileHook = nullptr;
    DocumentFixture::TearDown();
  }

  std::string Output() const { return directory_ / "net.tvnek"; }
  std::string Companion() const { return directory_ / "net.svg"; }

  // Writes the document at Output() with companion beside it.
  bool WriteWithCompanion(CompanionFile& companion, std::string& failure) const {
    uint64_t bytes = 0;
    return WriteDocument(PlaceOfPath(Output()), bytes, failure, &companion);
  }

  // A companion that writes text and notes the names in the directory
  // while it writes.
  CompanionFile CompanionWriting(const std::string& text) {
    return {PlaceOfPath(Companion()), [this, text](PendingOutput& output) {
              namesWhileCompanionWritten_ = ListDirectory(directory_.path());
              WriteOutput(output, text.data(), text.size());
            }};
  }

  // The directory holds the earlier output and companion, unchanged.
  void ExpectEarlierFilesAlone() {
    EXPECT_EQ(ListDirectory(directory_.path()),
              (std::vector<std::string>{"net.svg", "net.tvnek"}));
    EXPECT_EQ(ReadFileBytes(Output()), kEarlier);
    EXPECT_EQ(ReadFileBytes(Companion()), kEarlierCompanion);
  }

  // From here on the system makes no file without a name.
  static void ForceNamedFile(int error) {
    unnamedFileError = error;
    outputCalls.openUnnamed = NoUnnamedFile;
  }

  // The directory holds the earlier output alone, unchanged.
  void ExpectEarlierOutputAlone() {
    EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
    EXPECT_EQ(ReadFileBytes(Output()), kEarlier);
  }

  TemporaryDirectory directory_;
  OutputCalls saved_;
  std::vector<std::string> namesWhileCompanionWritten_;
};

// The files in the directory while the document is written, as the first
// block reaches the file.
std::vector<std::string>* namesWhileWritten = nullptr;
std::string directoryWritten;
void RecordNamesWhileWritten() {
  if (namesWhileWritten->empty()) *namesWhileWritten = ListDirectory(directoryWritten);
}

TEST_F(OutputFileTest, EveryFailingCallGivesItsReasonAndLeavesNothing) {
  enum Files { kUnnamed = 1, kNamed = 2, kBoth = 3 };
  struct FailureCase {
    const char* what;
    int files;
    void (*install)();
    int call;
    int error;
  };
  static const FailureCase kCases[] = {
      {"file without a name", kUnnamed, [] { outputCalls.openUnnamed = OpenAt; }, 1, EACCES},
      {"temporary file", kNamed, [] { outputCalls.makeTemporary = OpenAt; }, 1, EACCES},
      {"stream", kBoth, [] { outputCalls.openStream = OpenStream; }, 1, EMFILE},
      {"first write", kBoth, [] { outputCalls.write = Write; }, 1, ENOSPC},
      // The engine flushes its sink at the end of the document, the writer
      // once more after it, and the output before it is closed.
      {"flush of the engine's text", kBoth, [] { outputCalls.flush = Flush; }, 1, EFBIG},
      {"flush before closing", kBoth, [] { outputCalls.flush = Flush; }, 3, EIO},
      {"owner", kBoth, [] { outputCalls.setOwner = SetOwner; }, 1, EIO},
      {"mode", kBoth, [] { outputCalls.setMode = SetMode; }, 1, EPERM},
      {"close", kBoth, [] { outputCalls.close = Close; }, 1, EDQUOT},
      {"rename", kBoth, [] { outputCalls.rename = Rename; }, 1, EXDEV},
  };
  for (const FailureCase& row : kCases) {
    for (const int files : {kUnnamed, kNamed}) {
      if ((row.files & files) == 0) continue;
      SCOPED_TRACE(std::string(row.what) + (files == kNamed ? ", named file" : ""));
      outputCalls = saved_;
      if (files == kNamed) ForceNamedFile(EOPNOTSUPP);
      row.install();
      calls = 0;
      failingCall = row.call;
      failingError = row.error;
      uint64_t bytes = 0;
      std::string failure;
      EXPECT_FALSE(WriteDocument(PlaceOfPath(Output()), bytes, failure));
      EXPECT_EQ(failure, std::strerror(row.error));
      EXPECT_GE(calls, row.call) << "the failing call was not reached";
      ExpectEarlierOutputAlone();
    }
  }
}

TEST_F(OutputFileTest, WrittenWhenNoCallFails) {
  std::vector<std::string> names;
  namesWhileWritten = &names;
  directoryWritten = directory_.path();
  outputBlockHook = RecordNamesWhileWritten;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named file" : "file without a name");
    if (named) ForceNamedFile(EOPNOTSUPP);
    names.clear();
    uint64_t bytes = 0;
    std::string failure;
    ASSERT_TRUE(WriteDocument(PlaceOfPath(Output()), bytes, failure)) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
    EXPECT_EQ(ReadFileBytes(Output()).rfind("<?xml", 0), 0u);
    EXPECT_EQ(bytes, ReadFileBytes(Output()).size());
    if (named) {
      ASSERT_EQ(names.size(), 2u);
      EXPECT_EQ(names[0].rfind(".nek2travix-", 0), 0u) << names[0];
    } else {
      EXPECT_EQ(names, std::vector<std::string>{"net.tvnek"});
    }
  }
}

// A process that may not give the file the earlier output's owner, not
// running as root, replaces it all the same.
TEST_F(OutputFileTest, OwnerThatMayNotBeSetIsLeftAsItIs) {
  outputCalls.setOwner = SetOwner;
  failingCall = 1;
  failingError = EPERM;
  uint64_t bytes = 0;
  std::string failure;
  ASSERT_TRUE(WriteDocument(PlaceOfPath(Output()), bytes, failure)) << failure;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
  EXPECT_EQ(ReadFileBytes(Output()).rfind("<?xml", 0), 0u);
}

TEST_F(OutputFileTest, NamedFileWhereTheSystemMakesNoFileWithoutAName) {
  static const int kErrors[] = {EOPNOTSUPP, EISDIR, EINVAL, ENOENT};
  for (const int error : kErrors) {
    SCOPED_TRACE(std::strerror(error));
    ForceNamedFile(error);
    WriteFileBytes(Output(), kEarlier);
    for (const bool completed : {false, true}) {
      PendingOutput output;
      ASSERT_TRUE(BeginOutput(PlaceOfPath(Output()), output));
      WriteOutput(output, "new\n", 4);
      EXPECT_TRUE(HoldsTemporaryFile(directory_.path()));
      EXPECT_EQ(ListDirectory(directory_.path()).size(), 2u);
      if (!completed) {
        AbandonOutput(output);
        ExpectEarlierOutputAlone();
        continue;
      }
      ASSERT_TRUE(CommitOutput(output));
      EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
      EXPECT_EQ(ReadFileBytes(Output()), "new\n");
    }
  }
}

TEST_F(OutputFileTest, CompleteFileThatCannotBeNamedIsWrittenAgainIntoANamedFile) {
  static const struct {
    const char* what;
    int error;
    int failures;
    size_t links;
    bool named;
  } kCases[] = {
      {"no /proc", ENOENT, 1, 1, true},
      {"links refused", EPERM, 1, 1, true},
      {"the name drawn taken", EEXIST, 1, 2, false},
      {"every name drawn taken", EEXIST, 1000, 100, true},
  };
  const std::string prefix = directory_ / ".nek2travix-";
  outputCalls.link = Link;
  outputCalls.makeTemporary = CountedMakeTemporary;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    WriteFileBytes(Output(), kEarlier);
    linkNames.clear();
    linkError = row.error;
    linkFailures = row.failures;
    namedFilesMade = 0;
    uint64_t bytes = 0;
    std::string failure;
    ASSERT_TRUE(WriteDocument(PlaceOfPath(Output()), bytes, failure)) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
    EXPECT_EQ(ReadFileBytes(Output()).rfind("<?xml", 0), 0u);
    EXPECT_EQ(namedFilesMade, row.named ? 1 : 0);
    EXPECT_EQ(linkNames.size(), row.links);
    std::vector<std::string> distinct = linkNames;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), linkNames.size()) << "a name was drawn twice";
    for (const std::string& name : linkNames) {
      EXPECT_EQ(name.rfind(prefix, 0), 0u) << name;
      EXPECT_EQ(name.size(), prefix.size() + 6) << name;
    }
  }
}

std::vector<std::string> toldTemporaryFiles;
void RecordToldTemporaryFile(const std::string& path) { toldTemporaryFiles.push_back(path); }

// The output goes into the directory that the place holds open, even once
// another directory has taken its path; others are told its temporary
// file by the path the place names.
TEST_F(OutputFileTest, OutputGoesIntoTheDirectoryHeldOpen) {
  namedTemporaryFileHook = RecordToldTemporaryFile;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named file" : "file without a name");
    TemporaryDirectory work;
    ASSERT_EQ(mkdir((work / "held").c_str(), 0755), 0);
    const int held = open((work / "held").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(rename((work / "held").c_str(), (work / "moved").c_str()), 0);
    ASSERT_EQ(mkdir((work / "held").c_str(), 0755), 0);
    if (named) ForceNamedFile(EOPNOTSUPP);
    toldTemporaryFiles.clear();
    uint64_t bytes = 0;
    std::string failure;
    const bool written =
        WriteDocument({held, "net.tvnek", work / "held/net.tvnek"}, bytes, failure);
    close(held);
    ASSERT_TRUE(written) << failure;
    EXPECT_EQ(ListDirectory(work / "held"), std::vector<std::string>{});
    EXPECT_EQ(ListDirectory(work / "moved"), std::vector<std::string>{"net.tvnek"});
    EXPECT_EQ(bytes, ReadFileBytes(work / "moved/net.tvnek").size());
    ASSERT_EQ(toldTemporaryFiles.size(), named ? 1u : 0u);
    if (named) {
      EXPECT_EQ(toldTemporaryFiles[0].rfind(work / "held/.nek2travix-", 0), 0u)
          << toldTemporaryFiles[0];
    }
  }
}

TEST_F(OutputFileTest, TakenTemporaryNameIsDrawnAgain) {
  static const struct {
    int taken;
    bool written;
  } kCases[] = {{0, true}, {3, true}, {99, true}, {100, false}};
  ForceNamedFile(EOPNOTSUPP);
  outputCalls.makeTemporary = CountedMakeTemporary;
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.taken);
    namedFilesMade = 0;
    takenNames = row.taken;
    uint64_t bytes = 0;
    std::string failure;
    EXPECT_EQ(WriteDocument(PlaceOfPath(Output()), bytes, failure), row.written);
    EXPECT_EQ(failure, row.written ? "" : std::strerror(EEXIST));
    EXPECT_EQ(namedFilesMade, std::min(row.taken + 1, 100));
    EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
    WriteFileBytes(Output(), kEarlier);
  }
  takenNames = 0;
}

// The count of a document's bytes is the size of the file it is written
// to, and counting it writes nothing.
TEST_F(OutputFileTest, CountedBytesAreTheBytesWritten) {
  uint64_t counted = 0;
  std::string failure;
  ASSERT_TRUE(CountDocumentBytes(counted, failure)) << failure;
  ExpectEarlierOutputAlone();
  uint64_t written = 0;
  ASSERT_TRUE(WriteDocument(PlaceOfPath(Output()), written, failure)) << failure;
  EXPECT_EQ(counted, written);
  EXPECT_EQ(counted, ReadFileBytes(Output()).size());
}

TEST_F(OutputFileTest, PathTooLongForTheTemporaryFileIsSaidSo) {
  uint64_t bytes = 0;
  std::string failure;
  EXPECT_FALSE(WriteDocument(PlaceOfPath(directory_ / (std::string(5000, 'd') + "/net.tvnek")),
                             bytes, failure));
  EXPECT_EQ(failure, std::strerror(ENAMETOOLONG));
  ExpectEarlierOutputAlone();
}

TEST_F(OutputFileTest, SerialiserFailureOtherThanMemoryIsAWriteFailure) {
  outputCalls.write = ThrowOther;
  uint64_t bytes = 0;
  std::string failure;
  EXPECT_FALSE(WriteDocument(PlaceOfPath(Output()), bytes, failure));
  EXPECT_EQ(failure, "the XML engine could not serialise the document");
  ExpectEarlierOutputAlone();
}

TEST_F(OutputFileTest, MemoryRunningOutInTheSerialiserGoesOnToTheCaller) {
  outputCalls.write = ThrowOutOfMemory;
  uint64_t bytes = 0;
  std::string failure;
  EXPECT_THROW(WriteDocument(PlaceOfPath(Output()), bytes, failure),
               xercesc::OutOfMemoryException);
  ExpectEarlierOutputAlone();
}

TEST_F(OutputFileTest, CompanionIsWrittenAfterTheDocumentAndPutInPlaceJustBeforeIt) {
  outputCalls.rename = RecordedRename;
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named files" : "files without a name");
    if (named) ForceNamedFile(EOPNOTSUPP);
    WriteFileBytes(Companion(), kEarlierCompanion);
    renamedTo.clear();
    CompanionFile companion = CompanionWriting("picture\n");
    std::string failure;
    ASSERT_TRUE(WriteWithCompanion(companion, failure)) << failure;
    EXPECT_FALSE(companion.failed);
    EXPECT_EQ(renamedTo, (std::vector<std::string>{Companion(), Output()}));
    EXPECT_EQ(ReadFileBytes(Companion()), "picture\n");
    EXPECT_EQ(ReadFileBytes(Output()).rfind("<?xml", 0), 0u);
    EXPECT_EQ(ListDirectory(directory_.path()),
              (std::vector<std::string>{"net.svg", "net.tvnek"}));
    // While the companion is written, the document waits in its own
    // temporary file, without a name or under a temporary name of its own.
    EXPECT_EQ(namesWhileCompanionWritten_.size(), named ? 4u : 2u);
  }
}

TEST_F(OutputFileTest, CompanionThatCannotBeWrittenLeavesBothEarlierFiles) {
  enum Files { kUnnamed = 1, kNamed = 2, kBoth = 3 };
  // call is the use of the replaced call that fails: the document's come
  // first, and the companion is renamed before the document.
  struct FailureCase {
    const char* what;
    int files;
    void (*install)();
    int call;
    int error;
  };
  static const FailureCase kCases[] = {
      {"file without a name", kUnnamed, [] { outputCalls.openUnnamed = OpenAt; }, 2,
       EMFILE},
      {"temporary file", kNamed, [] { outputCalls.makeTemporary = OpenAt; }, 2, ENOSPC},
      {"stream", kBoth, [] { outputCalls.openStream = OpenStream; }, 2, ENOMEM},
      {"write", kBoth, [] { outputCalls.write = Write; }, 2, ENOSPC},
      {"flush before closing", kBoth, [] { outputCalls.flush = Flush; }, 4, EIO},
      {"owner", kBoth, [] { outputCalls.setOwner = SetOwner; }, 2, EIO},
      {"mode", kBoth, [] { outputCalls.setMode = SetMode; }, 2, EPERM},
      {"close", kBoth, [] { outputCalls.close = Close; }, 2, EDQUOT},
      {"rename", kBoth, [] { outputCalls.rename = Rename; }, 1, EISDIR},
  };
  for (const FailureCase& row : kCases) {
    for (const int files : {kUnnamed, kNamed}) {
      if ((row.files & files) == 0) continue;
      SCOPED_TRACE(std::string(row.what) + (files == kNamed ? ", named files" : ""));
      outputCalls = saved_;
      if (files == kNamed) ForceNamedFile(EOPNOTSUPP);
      WriteFileBytes(Companion(), kEarlierCompanion);
      row.install();
      calls = 0;
      failingCall = row.call;
      failingError = row.error;
      CompanionFile companion = CompanionWriting("picture\n");
      std::string failure;
      EXPECT_FALSE(WriteWithCompanion(companion, failure));
      EXPECT_TRUE(companion.failed);
      EXPECT_EQ(failure, std::strerror(row.error));
      EXPECT_GE(calls, row.call) << "the failing call was not reached";
      ExpectEarlierFilesAlone();
    }
  }
}

// The document's rename, the one step after the companion's, fails: the
// companion's new file goes again, and the earlier one with it.
TEST_F(OutputFileTest, DocumentNotRenamedAfterItsCompanionTakesTheCompanionAway) {
  outputCalls.rename = Rename;
  failingCall = 2;
  failingError = EIO;
  WriteFileBytes(Companion(), kEarlierCompanion);
  CompanionFile companion = CompanionWriting("picture\n");
  std::string failure;
  EXPECT_FALSE(WriteWithCompanion(companion, failure));
  EXPECT_FALSE(companion.failed);
  EXPECT_EQ(failure, std::strerror(EIO));
  ExpectEarlierOutputAlone();
}

TEST_F(OutputFileTest, DocumentThatCannotBeWrittenWritesNoCompanion) {
  outputCalls.write = Write;
  failingCall = 1;
  failingError = ENOSPC;
  WriteFileBytes(Companion(), kEarlierCompanion);
  bool written = false;
  CompanionFile companion = {PlaceOfPath(Companion()), [&written](PendingOutput&) { written = true; }};
  std::string failure;
  EXPECT_FALSE(WriteWithCompanion(companion, failure));
  EXPECT_FALSE(written);
  EXPECT_FALSE(companion.failed);
  EXPECT_EQ(failure, std::strerror(ENOSPC));
  ExpectEarlierFilesAlone();
}

// Either file without a name that cannot be named has both written again
// into named files.
TEST_F(OutputFileTest, CompanionThatCannotBeNamedHasBothWrittenIntoNamedFiles) {
  outputCalls.link = Link;
  outputCalls.makeTemporary = CountedMakeTemporary;
  linkError = EPERM;
  for (const int failures : {1, 2}) {
    SCOPED_TRACE(failures == 1 ? "the document's link" : "the companion's link");
    linkNames.clear();
    linkFailures = failures;
    namedFilesMade = 0;
    int companionWrites = 0;
    CompanionFile companion = {PlaceOfPath(Companion()), [&companionWrites](PendingOutput& output) {
                                 ++companionWrites;
                                 WriteOutput(output, "picture\n", 8);
                               }};
    std::string failure;
    ASSERT_TRUE(WriteWithCompanion(companion, failure)) << failure;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(companionWrites, 2);
    EXPECT_EQ(namedFilesMade, 2);
    EXPECT_EQ(ReadFileBytes(Companion()), "picture\n");
    EXPECT_EQ(ListDirectory(directory_.path()),
              (std::vector<std::string>{"net.svg", "net.tvnek"}));
  }
}

// Counts the elements the serializer shows it, and lets each be written.
class ElementCount : public xercesc::DOMLSSerializerFilter {
 public:
  FilterAction acceptNode(const xercesc::DOMNode*) const override {
    ++shown;
    return FILTER_ACCEPT;
  }
  ShowType getWhatToShow() const override { return SHOW_ELEMENT; }

  mutable size_t shown = 0;
};

// The companion's reader is shown every element of the document before
// the companion is written, by each writing of the document, into files
// without a name and again into named ones; the document is as without
// it, and a document written later is not shown to it.
TEST_F(OutputFileTest, CompanionReaderIsShownTheDocumentAsEachWritingSerialisesIt) {
  uint64_t bytes = 0;
  std::string failure;
  ASSERT_TRUE(WriteDocument(PlaceOfPath(Output()), bytes, failure)) << failure;
  const std::string document = ReadFileBytes(Output());
  const size_t elements = netDocument->getElementsByTagName(u"*")->getLength();
  outputCalls.link = Link;
  linkError = EPERM;
  linkFailures = 1;
  linkNames.clear();
  ElementCount reader;
  std::vector<size_t> shownBeforeWriting;
  CompanionFile companion = {PlaceOfPath(Companion()),
                             [&](PendingOutput& output) {
                               shownBeforeWriting.push_back(reader.shown);
                               WriteOutput(output, "picture\n", 8);
                             },
                             &reader};
  ASSERT_TRUE(WriteWithCompanion(companion, failure)) << failure;
  EXPECT_EQ(shownBeforeWriting, (std::vector<size_t>{elements, 2 * elements}));
  EXPECT_EQ(ReadFileBytes(Output()), document);
  ASSERT_TRUE(WriteDocument(PlaceOfPath(Output()), bytes, failure)) << failure;
  EXPECT_EQ(reader.shown, 2 * elements);
}

TEST_F(OutputFileTest, MemoryRunningOutInTheCompanionLeavesBothEarlierFiles) {
  WriteFileBytes(Companion(), kEarlierCompanion);
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named files" : "files without a name");
    if (named) ForceNamedFile(EOPNOTSUPP);
    CompanionFile companion = {PlaceOfPath(Companion()),
                               [](PendingOutput&) { throw std::bad_alloc(); }};
    std::string failure;
    EXPECT_THROW(WriteWithCompanion(companion, failure), std::bad_alloc);
    ExpectEarlierFilesAlone();
  }
}

TEST_F(OutputFileTest, BothPendingTemporaryFilesAreRemovedOnRequest) {
  ForceNamedFile(EOPNOTSUPP);
  PendingOutput document;
  PendingOutput companion;
  ASSERT_TRUE(BeginOutput(PlaceOfPath(Output()), document));
  ASSERT_TRUE(BeginOutput(PlaceOfPath(Companion()), companion));
  EXPECT_EQ(ListDirectory(directory_.path()).size(), 3u);
  RemovePendingTemporaryFile();
  ExpectEarlierOutputAlone();
  AbandonOutput(companion);
  AbandonOutput(document);
}

TEST_F(OutputFileTest, PendingTemporaryFileIsRemovedOnRequestOnlyWhileWritten) {
  ForceNamedFile(EOPNOTSUPP);
  PendingOutput output;
  ASSERT_TRUE(BeginOutput(PlaceOfPath(Output()), output));
  EXPECT_EQ(ListDirectory(directory_.path()).size(), 2u);
  RemovePendingTemporaryFile();
  ExpectEarlierOutputAlone();
  AbandonOutput(output);

  ASSERT_TRUE(BeginOutput(PlaceOfPath(Output()), output));
  WriteOutput(output, "new\n", 4);
  ASSERT_TRUE(CommitOutput(output));
  RemovePendingTemporaryFile();
  EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
  EXPECT_EQ(ReadFileBytes(Output()), "new\n");
}

}  // namespace

namespace {

// One that comes into the output's place while the output is written
// fails the output at its rename, and stays as it is.
TEST_F(OutputFileTest, FifoThatComesWhileTheOutputIsWrittenIsNotRenamedOver) {
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named file" : "file without a name");
    outputCalls = saved_;
    if (named) ForceNamedFile(EOPNOTSUPP);
    directoryWritten = Output();
    outputBlockHook = [] {
      if (unlink(directoryWritten.c_str()) == 0) mkfifo(directoryWritten.c_str(), 0644);
    };
    uint64_t bytes = 0;
    std::string failure;
    EXPECT_FALSE(WriteDocument(PlaceOfPath(Output()), bytes, failure));
    outputBlockHook = nullptr;
    EXPECT_EQ(failure, std::strerror(EEXIST));
    struct stat status;
    ASSERT_EQ(lstat(Output().c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(ListDirectory(directory_.path()), std::vector<std::string>{"net.tvnek"});
    unlink(Output().c_str());
    WriteFileBytes(Output(), kEarlier);
  }
}

// An output into a descriptor goes on from its offset and closes it; each
// failing call gives its reason.
TEST_F(OutputFileTest, OutputIntoADescriptorGoesOnFromItsOffset) {
  static const struct {
    const char* what;
    void (*install)();
    int call;
    int error;
  } kCases[] = {
      {"no call fails", [] {}, 0, 0},
      {"stream", [] { outputCalls.openStream = OpenStream; }, 1, EMFILE},
      {"write", [] { outputCalls.write = Write; }, 2, ENOSPC},
      {"flush", [] { outputCalls.flush = Flush; }, 1, ENOSPC},
      {"close", [] { outputCalls.close = Close; }, 1, EIO},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    outputCalls = saved_;
    row.install();
    calls = 0;
    failingCall = row.call;
    failingError = row.error;
    const std::string path = directory_ / "shared";
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(write(descriptor, "before ", 7), 7);
    PendingOutput output;
    bool ended = BeginOutputInto(descriptor, path, output);
    if (ended) {
      WriteOutput(output, "one ", 4);
      WriteOutput(output, "two", 3);
      ended = EndOutputInto(output);
    }
    EXPECT_EQ(ended, row.error == 0);
    EXPECT_EQ(output.error, row.error);
    EXPECT_EQ(fcntl(descriptor, F_GETFD), -1) << "the descriptor is closed";
    if (row.error == 0) {
      EXPECT_EQ(ReadFileBytes(path), "before one two");
    }
    if (row.call != 0) {
      EXPECT_GE(calls, row.call) << "the failing call was not reached";
    }
  }
}

}  // namespace
