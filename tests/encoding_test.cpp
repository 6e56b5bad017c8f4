// How the bytes of a file are read: as Latin-1, with a warning for a file
// that is UTF-8 text and the UTF-16 ones named as such, or under
// --encoding=utf-8 as UTF-8, which gives the document of the same text in
// Latin-1 and fails a character the document cannot hold on its line.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

// Writes nets byte by byte, runs the converter on each in a fresh temporary directory and compares
// the exit status, both output streams and the document with what is expected. The expectations
// stand in tables, except in the twin test, which takes them from stored files under this
// directory. That test alone uses this kCases; in the others a local table of the same name hides
// it. Standard error is compared whole, so a row also fails on a warning too many.
const std::string kCases = NEK2TRAVIX_CASES;

// The path must be spelled as on the command line, since the tests compare the whole line.
std::string Utf8Warning(const std::string& path) {
  return "nek2travix: " + path +
         ": holds UTF-8 text; read as Latin-1 (--encoding=utf-8 reads it as UTF-8)\n";
}

// A net of one place named name, in whatever bytes name has.
std::string PlaceNet(const std::string& name) {
  return kNetHeader + "P {1\nx \"" + name + "\" 0 1 0 [0] 0\nM 0 I 1 N 0 40 40 -15 -20 0 0\n}\n";
}

// Every row converts the same bytes, 42 C3 A4 72. Read as Latin-1 they are four characters and
// come out unchanged; read as UTF-8, C3 A4 is the one character U+00E4, written as the byte E4.
// The document thus shows which reading was in force.
TEST(Encoding, ValuesOfTheOptionInAnyCase) {
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string standardError;
    // How the name "Bär" stands in the document.
    std::string documentName;
  };
  const std::string warning = Utf8Warning("n.nek");
  // Given twice, the option takes its last value: utf-8 followed by latin1 warns and keeps C3 A4.
  // A refused value is quoted as typed, even when empty.
  const Case kCases[] = {
      {{}, 0, warning, "B\xc3\xa4r"},
      {{"--encoding=latin1"}, 0, warning, "B\xc3\xa4r"},
      {{"--encoding=LATIN1"}, 0, warning, "B\xc3\xa4r"},
      {{"--encoding=iso-8859-1"}, 0, warning, "B\xc3\xa4r"},
      {{"--encoding", "ISO-8859-1"}, 0, warning, "B\xc3\xa4r"},
      {{"--encoding=utf-8"}, 0, "", "B\xe4r"},
      {{"--encoding=UTF-8"}, 0, "", "B\xe4r"},
      {{"--encoding=utf8"}, 0, "", "B\xe4r"},
      {{"--encoding", "Utf8"}, 0, "", "B\xe4r"},
      {{"--encoding=utf-8", "--encoding=latin1"}, 0, warning, "B\xc3\xa4r"},
      {{"--encoding=utf-16"}, 2, WrongCommandLineText("Invalid encoding 'utf-16'."), ""},
      {{"--encoding=latin-1"}, 2, WrongCommandLineText("Invalid encoding 'latin-1'."), ""},
      {{"--encoding=utf 8"}, 2, WrongCommandLineText("Invalid encoding 'utf 8'."), ""},
      {{"--encoding="}, 2, WrongCommandLineText("Invalid encoding ''."), ""},
  };
  for (const Case& row : kCases) {
    std::string trace;
    for (const std::string& argument : row.arguments) trace += argument + " ";
    SCOPED_TRACE(trace);
    TemporaryDirectory work;
    WriteFileBytes(work / "n.nek", PlaceNet("B\xc3\xa4r"));
    std::vector<std::string> arguments = row.arguments;
    // The file comes last, so that it cannot be taken for the value of an --encoding given as two
    // arguments.
    arguments.push_back("n.nek");
    const ProgramResult result = RunConverterProgram(work.path(), arguments);
    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.standardError, row.standardError);
    // A refused value must stop the run before the file is touched: no console line and no
    // document.
    if (row.exitStatus != 0) {
      EXPECT_EQ(result.standardOutput, "");
      EXPECT_FALSE(FileExists(work / "n.nek.tvnek"));
      continue;
    }
    EXPECT_EQ(result.standardOutput, "'n.nek' -> 'n.nek.tvnek'\n");
    // The CDATA brackets on both sides make the match cover the whole name, so stray bytes before
    // or after it fail the row.
    EXPECT_NE(ReadFileBytes(work / "n.nek.tvnek").find("<![CDATA[" + row.documentName + "]]>"),
              std::string::npos);
  }
}

// Every byte from 0x80 to 0xFF, names, node comments and comment texts
// with umlauts: the UTF-8 twin, with a byte-order mark or without, gives
// the very document of the Latin-1 net.
TEST(Encoding, Utf8TwinGivesTheDocumentOfItsLatin1Net) {
  for (const std::string base : {"latin1_text", "realistic_net"}) {
    for (const std::string mark : {"", "\xef\xbb\xbf"}) {
      SCOPED_TRACE(base + (mark.empty() ? "" : ", with a byte-order mark"));
      TemporaryDirectory work;
      const std::string name = base + ".nek";
      const std::string latin1 = ReadFileBytes(kCases + "/" + name);
      // Without a byte above 7F the twin would equal the original and the comparison would prove
      // nothing. A failure here ends the whole test, not just this round.
      ASSERT_NE(Latin1ToUtf8(latin1), latin1);
      // The mark is added after the conversion, because its bytes are UTF-8 already; converted
      // too, EF would become C3 AF. The file keeps its original name because the stored console
      // text names it.
      WriteFileBytes(work / name, mark + Latin1ToUtf8(latin1));
      const ProgramResult result = RunConverterProgram(work.path(), {"--encoding=utf-8", name});
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.standardOutput, ReadFileBytes(kCases + "/" + base + ".console"));
      EXPECT_EQ(result.standardError, "");
      // The comparison is byte for byte, so a byte-order mark must leave no trace in the document.
      EXPECT_EQ(ReadFileBytes(work / (name + ".tvnek")),
                ReadFileBytes(kCases + "/" + name + ".tvnek"));
    }
  }
}

// The reason starts with the line number, which follows the file name's colon directly: "3:
// invalid UTF-8 in line" is expected as "nek2travix: f.nek:3: invalid UTF-8 in line".
struct FailureCase {
  const char* what;
  std::string net;
  std::string standardOutput;
  // After "nek2travix: f.nek:"; empty for a file written.
  std::string reason;
};

// Ends a place and its section, for the row that needs comment lines between the name and the
// graphics.
const std::string kGraphics = "M 0 I 1 N 0 40 40 -15 -20 0 0\n}\n";

TEST(Encoding, Utf8FileFailsOnTheLineOfACharacterTheDocumentCannotHold) {
  // The rows up to the coarse name hold well-formed characters above U+00FF: E2 82 AC gives 2000 +
  // 80 + 2C, U+20AC. Such a character does no harm on a line that yields no text, but malformed
  // bytes fail on any line, even outside a section. Malformed includes sequences that would decode
  // to a number: C0 AF to 2F, ED A0 80 to D800, F4 90 80 80 to 110000.
  const FailureCase kCases[] = {
      {"euro sign in a place name", PlaceNet("Eur\xe2\x82\xac"), "'f.nek' error in line 3.\n",
       "3: character U+20AC in a place name cannot be written in the document"},
      {"four-byte character in a place name", PlaceNet("\xf0\x9f\x98\x80"),
       "'f.nek' error in line 3.\n",
       "3: character U+1F600 in a place name cannot be written in the document"},
      {"in a transition name",
       kNetHeader + "T {1\nx \"\xc5\x81\xc3\xb3\" 0 0 [0] 0 0\nM 0 I 1 N 0 40 40 -40 0 0 0 0\n}\n",
       "'f.nek' error in line 3.\n",
       "3: character U+0141 in a transition name cannot be written in the document"},
      {"in a place comment",
       kNetHeader + "P {1\nx \"a\" 0 1 0 [0] 0\n\"gr\xc3\xbc\xc3\x9f\"\n\"\xe2\x80\x93\"\n" + kGraphics,
       "'f.nek' error in line 5.\n",
       "5: character U+2013 in a place comment cannot be written in the document"},
      {"in a comment text", kNetHeader + "C {\nx N 0 1 2\n    \"\xc3\xa4\xe2\x82\xac\"\n}\n",
       "'f.nek' error in line 4.\n",
       "4: character U+20AC in a comment text cannot be written in the document"},
      {"in a coarse node name",
       kNetHeader + "V {1\nx \"\xce\xa9\" 1 P\nM 0 I 6 N 0 20 140 0 -28\n}\n",
       "'f.nek' error in line 3.\n",
       "3: character U+03A9 in a coarse name cannot be written in the document"},
      {"on a line the walk passes over", kNetHeader + "\xe2\x82\xac\n" + PlaceNet("\xc3\xa4"),
       "'f.nek' -> 'f.nek.tvnek'\n", ""},
      {"a lone continuation byte", kNetHeader + "\n" + PlaceNet("a\x80"),
       "'f.nek' error in line 5.\n", "5: invalid UTF-8 in line"},
      {"a Latin-1 letter", PlaceNet("B\xe4r"), "'f.nek' error in line 3.\n",
       "3: invalid UTF-8 in line"},
      {"an overlong slash", PlaceNet("\xc0\xaf"), "'f.nek' error in line 3.\n",
       "3: invalid UTF-8 in line"},
      {"a surrogate", PlaceNet("\xed\xa0\x80"), "'f.nek' error in line 3.\n",
       "3: invalid UTF-8 in line"},
      {"beyond U+10FFFF", PlaceNet("\xf4\x90\x80\x80"), "'f.nek' error in line 3.\n",
       "3: invalid UTF-8 in line"},
      {"cut short at the line end", kNetHeader + "text \xe2\x82\n" + PlaceNet("a"),
       "'f.nek' error in line 2.\n", "2: invalid UTF-8 in line"},
      {"in a line outside any section", kNetHeader + PlaceNet("a") + "\xff\n",
       "'f.nek' error in line 7.\n", "7: invalid UTF-8 in line"},
  };
  for (const FailureCase& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "f.nek", row.net);
    const ProgramResult result = RunConverterProgram(work.path(), {"--encoding=utf-8", "f.nek"});
    EXPECT_EQ(result.exitStatus, row.reason.empty() ? 0 : 1);
    EXPECT_EQ(result.standardOutput, row.standardOutput);
    EXPECT_EQ(result.standardError,
              row.reason.empty() ? "" : "nek2travix: f.nek:" + row.reason + "\n");
    // A failed file must leave no document behind, not even a partial one.
    EXPECT_EQ(FileExists(work / "f.nek.tvnek"), row.reason.empty());
  }
}

TEST(Encoding, Latin1RunWarnsOfUtf8TextAndNamesUtf16AndUtf32) {
  const std::string notNek = "'f.nek' No V4.3 nek file!\n";
  const std::string utf16 = "nek2travix: f.nek:1: UTF-16 text, not a NEK V4.3 file\n";
  const std::string utf32 = "nek2travix: f.nek:1: UTF-32 text, not a NEK V4.3 file\n";
  const std::string written = "'f.nek' -> 'f.nek.tvnek'\n";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::string net;
    std::string standardOutput;
    std::string standardError;
  };
  // One byte that breaks UTF-8 silences the warning: in the mixed row E4 is followed by a quote,
  // not a continuation byte. The UTF-16 and UTF-32 texts are built with an explicit length, as
  // they would otherwise end at their first zero byte. FF FE opens both little-endian forms, so
  // only the two zero bytes after it tell UTF-32 from UTF-16. Under --encoding=utf-8 these files
  // must still be named as such, not reported as invalid UTF-8.
  const Case kCases[] = {
      {"UTF-8 name", {}, PlaceNet("B\xc3\xa4r"), written, Utf8Warning("f.nek")},
      {"UTF-8 between the sections", {}, kNetHeader + "\xe2\x82\xac\n", written,
       Utf8Warning("f.nek")},
      {"UTF-8 name, quiet", {"-q"}, PlaceNet("B\xc3\xa4r"), "", ""},
      {"UTF-8 name, four jobs", {"-j", "4"}, PlaceNet("B\xc3\xa4r"), written,
       Utf8Warning("f.nek")},
      {"Latin-1 name", {}, PlaceNet("B\xe4r"), written, ""},
      {"ASCII only", {}, PlaceNet("Bar"), written, ""},
      {"UTF-8 and one Latin-1 byte", {}, PlaceNet("B\xc3\xa4r \xe4"), written, ""},
      {"UTF-8 byte-order mark before the header", {}, "\xef\xbb\xbf" + PlaceNet("a"), written,
       Utf8Warning("f.nek")},
      {"UTF-16, little end first", {}, std::string("\xff\xfe#\0 \0N\0", 8), notNek, utf16},
      {"UTF-16, big end first", {}, std::string("\xfe\xff\0#\0 \0N", 8), notNek, utf16},
      {"UTF-16, read as UTF-8", {"--encoding=utf-8"}, std::string("\xff\xfe#\0\n\0", 6),
       notNek, utf16},
      {"UTF-32, little end first", {}, std::string("\xff\xfe\0\0#\0\0\0 \0\0\0", 12), notNek,
       utf32},
      {"UTF-32, big end first", {}, std::string("\0\0\xfe\xff\0\0\0#\0\0\0 ", 12), notNek,
       utf32},
      {"UTF-32, read as UTF-8", {"--encoding=utf-8"},
       std::string("\xff\xfe\0\0#\0\0\0\n\0\0\0", 12), notNek, utf32},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "f.nek", row.net);
    std::vector<std::string> arguments = row.options;
    arguments.push_back("f.nek");
    const ProgramResult result = RunConverterProgram(work.path(), arguments);
    // The status follows from the expected console line: 1 for the refusal, 0 otherwise, which
    // covers the quiet row with its empty output.
    EXPECT_EQ(result.exitStatus, row.standardOutput == notNek ? 1 : 0);
    EXPECT_EQ(result.standardOutput, row.standardOutput);
    EXPECT_EQ(result.standardError, row.standardError);
  }
}

}  // namespace
