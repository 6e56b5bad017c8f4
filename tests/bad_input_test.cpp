// Inputs a converter meets in the wild and must survive: binary garbage,
// NUL bytes, huge lines and files, every kind of line end, a pattern over a
// tree that loops back on itself, and a batch of ten thousand files. Each
// case checks the console line, the exit status, and that nothing already
// on disk was lost.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

using namespace std::string_literals;

// Not XML on purpose: a failed conversion that touched the document, even with a well-formed one,
// would be seen by comparing with this text.
const std::string kEarlierOutput = "an earlier output\n";
const std::string kBystander = "a file that must stay as it is\n";

// One node of every kind, an arc and a comment, with a Latin-1 name.
const std::string kNet = kNetHeader +
                            "P {1\n"
                            "x \"p\xe9\" 0 1 0 [a] 1\n"
                            "\"comment\"\n"
                            "M 0 I 10 N 0 30 40 1 2 0 0\n"
                            "}\n"
                            "T {2\n"
                            "x \"t\" 0 0 [a] 3 0\n"
                            "M 1 I 11 N 0 50 60 7 8 0 0 0\n"
                            "}\n"
                            "V {3\n"
                            "x \"v\" 0 P\n"
                            "M 0 I 12 N 0 5 5 1 1\n"
                            "}\n"
                            "A {\n"
                            "x 2 0 [a] 0 0\n"
                            "x\n"
                            "M 0 I 20 N 0 P 1 I 10 N 0 T 2 I 11 N 0 1 2 0 0 2 10 20 30 40\n"
                            "}\n"
                            "C {\n"
                            "x N 0 10 20\n"
                            "    \"text\"\n"
                            "}\n";

// Ten times 1048576 bytes, used for single lines.
constexpr size_t kTenMegabytes = 10 * 1024 * 1024;
constexpr size_t kMillion = 1000 * 1000;

// Bytes of every value, the same on every run.
std::string Garbage(size_t size, bool withBraces) {
  // The seed is fixed and the C++ standard defines this generator's sequence, so a failure can be
  // repeated with the same bytes.
  std::mt19937 generator(20261220);
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(generator() & 0xFF);
    // Without an opening brace the garbage cannot open a section. The case that uses it expects
    // the same document as for the header alone, which a chance section would spoil.
    if (!withBraces && byte == '{') byte = '(';
  }
  return bytes;
}

std::string ReplaceAll(std::string text, const std::string& from,
                       const std::string& to) {
  // The search goes on after the inserted text. With "\n" replaced by "\r\n" the new text holds
  // the old one, and starting again at the same place would never end. For the same reason from
  // must not be empty.
  for (size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The net's lines ended in turn by LF, CR LF and CR.
std::string MixedLineEnds(const std::string& text) {
  // "a\nb\nc\nd\n" becomes "a\nb\r\nc\rd\n". An empty line ended by LF right after one ended by CR
  // would merge with it into a single CR LF; the sections of kNet have no empty lines.
  const char* const ends[] = {"\n", "\r\n", "\r"};
  std::string mixed;
  size_t line = 0;
  size_t start = 0;
  // Text after the last LF is dropped, so the input has to end with one, as kNet does.
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    mixed += text.substr(start, end - start) + ends[line++ % 3];
  return mixed;
}

std::string PlaceWithComment(const std::string& commentLines) {
  return kNetHeader + "P {1\nx \"p\" 0 1 0 [a] 1\n" + commentLines +
         "M 0 I 10 N 0 30 40 1 2 0 0\n}\n";
}

std::string Repeated(const std::string& line, size_t count) {
  std::string text;
  // Reserving the final size first avoids copying the text again and again while it grows to
  // megabytes.
  text.reserve(line.size() * count);
  for (size_t i = 0; i < count; ++i) text += line;
  return text;
}

constexpr size_t kMegabyte = 1024 * 1024;

// A section whose line after the opening line repeats fragment to 1 MB
// between start and end: a backtracking search of that line's pattern takes
// the square or the cube of its length.
std::string LongLineSection(const std::string& opening, const std::string& start,
                            const std::string& fragment, const std::string& end,
                            const std::string& rest) {
  return kNetHeader + opening + "\n" + start +
         Repeated(fragment, kMegabyte / fragment.size()) + end + "\n" + rest;
}

// One row of the table below. Inputs and expected texts are functions, so that a text of many
// megabytes is built when its row runs rather than for the whole table at once.
struct InputCase {
  const char* what;
  std::function<std::string()> input;
  // What follows the quoted name on the console line.
  std::string outcome;
  // The reason standard error gives for a file that failed; empty for one
  // that was written.
  std::string reason;
  // When set, the document must be byte-identical to the one written for
  // this input under the same name.
  std::function<std::string()> sameDocumentAs;
  // When set, the "Comment" attribute must read back as this text.
  std::function<std::string()> comment;
};

// Equality of texts too long to be shown whole when they differ.
::testing::AssertionResult SameText(const std::string& actual,
                                    const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // Stops at the first byte that differs or at the end of the shorter text. When one text begins
  // with the other, at equals the shorter length, for which substr gives an empty string instead
  // of throwing.
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  // Shows at most 40 bytes of each text from the difference on.
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size()
         << " were expected, first difference at byte " << at << ": \""
         << actual.substr(at, 40) << "\" instead of \"" << expected.substr(at, 40) << "\"";
}

// The line that the reason of a failed file names: the console line's, or
// the first one for a file without the header.
std::string FailureLine(const std::string& outcome) {
  const std::string inLine = " error in line ";
  if (outcome.rfind(inLine, 0) != 0) return "1";
  return outcome.substr(inLine.size(), outcome.size() - inLine.size() - 1);
}

const std::string kEarlierKept =
    "; the earlier in.nek.tvnek is kept and was not made from this input\n";

// Makes the document to compare with in a directory of its own, so that the files of the calling
// case stay as they are. The name has to be the same as in that case, because the document records
// the name of its input.
std::string ConvertedDocument(const std::string& name, const std::string& input) {
  TemporaryDirectory work;
  WriteFileBytes(work / name, input);
  const ProgramResult result = RunConverterProgram(work.path(), {name});
  // Not fatal, as a function that returns a value cannot use ASSERT; the caller's comparison then
  // still runs.
  EXPECT_EQ(result.exitStatus, 0) << result.standardOutput;
  return ReadFileBytes(work / (name + ".tvnek"));
}

TEST(BadInput, EveryInputGetsItsLineAndNothingOnDiskIsLost) {
  // Serves twice: as the expected console text, and as the mark by which the loop tells a row that
  // is to be written from one that is to fail.
  const std::string written = " -> 'in.nek.tvnek'";
  const auto net = [] { return kNet; };
  const auto header = [] { return kNetHeader; };
  const std::string kNoHeader = "first line is not a NEK V4.3 header";
  // Each row gives what, input, outcome, reason, sameDocumentAs and comment, with nullptr for a
  // check that does not apply. Inputs with a NUL byte use the s suffix, since a plain literal
  // turned into a string would end at the NUL.
  const InputCase kCases[] = {
      {"binary garbage", [] { return Garbage(65536, true); },
       " No V4.3 nek file!", kNoHeader, nullptr, nullptr},
      {"binary garbage after the header, no section opened",
       [] { return kNetHeader + Garbage(65536, false); }, written, "", header, nullptr},
      {"a NUL byte in a place name",
       [] { return kNetHeader + "P {1\nx \"a\0b\" 0 1 0 [a] 1\n}\n"s; },
       " error in line 3.", "control character U+0000 in a place name", nullptr, nullptr},
      {"a NUL byte in a transition name",
       [] { return kNetHeader + "T {1\nx \"a\0b\" 0 0 [a] 0 0\n}\n"s; },
       " error in line 3.", "control character U+0000 in a transition name", nullptr, nullptr},
      {"a NUL byte in a coarse node name",
       [] { return kNetHeader + "V {1\nx \"a\0b\" 0 P\n}\n"s; },
       " error in line 3.", "control character U+0000 in a coarse name", nullptr, nullptr},
      {"a NUL byte in a place comment",
       [] { return PlaceWithComment("\"a\0b\"\n"s); },
       " error in line 4.", "control character U+0000 in a place comment", nullptr, nullptr},
      {"a NUL byte in the text of a comment section",
       [] { return kNetHeader + "C {\nx N 0 1 2\n    \"a\0b\"\n}\n"s; },
       " error in line 4.", "control character U+0000 in a comment text", nullptr, nullptr},
      {"a NUL byte in a line between sections",
       [] { return kNetHeader + "a\0b\n"s + kNet.substr(kNetHeader.size()); },
       written, "", net, nullptr},
      {"a 10 MB line between sections",
       [] { return kNetHeader + std::string(kTenMegabytes, 'x') + "\n"; }, written,
       "", header, nullptr},
      {"a 10 MB comment line",
       [] { return PlaceWithComment(std::string(kTenMegabytes, 'c') + "\n"); },
       written, "", nullptr, [] { return std::string(kTenMegabytes, 'c'); }},
      {"a comment of a million lines",
       [] { return PlaceWithComment(Repeated("c\n", kMillion)); }, written,
       "", nullptr, [] { return Repeated("c\n", kMillion - 1) + "c"; }},
      {"a million lines before a failing section",
       [] { return kNetHeader + Repeated("x\n", kMillion - 2) + "P {1\nno description\n}\n"; },
       " error in line 1000001.", "place description line does not match", nullptr, nullptr},
      {"a place description of 1 MB that just fails its pattern",
       [] { return LongLineSection("P {1", "x \"", "a \" b ", "\" 0 1 0 [a] 2", "}\n"); },
       " error in line 3.", "place description line does not match", nullptr, nullptr},
      {"a place description of 1 MB that matches its pattern",
       [] {
         // Differs from the failing case above in the last character of the description, 1 instead
         // of 2. So the long line is tried both on the way to a match and on the way to a failure.
         return LongLineSection("P {1", "x \"", "a \" b ", "\" 0 1 0 [a] 1",
                                "M 0 I 1 N 0 1 2 3 4 0 0\n}\n");
       },
       written, "", nullptr, nullptr},
      {"a transition description of 1 MB that just fails its pattern",
       [] { return LongLineSection("T {1", "x \"", "a \" b ", "\" 0 0 [a] 9 0", "}\n"); },
       " error in line 3.", "transition description line does not match", nullptr, nullptr},
      {"a coarse node description of 1 MB that just fails its pattern",
       [] { return LongLineSection("V {1", "x \"", "a \" 1 ", "\" 1 X", "}\n"); },
       " error in line 3.", "coarse description line does not match", nullptr, nullptr},
      {"an arc description of 1 MB that just fails its pattern",
       [] { return LongLineSection("A {", "", "x \"a\" 1 [ ", "", "0 0\n}\n"); },
       " error in line 3.", "arc description line does not match", nullptr, nullptr},
      {"a comment description of 1 MB that just fails its pattern",
       [] { return LongLineSection("C {", "", "M 0 ", "", "}\n"); },
       " error in line 3.", "comment description line does not match", nullptr, nullptr},
      {"an arc drawing with a run of 1 MB of blanks among its bend points",
       [] {
         return LongLineSection("A {\nx 1 0 [a] 0 0\n0 0", "M 0 I 3 N 0 P 1 I 1 N 0 T 2 I 2 N 0 1 2 0 0 1 1",
                                " ", "2", "}\n");
       },
       written, "", nullptr, nullptr},
      {"CR LF line ends", [] { return ReplaceAll(kNet, "\n", "\r\n"); }, written,
       "", net, nullptr},
      {"CR line ends", [] { return ReplaceAll(kNet, "\n", "\r"); }, written, "",
       net, nullptr},
      {"mixed line ends", [] { return MixedLineEnds(kNet); }, written, "", net, nullptr},
      {"no final line end", [] { return kNet.substr(0, kNet.size() - 1); },
       written, "", net, nullptr},
      {"CR line ends and no final line end",
       [] { return ReplaceAll(kNet.substr(0, kNet.size() - 1), "\n", "\r"); },
       written, "", net, nullptr},
      {"an empty file", [] { return std::string(); }, " No V4.3 nek file!",
       kNoHeader, nullptr, nullptr},
      {"only the header", header, written, "", nullptr, nullptr},
      {"only the header, without its line end",
       [] { return kNetHeader.substr(0, kNetHeader.size() - 1); }, written, "",
       header, nullptr},
      {"a header whose '.' is another character", [] { return "# NEK V4x3 petri net\n"s; },
       written, "", header, nullptr},
  };
  for (const InputCase& row : kCases) {
    SCOPED_TRACE(row.what);
    // A new directory for every row, so that no document of an earlier row can pass for this
    // one's.
    TemporaryDirectory work;
    WriteFileBytes(work / "in.nek", row.input());
    // Put there before the run: a row that fails must leave this text alone, and a row that
    // succeeds must replace it.
    WriteFileBytes(work / "in.nek.tvnek", kEarlierOutput);
    WriteFileBytes(work / "keep.txt", kBystander);

    const ProgramResult result = RunConverterProgram(work.path(), {"in.nek"});
    const bool expectWritten = row.outcome == written;
    // Checks the table itself: a row has a reason exactly when it is to fail. A row that breaks
    // this ends the whole test, because the checks below would expect the wrong thing.
    ASSERT_EQ(row.reason.empty(), expectWritten);
    EXPECT_EQ(result.standardOutput, "'in.nek'" + row.outcome + "\n");
    // A failure is reported as input name, line, reason and the note on the earlier document; a
    // success must leave standard error empty.
    EXPECT_EQ(result.standardError,
              expectWritten ? ""
                            : "nek2travix: in.nek:" + FailureLine(row.outcome) + ": " +
                                  row.reason + kEarlierKept);
    EXPECT_EQ(result.exitStatus, expectWritten ? 0 : 1);
    // The exact listing also shows that no temporary file stays behind, whether the conversion
    // succeeded or failed.
    EXPECT_EQ(ListDirectory(work.path()),
              (std::vector<std::string>{"in.nek", "in.nek.tvnek", "keep.txt"}));
    EXPECT_EQ(ReadFileBytes(work / "keep.txt"), kBystander);
    const std::string document = ReadFileBytes(work / "in.nek.tvnek");
    if (!expectWritten) {
      // The checks after this one need a new document, so a failed row ends here.
      EXPECT_EQ(document, kEarlierOutput);
      continue;
    }
    EXPECT_EQ(XmlWellFormednessError(document), "");
    if (row.sameDocumentAs) {
      // For example, the net with CR LF line ends must give the very bytes that the net with LF
      // gives.
      EXPECT_TRUE(SameText(document, ConvertedDocument("in.nek", row.sameDocumentAs())));
    }
    if (row.comment) {
      // The line ends inside a comment are kept but the last one is not: a million lines "c\n"
      // read back as 999999 of them and a final "c".
      EXPECT_TRUE(SameText(ReadBackAttributeText(document, "Comment"), row.comment()));
    }
  }
}

TEST(BadInput, DirectoryNamedAsAnInputIsPassedOverAlone) {
  TemporaryDirectory work;
  WriteFileBytes(work / "a.nek", kNetHeader);
  WriteFileBytes(work / "b.nek", kNetHeader);
  // The directory's name ends like an input and it stands between two good files on the command
  // line, so the line for b.nek shows that the run went on after it.
  ASSERT_EQ(mkdir((work / "dir.nek").c_str(), 0755), 0);
  WriteFileBytes(work / "dir.nek/inside.nek", kNetHeader);

  const ProgramResult result =
      RunConverterProgram(work.path(), {"a.nek", "dir.nek", "b.nek"});
  EXPECT_EQ(result.standardOutput,
            "'a.nek' -> 'a.nek.tvnek'\n'b.nek' -> 'b.nek.tvnek'\n");
  // 21 is EISDIR on Linux. The directory gets no line on standard output, but it does turn the
  // exit status to 1.
  EXPECT_EQ(result.standardError,
            "Error: can't open file 'dir.nek' (error 21: Is a directory)\n"
            "dir.nek not found\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(ListDirectory(work.path()),
            (std::vector<std::string>{"a.nek", "a.nek.tvnek", "b.nek", "b.nek.tvnek",
                                      "dir.nek"}));
  // A directory named as an input is not searched either: inside.nek gets no document.
  EXPECT_EQ(ListDirectory(work / "dir.nek"), (std::vector<std::string>{"inside.nek"}));
  EXPECT_EQ(ReadFileBytes(work / "dir.nek/inside.nek"), kNetHeader);
}

void MakeDirectories(const TemporaryDirectory& root,
                     const std::vector<std::string>& paths) {
  // mkdir makes one level at a time, so a parent has to stand before its children in paths. A
  // failed ASSERT leaves this helper but not the test that called it.
  for (const std::string& path : paths)
    ASSERT_EQ(mkdir((root / path).c_str(), 0755), 0) << path;
}

TEST(BadInput, PatternOverATreeWithALinkLoopConvertsEachFileOnce) {
  TemporaryDirectory tree;
  MakeDirectories(tree, {"sub", "sub/.hid", "sub/deeper", "sub/deeper/deepest"});
  // Listed in the order the console must show them: the files of subdirectories before those of
  // the directory itself, and hidden names included.
  const std::vector<std::string> inputs = {"sub/.hid/c.nek", "sub/deeper/deepest/d.nek",
                                           "sub/b.nek", ".hidden.nek", "a.nek"};
  for (const std::string& input : inputs) WriteFileBytes(tree / input, kNetHeader);
  WriteFileBytes(tree / "notes.txt", kBystander);
  // A link's target counts from the directory the link is in: "loop" leads to the root itself,
  // "sub/up" to the root as well, and "back" to "sub". A search that followed any of them would
  // meet the same files again and print more than the five lines expected.
  ASSERT_EQ(symlink(".", (tree / "loop").c_str()), 0);
  ASSERT_EQ(symlink("..", (tree / "sub/up").c_str()), 0);
  ASSERT_EQ(symlink("../..", (tree / "sub/deeper/deepest/back").c_str()), 0);

  const ProgramResult result = RunConverterProgram(tree.path(), {"*.nek"});
  // The console names a file without its directory, while the loop below looks for each document
  // beside its input.
  EXPECT_EQ(result.standardOutput,
            "'c.nek' -> 'c.nek.tvnek'\n"
            "'d.nek' -> 'd.nek.tvnek'\n"
            "'b.nek' -> 'b.nek.tvnek'\n"
            "'.hidden.nek' -> '.hidden.nek.tvnek'\n"
            "'a.nek' -> 'a.nek.tvnek'\n");
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.exitStatus, 0);
  for (const std::string& input : inputs)
    EXPECT_EQ(XmlWellFormednessError(ReadFileBytes(tree / (input + ".tvnek"))), "")
        << input;
  EXPECT_EQ(ListDirectory(tree.path()),
            (std::vector<std::string>{".hidden.nek", ".hidden.nek.tvnek", "a.nek",
                                      "a.nek.tvnek", "loop", "notes.txt", "sub"}));
  EXPECT_EQ(ListDirectory(tree / "sub"),
            (std::vector<std::string>{".hid", "b.nek", "b.nek.tvnek", "deeper", "up"}));
  EXPECT_EQ(ListDirectory(tree / "sub/deeper/deepest"),
            (std::vector<std::string>{"back", "d.nek", "d.nek.tvnek"}));
  EXPECT_EQ(ReadFileBytes(tree / "notes.txt"), kBystander);
}

// Converts count copies of kNet in one call; every file must get its line
// and a document that differs from the first only by its name.
MeasuredRun ConvertCopies(size_t count) {
  TemporaryDirectory work;
  std::string expectedConsole;
  for (size_t i = 0; i < count; ++i) {
    // The expected lines are built in index order, so the names have to be matched in that order
    // too.
    WriteFileBytes(work / NumberedNetName(i, 5), kNet);
    expectedConsole += "'" + NumberedNetName(i, 5) + "' -> '" + NumberedNetName(i, 5) + ".tvnek'\n";
  }
  const MeasuredRun run = RunConverterMeasured(work.path(), {"*.nek"});
  EXPECT_EQ(run.result.standardOutput, expectedConsole);
  EXPECT_EQ(run.result.standardError, "");
  EXPECT_EQ(run.result.exitStatus, 0);
  const std::string first = ReadFileBytes(work / (NumberedNetName(0, 5) + ".tvnek"));
  EXPECT_EQ(XmlWellFormednessError(first), "");
  // Counts the matching documents instead of checking each one, so that a fault common to them
  // gives one failure message and not ten thousand.
  size_t alike = 0;
  for (size_t i = 0; i < count; ++i) {
    const std::string document = ReadFileBytes(work / (NumberedNetName(i, 5) + ".tvnek"));
    // The name is the one thing allowed to differ, so it is swapped in the first document before
    // comparing.
    if (document == ReplaceAll(first, NumberedNetName(0, 5), NumberedNetName(i, 5))) ++alike;
  }
  EXPECT_EQ(alike, count);
  return run;
}

TEST(BadInput, TenThousandFilesInOneCallHoldNoMoreMemoryThanAHundred) {
  // The smaller run measures what the program needs anyway; subtracting it leaves the memory that
  // the 9900 further files add.
  const MeasuredRun hundred = ConvertCopies(100);
  const MeasuredRun tenThousand = ConvertCopies(10000);
  // Without a measurement both numbers could be 0, the growth would be 0 and the limit below would
  // hold for nothing.
  ASSERT_GT(hundred.maxResidentKilobytes, 0);
  ASSERT_GT(tenThousand.maxResidentKilobytes, 0);
  RecordProperty("peakKilobytesFor100Files", std::to_string(hundred.maxResidentKilobytes));
  RecordProperty("peakKilobytesFor10000Files",
                 std::to_string(tenThousand.maxResidentKilobytes));
  // The list of ten thousand names is all the larger batch may add (about
  // 350 bytes a name, 800 under AddressSanitizer); the lines of every file
  // kept to the end would cost some 5 KB a file, its document some 50 KB.
  const long growthPerFile =
      (tenThousand.maxResidentKilobytes - hundred.maxResidentKilobytes) * 1024 / 9900;
  // 2048 bytes for each of 9900 files allow a growth of just under 19800 KB. That lies above the
  // cost of the names and below that of keeping every file's lines.
  EXPECT_LT(growthPerFile, 2048) << hundred.maxResidentKilobytes << " KB for 100 files, "
                                 << tenThousand.maxResidentKilobytes
                                 << " KB for 10000 files";
}

// The large file stands between two small ones, so the run has to get over the failure: its memory
// must be free again for z.nek to be converted under the same limit.
TEST(BadInput, NetTooLargeForTheMemoryLimitFailsAloneAndTheBatchGoesOn) {
#ifdef NEK2TRAVIX_SANITIZED
  // Skipping returns from the test here, so nothing below runs in such a build.
  GTEST_SKIP() << "a limit on address space leaves the sanitizers no room";
#endif
  TemporaryDirectory work;
  WriteFileBytes(work / "a.nek", kNet);
  // About 10 MB of places, whose document takes far more than the limit.
  WriteFileBytes(work / "huge.nek",
                 kNetHeader +
                     Repeated("P {1\nx \"p\" 0 1 0 [a] 1\nM 0 I 1 N 0 10 20 3 4 0 0\n}\n",
                              200000));
  WriteFileBytes(work / "huge.nek.tvnek", kEarlierOutput);
  WriteFileBytes(work / "z.nek", kNet);

  // The shell counts this limit in units of 1024 bytes, about 390 MB of address space. It is set
  // in the shell that starts the converter, so the test program itself is not limited.
  const ProgramResult result = RunConverterAfterShell(
      work.path(), "ulimit -v 400000", {"a.nek", "huge.nek", "z.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput,
            "'a.nek' -> 'a.nek.tvnek'\n'huge.nek' Out of memory!\n'z.nek' -> 'z.nek.tvnek'\n");
  EXPECT_EQ(result.standardError,
            "nek2travix: huge.nek: the conversion needs more memory than there is; the earlier "
            "huge.nek.tvnek is kept and was not made from this input\n");
  // The failure must come before the earlier document is replaced, not halfway through writing the
  // new one.
  EXPECT_EQ(ReadFileBytes(work / "huge.nek.tvnek"), kEarlierOutput);
  // The file after the failed one starts from a fresh registry.
  EXPECT_EQ(ReadFileBytes(work / "z.nek.tvnek"),
            ReplaceAll(ReadFileBytes(work / "a.nek.tvnek"), "imported=\"a.nek\"",
                       "imported=\"z.nek\""));
  // No partly written document may remain beside the others.
  EXPECT_EQ(ListDirectory(work.path()),
            (std::vector<std::string>{"a.nek", "a.nek.tvnek", "huge.nek", "huge.nek.tvnek",
                                      "z.nek", "z.nek.tvnek"}));
}

}  // namespace
