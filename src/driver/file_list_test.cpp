// The names of a list, ended by line ends or by NUL bytes, as the bytes
// they are, with the line of one that holds a NUL byte; a list read from
// standard input; and the list's system calls
// made to fail, which the run says with the system's reason, keeping no
// name of a list it could not read whole.
#include "driver/file_list.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

using Names = std::vector<std::string>;

// One list as the bytes of its file, with the names it must give. Empty names are left out of
// expected, so it can hold fewer names than the list has separators.
struct ListCase {
  std::string bytes;
  char separator;
  Names expected;
};

TEST(FileList, NamesAreTheBytesBetweenSeparators) {
  // The rows with NUL bytes give std::string an explicit length, because building from a plain
  // literal would stop at the first NUL: 14 covers "a\nb.nek", a NUL, "c.nek" and a NUL (7 + 1 + 5
  // + 1).
  static const ListCase kCases[] = {
      {"", '\n', {}},
      {"a.nek", '\n', {"a.nek"}},
      {"a.nek\nb.nek\n", '\n', {"a.nek", "b.nek"}},
      {"\n\na.nek\n\n\nb.nek", '\n', {"a.nek", "b.nek"}},
      {" a b .nek\r\n*.nek\n-q\n", '\n', {" a b .nek\r", "*.nek", "-q"}},
      {"caf\xc3\xa9.nek\nbad\xff.nek\n", '\n', {"caf\xc3\xa9.nek", "bad\xff.nek"}},
      {std::string("a\nb.nek\0c.nek\0", 14), '\0', {"a\nb.nek", "c.nek"}},
      {std::string("\0\0a.nek", 7), '\0', {"a.nek"}},
      {"a.nek\nb.nek", '\0', {"a.nek\nb.nek"}},
      // Longer than one read.
      {std::string(100000, 'x') + "\ny", '\n', {std::string(100000, 'x'), "y"}},
  };
  for (const ListCase& row : kCases) {
    // Cut to 40 bytes so that a failure in the row of 100000 letters does not flood the output.
    SCOPED_TRACE(row.bytes.substr(0, 40));
    TemporaryDirectory work;
    WriteFileBytes(work / "list", row.bytes);
    // Starts filled, so that the row with an empty list shows that old names are cleared and not
    // merely added to.
    Names names = {"left over"};
    EXPECT_TRUE(ReadFileList(work / "list", row.separator, names));
    EXPECT_EQ(names, row.expected);
  }
}

// A name of a list of lines that holds a NUL byte is kept whole, with
// the line it stands on; in a list of NUL-ended names no name holds one.
TEST(FileList, NameHoldingANulByteHasItsLine) {
  static const struct {
    std::string bytes;
    char separator;
    // The names holding a NUL byte and their places, "" for none.
    std::vector<std::pair<std::string, std::string>> places;
  } kCases[] = {
      {std::string("a.nek\n\nb.nek\0c.nek\nd.nek\n", 20), '\n',
       {{std::string("b.nek\0c.nek", 11), ":3"}, {"a.nek", ""}, {"b.nek", ""}, {"d.nek", ""}}},
      {std::string("\0x\n\0x\n", 6), '\n', {{std::string("\0x", 2), ":1"}}},
      {std::string("a.nek\0b.nek\0", 12), '\0', {{"a.nek", ""}, {"b.nek", ""}}},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.bytes);
    TemporaryDirectory work;
    WriteFileBytes(work / "list", row.bytes);
    Names names;
    ASSERT_TRUE(ReadFileList(work / "list", row.separator, names));
    for (const auto& [name, place] : row.places) {
      SCOPED_TRACE(name);
      std::string found;
      // A name is looked up whole: "b.nek" is not found although a noted name begins with it up to
      // the NUL.
      EXPECT_EQ(ListPlaceOfNameHoldingNul(name, found), !place.empty());
      if (!place.empty()) {
        EXPECT_EQ(found, work / "list" + place);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
      }
    }
  }
  // The notes are emptied at the start of each read, so the name noted in the second row must be
  // unknown after this list.
  TemporaryDirectory work;
  WriteFileBytes(work / "list", "a.nek\n");
  Names names;
  ASSERT_TRUE(ReadFileList(work / "list", '\n', names));
  std::string found;
  EXPECT_FALSE(ListPlaceOfNameHoldingNul(std::string("\0x", 2), found))
      << "a name of an earlier list";
}

TEST(FileList, DashStandsForStandardInput) {
  TemporaryDirectory work;
  WriteFileBytes(work / "list", "a.nek\nb.nek\n");
  // Keeps the real standard input under another number, to be put back once the list has been read
  // in its place.
  const int saved = dup(STDIN_FILENO);
  const int list = open((work / "list").c_str(), O_RDONLY);
  ASSERT_GE(list, 0);
  ASSERT_EQ(dup2(list, STDIN_FILENO), STDIN_FILENO);
  close(list);
  Names names;
  const bool read = ReadFileList("-", '\n', names);
  // Asked before dup2 puts the saved descriptor back, which would open number 0 again and hide
  // that ReadFileList had closed it.
  const bool stillOpen = fcntl(STDIN_FILENO, F_GETFD) >= 0;
  dup2(saved, STDIN_FILENO);
  close(saved);
  EXPECT_TRUE(read);
  EXPECT_EQ(names, (Names{"a.nek", "b.nek"}));
  EXPECT_TRUE(stillOpen);
}

// Kept outside the replacements because lambdas turned into plain function pointers cannot capture
// anything. Each row starts it again from 0.
int callsMade = 0;

// One way for the calls to go wrong: breakCall replaces entries of the table and leaves the others
// real, read is the result expected, and said is what follows the path in the message, "" for no
// message.
struct FailingListCall {
  const char* name;
  void (*breakCall)(ListCalls& calls);
  bool read;
  const char* said;
};

const FailingListCall kFailingListCalls[] = {
    {"open",
     [](ListCalls& c) {
       c.open = [](const char*, int) {
         ++callsMade;
         errno = EACCES;
         return -1;
       };
     },
     false, ": Permission denied\n"},
    {"read, after the first block",
     [](ListCalls& c) {
       // The first call hands over 6 bytes, exactly "a.nek\n", so a whole name is at hand when the
       // second fails; it must not be kept.
       c.read = [](int descriptor, void* bytes, size_t) -> ssize_t {
         if (++callsMade == 1) return read(descriptor, bytes, 6);
         errno = EIO;
         return -1;
       };
     },
     false, ": Input/output error\n"},
    {"read, interrupted",
     [](ListCalls& c) {
       // Odd calls are interrupted and even ones read, so each read that succeeds follows a failed
       // one.
       c.read = [](int descriptor, void* bytes, size_t size) -> ssize_t {
         if (++callsMade % 2 == 0) return read(descriptor, bytes, size);
         errno = EINTR;
         return -1;
       };
     },
     true, ""},
    {"read, a few bytes at a time",
     [](ListCalls& c) {
       // The 12 bytes come as "a.n", "ek\n", "b.n", "ek\n": both names are split between reads and
       // must be joined again.
       c.read = [](int descriptor, void* bytes, size_t) -> ssize_t {
         ++callsMade;
         return read(descriptor, bytes, 3);
       };
     },
     true, ""},
    {"read, would block until poll says ready",
     [](ListCalls& c) {
       c.read = [](int descriptor, void* bytes, size_t size) -> ssize_t {
         if (++callsMade % 2 == 0) return read(descriptor, bytes, size);
         errno = EAGAIN;
         return -1;
       };
       // Does not count its calls: one more count between two reads would make the retry odd
       // again, and it would never read.
       c.poll = [](pollfd* descriptors, nfds_t, int) {
         descriptors[0].revents = POLLIN;
         return 1;
       };
     },
     true, ""},
    {"poll",
     [](ListCalls& c) {
       // Leaves callsMade alone, so that a count above 0 proves that poll itself was called.
       c.read = [](int, void*, size_t) -> ssize_t {
         errno = EAGAIN;
         return -1;
       };
       c.poll = [](pollfd*, nfds_t, int) {
         ++callsMade;
         errno = ENOMEM;
         return -1;
       };
     },
     false, ": Cannot allocate memory\n"},
    {"close",
     [](ListCalls& c) {
       // Closes the descriptor for real, so that none leaks, and sets errno afterwards, as close
       // may change it.
       c.close = [](int descriptor) {
         ++callsMade;
         close(descriptor);
         errno = EIO;
         return -1;
       };
     },
     true, ""},
};

TEST(FileList, EveryFailingCallKeepsNoNameOfAListNotReadWhole) {
  for (const FailingListCall& row : kFailingListCalls) {
    SCOPED_TRACE(row.name);
    TemporaryDirectory work;
    WriteFileBytes(work / "list", "a.nek\nb.nek\n");
    const ListCalls saved = listCalls;
    row.breakCall(listCalls);
    callsMade = 0;
    Names names = {"left over"};
    ::testing::internal::CaptureStderr();
    const bool read = ReadFileList(work / "list", '\n', names);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Put back before the first expectation, so that no later row or test meets a broken call.
    listCalls = saved;

    // Without this, a row that expects success, such as the one for close, would pass even if its
    // replacement were never reached.
    EXPECT_GT(callsMade, 0) << "the call was never made";
    EXPECT_EQ(read, row.read);
    EXPECT_EQ(names, (row.read ? Names{"a.nek", "b.nek"} : Names{}));
    EXPECT_EQ(said, row.said[0] == 0 ? std::string() : "nek2travix: " + work / "list" + row.said);
  }
}

}  // namespace
