// A batch as a user runs it: the console line of every file, the exit
// status, what a failed write leaves on disk (an earlier output untouched,
// no temporary file), the mode, owner and group of a written file, Latin-1
// text carried byte for byte, and file names that are bytes rather than
// text of the locale.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

// The description line of the place does not match: error in line 3.
const std::string kBadLine = kNetHeader + "P {1\nno description\n}\n";
// The first usage line, which a wrong command line shows on standard error.
const std::string kUsageLine = "Usage: nek2travix [OPTION]... FILE...";
// What a written document must begin with. The tests look for it as a prefix, which tells a new
// document from an earlier output or a file cut short at its start.
const std::string kDeclaration =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"no\" ?>\n";

// A net with one place whose name and comment line are the given texts.
std::string PlaceNet(const std::string& name, const std::string& comment) {
  // The name stands between quotation marks in the description line of the place, and the comment
  // has the line after it to itself. Neither is escaped, so a line end in one of them would shift
  // the lines that follow.
  return kNetHeader + "P {1\nx \"" + name + "\" 0 1 0 [a] 1\n" + comment +
         "\nM 0 I 7 N 0 10 20 1 2 0 0\n}\n";
}

// lstat does not follow a link, so a link to a regular file gives false. The tests of linked
// outputs depend on this to see that the link itself was replaced.
bool IsRegularFile(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// The permission bits with the set-user-ID, set-group-ID and sticky bits, of the link itself if
// path is one. A path that does not exist gives 0, which the umask test uses for a missing target.
mode_t ModeOf(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Takes a copy, so the caller's list keeps its order. Names are compared byte by byte, so "a.nek"
// comes before "a.nek.tvnek".
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// One command line and what must come of it. Standard output is compared whole, standard error
// only by one of its lines unless it must be empty.
struct BatchCase {
  const char* what;
  std::vector<std::string> arguments;
  int exitStatus;
  std::string standardOutput;
  // A line that standard error must hold whole; empty when nothing may be
  // written there.
  std::string errorLine;
  // The inputs whose documents must be written; no other file may appear.
  std::vector<std::string> written;
};

TEST(Batch, ConsoleLinesAndExitStatus) {
  const std::string a = "'a.nek' -> 'a.nek.tvnek'\n";
  const std::string b = "'b.nek' -> 'b.nek.tvnek'\n";
  // A named file that is missing fails the run with 1, while a pattern that matches nothing is
  // only reported and leaves 0. A wrong command line gives 2 and converts nothing, even if it
  // names a good file. A file named twice is converted twice, with two console lines but one
  // document.
  const BatchCase kCases[] = {
      {"good files", {"a.nek", "b.nek"}, 0, a + b, "", {"a.nek", "b.nek"}},
      {"the same file twice", {"a.nek", "a.nek"}, 0, a + a, "", {"a.nek"}},
      {"a missing file between good ones", {"a.nek", "missing.nek", "b.nek"}, 1,
       a + b, "missing.nek not found", {"a.nek", "b.nek"}},
      {"a directory as input", {"dir.nek", "a.nek"}, 1, a, "dir.nek not found",
       {"a.nek"}},
      {"a directory's reason", {"dir.nek"}, 1, "",
       "Error: can't open file 'dir.nek' (error 21: Is a directory)", {}},
      {"'?' is no pattern", {"?.nek"}, 1, "", "?.nek not found", {}},
      {"no header", {"n.nek", "a.nek"}, 1, "'n.nek' No V4.3 nek file!\n" + a,
       "nek2travix: n.nek:1: first line is not a NEK V4.3 header", {"a.nek"}},
      {"error in line", {"e.nek", "a.nek"}, 1, "'e.nek' error in line 3.\n" + a,
       "nek2travix: e.nek:3: place description line does not match", {"a.nek"}},
      // A file found by a pattern is named as the pattern found it: relative
      // to the working directory for a pattern without a directory part.
      {"a pattern over every kind", {"*.nek"}, 1,
       a + b + "'e.nek' error in line 3.\n'n.nek' No V4.3 nek file!\n",
       "nek2travix: e.nek:3: place description line does not match",
       {"a.nek", "b.nek"}},
      {"a pattern with a directory part", {"./e*.nek"}, 1, "'e.nek' error in line 3.\n",
       "nek2travix: ./e.nek:3: place description line does not match", {}},
      {"a file named with its directory", {"./e.nek"}, 1, "'e.nek' error in line 3.\n",
       "nek2travix: ./e.nek:3: place description line does not match", {}},
      {"a pattern matching nothing", {"*.zz"}, 0, "",
       "nek2travix: no file matches '*.zz'", {}},
      {"a pattern matching nothing and a file", {"*.zz", "b.nek"}, 0, b,
       "nek2travix: no file matches '*.zz'", {"b.nek"}},
      {"no parameter", {}, 2, "", "nek2travix: The required parameter 'FILE' was not specified.",
       {}},
      {"an unknown option", {"-x", "a.nek"}, 2, "", "nek2travix: Unknown option 'x'", {}},
      {"an unknown long option", {"a.nek", "--frobnicate"}, 2, "",
       "nek2travix: Unknown long option 'frobnicate'", {}},
  };
  for (const BatchCase& row : kCases) {
    SCOPED_TRACE(row.what);
    // Each case has a directory of its own, so that documents written for one case cannot satisfy
    // the listing of the next.
    TemporaryDirectory work;
    // The header alone is a net that converts, so the good files need no more than that.
    WriteFileBytes(work / "a.nek", kNetHeader);
    WriteFileBytes(work / "b.nek", kNetHeader);
    WriteFileBytes(work / "n.nek", "not a net\n");
    WriteFileBytes(work / "e.nek", kBadLine);
    // The directory has the ending of an input, so that it can be named like one. It is made empty
    // and must be empty at the end.
    ASSERT_EQ(mkdir((work / "dir.nek").c_str(), 0755), 0);

    const ProgramResult result = RunConverterProgram(work.path(), row.arguments);
    EXPECT_EQ(result.exitStatus, row.exitStatus);
    EXPECT_EQ(result.standardOutput, row.standardOutput);
    if (row.errorLine.empty()) {
      EXPECT_EQ(result.standardError, "");
    } else {
      // The expected line is looked for among all of them, since one input may cause several: a
      // directory gives both the line with error 21 and "dir.nek not found".
      const std::vector<std::string> lines = Lines(result.standardError);
      EXPECT_NE(std::find(lines.begin(), lines.end(), row.errorLine), lines.end())
          << result.standardError;
    }
    // Status 2 is that of a wrong command line, which must show the usage besides the line that
    // names the mistake.
    if (row.exitStatus == 2) {
      const std::vector<std::string> lines = Lines(result.standardError);
      EXPECT_NE(std::find(lines.begin(), lines.end(), kUsageLine), lines.end());
    }
    // The five inputs are there in every case, and each converted one adds its document. Comparing
    // the whole listing also finds a temporary file left behind and a document written for an
    // input that failed.
    std::vector<std::string> expected = {"a.nek", "b.nek", "dir.nek", "e.nek", "n.nek"};
    for (const std::string& input : row.written) {
      expected.push_back(input + ".tvnek");
      // rfind with position 0 can match only at the start of the text, so a result of 0 means that
      // the document begins with the declaration.
      EXPECT_EQ(ReadFileBytes(work / (input + ".tvnek")).rfind(kDeclaration, 0), 0u)
          << input;
    }
    EXPECT_EQ(ListDirectory(work.path()), Sorted(expected));
    EXPECT_TRUE(ListDirectory(work / "dir.nek").empty());
  }
}

TEST(Batch, OutputNameThatIsADirectoryIsReportedAndTheBatchGoesOn) {
  TemporaryDirectory work;
  WriteFileBytes(work / "x.nek", kNetHeader);
  WriteFileBytes(work / "y.nek", kNetHeader);
  // The output name is taken by a directory, and the file inside it keeps the directory from being
  // empty, so that it can neither be replaced nor removed without a trace in the checks below.
  ASSERT_EQ(mkdir((work / "x.nek.tvnek").c_str(), 0755), 0);
  WriteFileBytes(work / "x.nek.tvnek/kept", "kept\n");

  const ProgramResult result = RunConverterProgram(work.path(), {"x.nek", "y.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  // The second file is converted after the first has failed: a failed write sets the exit status
  // and does not end the batch.
  EXPECT_EQ(result.standardOutput,
            "'x.nek' Unable to write 'x.nek.tvnek'!\n'y.nek' -> 'y.nek.tvnek'\n");
  EXPECT_EQ(result.standardError, "nek2travix: x.nek.tvnek: Is a directory\n");
  // The listing has no name beyond the inputs, the directory and the one document, so the failed
  // write has left no temporary file.
  EXPECT_EQ(ListDirectory(work.path()),
            (std::vector<std::string>{"x.nek", "x.nek.tvnek", "y.nek", "y.nek.tvnek"}));
  EXPECT_EQ(ListDirectory(work / "x.nek.tvnek"), std::vector<std::string>{"kept"});
  EXPECT_EQ(ReadFileBytes(work / "x.nek.tvnek/kept"), "kept\n");
}

TEST(Batch, FilesTheUserMayNotReadOrWriteAreReportedAndTheBatchGoesOn) {
  TemporaryDirectory work;
  // The converter may run here as another user than the one who made the directory, so the
  // directory must be open to all for a.nek and z.nek to get their documents.
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  WriteFileBytes(work / "a.nek", kNetHeader);
  WriteFileBytes(work / "secret.nek", kNetHeader);
  // With mode 0 even the owner may not read the file. Root could, which is why the run below is an
  // unprivileged one.
  ASSERT_EQ(chmod((work / "secret.nek").c_str(), 0), 0);
  ASSERT_EQ(mkdir((work / "sealed").c_str(), 0777), 0);
  WriteFileBytes(work / "sealed/b.nek", kNetHeader);
  const std::string earlier = "earlier output\n";
  WriteFileBytes(work / "sealed/c.nek", kNetHeader);
  WriteFileBytes(work / "sealed/c.nek.tvnek", earlier);
  // The earlier output may be written by anyone, but its directory may not. That the conversion of
  // c.nek still fails shows that the document comes in as a new entry of the directory and is not
  // written into the old file.
  ASSERT_EQ(chmod((work / "sealed/c.nek.tvnek").c_str(), 0666), 0);
  // The directory is sealed last, after its files are made, since a plain user could make none in
  // it afterwards.
  ASSERT_EQ(chmod((work / "sealed").c_str(), 0555), 0);
  WriteFileBytes(work / "z.nek", kNetHeader);

  // The good files stand first and last, with the three that fail between them, so that the last
  // console line proves that the batch went on.
  const ProgramResult result = RunConverterUnprivileged(
      work.path(), {"a.nek", "secret.nek", "sealed/b.nek", "sealed/c.nek", "z.nek"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardOutput,
            "'a.nek' -> 'a.nek.tvnek'\n"
            "'b.nek' Unable to write 'b.nek.tvnek'!\n"
            "'c.nek' Unable to write 'c.nek.tvnek'!\n"
            "'z.nek' -> 'z.nek.tvnek'\n");
  // The whole of standard error is compared here, so the order of the reports counts too. The
  // unreadable input has two lines here and none on standard output, while a failed write has a
  // line on each.
  EXPECT_EQ(Lines(result.standardError),
            (std::vector<std::string>{
                "Error: can't open file 'secret.nek' (error 13: Permission denied)",
                "secret.nek not found",
                "nek2travix: sealed/b.nek.tvnek: Permission denied",
                "nek2travix: sealed/c.nek.tvnek: Permission denied"}));
  EXPECT_EQ(ListDirectory(work.path()),
            (std::vector<std::string>{"a.nek", "a.nek.tvnek", "sealed", "secret.nek",
                                      "z.nek", "z.nek.tvnek"}));
  EXPECT_EQ(ListDirectory(work / "sealed"),
            (std::vector<std::string>{"b.nek", "c.nek", "c.nek.tvnek"}));
  EXPECT_EQ(ReadFileBytes(work / "sealed/c.nek.tvnek"), earlier);
}

TEST(Batch, ConsoleThatCannotBeWrittenFailsTheRun) {
  // The first three would end with 0 if their output could be written. A wrong option keeps its
  // own status 2, as its message does not go to standard output.
  static const struct {
    std::vector<std::string> arguments;
    int exitStatus;
  } kCases[] = {
      {{"x.nek"}, 1},
      {{"--version"}, 1},
      {{"--help"}, 1},
      {{"-q"}, 2},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.arguments[0]);
    TemporaryDirectory work;
    WriteFileBytes(work / "x.nek", kNetHeader);
    // Writes to /dev/full fail with "no space left". The shell redirects its own standard output
    // with exec, and the converter started after it inherits that.
    const ProgramResult result =
        RunConverterAfterShell(work.path(), "exec >/dev/full", row.arguments);
    EXPECT_EQ(result.exitStatus, row.exitStatus);
    if (row.exitStatus == 1) {
      EXPECT_EQ(result.standardError,
                "nek2travix: the console lines could not be written\n");
    }
    // The document is written even though its console line is lost: the run fails, but the
    // conversion is not undone. The other commands convert nothing.
    EXPECT_EQ(FileExists(work / "x.nek.tvnek"), row.arguments[0] == "x.nek");
  }
}

TEST(Batch, WriteCutShortByTheFileSizeLimitKeepsTheEarlierOutput) {
  TemporaryDirectory work;
  const std::string earlier = "earlier output\n";
  // The 4000 letters of the comment make the document far longer than the 512 bytes that the limit
  // allows, so the write must break off in the middle.
  WriteFileBytes(work / "x.nek", PlaceNet("p", std::string(4000, 'c')));
  WriteFileBytes(work / "x.nek.tvnek", earlier);

  // The limit is counted in blocks of 512 bytes; the console line fits.
  const ProgramResult limited =
      RunConverterAfterShell(work.path(), "trap '' XFSZ; ulimit -f 1", {"x.nek"});
  // A write past the limit raises SIGXFSZ, which by default ends the process. The shell ignores it
  // and the converter inherits that, so the write fails with an error that the converter can
  // report.
  EXPECT_EQ(limited.exitStatus, 1);
  EXPECT_EQ(limited.standardOutput, "'x.nek' Unable to write 'x.nek.tvnek'!\n");
  EXPECT_EQ(ReadFileBytes(work / "x.nek.tvnek"), earlier);
  // The part that was written before the limit must be gone: neither a temporary file nor a
  // shortened document is left.
  EXPECT_EQ(ListDirectory(work.path()),
            (std::vector<std::string>{"x.nek", "x.nek.tvnek"}));

  // Without the limit the same net is written, so the limit was the cause.
  const ProgramResult unlimited =
      RunConverterAfterShell(work.path(), "trap '' XFSZ", {"x.nek"});
  EXPECT_EQ(unlimited.exitStatus, 0);
  EXPECT_EQ(unlimited.standardOutput, "'x.nek' -> 'x.nek.tvnek'\n");
  const std::string written = ReadFileBytes(work / "x.nek.tvnek");
  // The comment is carried over in full, so the document must be longer than its 4000 letters
  // alone.
  EXPECT_GT(written.size(), 4000u);
  EXPECT_EQ(XmlWellFormednessError(written), "");
}

TEST(Batch, FailedConversionKeepsTheEarlierOutput) {
  // An input can fail at its first line, by being empty, or further on. In each case the earlier
  // document must survive byte for byte.
  static const struct {
    const char* what;
    std::string input;
    std::string line;
    std::string reason;
  } kCases[] = {
      {"no header", "not a net\n", "'x.nek' No V4.3 nek file!\n",
       "nek2travix: x.nek:1: first line is not a NEK V4.3 header"},
      {"empty file", "", "'x.nek' No V4.3 nek file!\n",
       "nek2travix: x.nek:1: first line is not a NEK V4.3 header"},
      {"error in line", kBadLine, "'x.nek' error in line 3.\n",
       "nek2travix: x.nek:3: place description line does not match"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    // The earlier output looks like a real document with the usual declaration, so the test
    // compares all of its bytes and not just its beginning.
    const std::string earlier = kDeclaration + "<earlier/>\n";
    WriteFileBytes(work / "x.nek", row.input);
    WriteFileBytes(work / "x.nek.tvnek", earlier);
    const ProgramResult result = RunConverterProgram(work.path(), {"x.nek"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, row.line);
    // The note on the earlier document is joined to the reason with a semicolon, on the same line.
    EXPECT_EQ(result.standardError,
              row.reason + "; the earlier x.nek.tvnek is kept and was not made from this input\n");
    EXPECT_EQ(ReadFileBytes(work / "x.nek.tvnek"), earlier);
    EXPECT_EQ(ListDirectory(work.path()),
              (std::vector<std::string>{"x.nek", "x.nek.tvnek"}));
  }
}

// The reason of a failed file says that an earlier document is kept only
// when there is one: a regular file, or a link to one, of the output name.
TEST(Batch, ReasonSpeaksOfAnEarlierDocumentOnlyWhenThereIsOne) {
  // Each setup is a shell command run in the work directory before the converter. A link counts by
  // what it leads to: one to a file is an earlier document, a dangling one is not, and neither is
  // a directory of that name.
  static const struct {
    const char* setup;
    bool earlierDocument;
  } kCases[] = {
      {"true", false},
      {"echo earlier >x.nek.tvnek", true},
      {"echo earlier >elsewhere && ln -s elsewhere x.nek.tvnek", true},
      {"ln -s nowhere x.nek.tvnek", false},
      {"mkdir x.nek.tvnek", false},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.setup);
    TemporaryDirectory work;
    WriteFileBytes(work / "x.nek", kBadLine);
    const ProgramResult result = RunConverterAfterShell(work.path(), row.setup, {"x.nek"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "'x.nek' error in line 3.\n");
    // Only the end of the line differs between the cases; the reason before it must stay the same.
    EXPECT_EQ(result.standardError,
              "nek2travix: x.nek:3: place description line does not match" +
                  std::string(row.earlierDocument ? "; the earlier x.nek.tvnek is kept and "
                                                    "was not made from this input"
                                                  : "") +
                  "\n");
  }
}

TEST(Batch, OutputNameThatIsALinkIsReplacedAndItsTargetUntouched) {
  for (const bool targetExists : {true, false}) {
    SCOPED_TRACE(targetExists ? "link to a file" : "dangling link");
    TemporaryDirectory work;
    ASSERT_EQ(mkdir((work / "elsewhere").c_str(), 0755), 0);
    if (targetExists) WriteFileBytes(work / "elsewhere/target", "target\n");
    WriteFileBytes(work / "x.nek", kNetHeader);
    // The target of a relative link is looked up from the directory of the link, so this one leads
    // to the file target in elsewhere, if that was made.
    ASSERT_EQ(symlink("elsewhere/target", (work / "x.nek.tvnek").c_str()), 0);

    const ProgramResult result = RunConverterProgram(work.path(), {"x.nek"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "'x.nek' -> 'x.nek.tvnek'\n");
    // The link must have become a file of its own. A document written through the link would leave
    // the link in place and fail here.
    EXPECT_TRUE(IsRegularFile(work / "x.nek.tvnek"));
    EXPECT_EQ(ReadFileBytes(work / "x.nek.tvnek").rfind(kDeclaration, 0), 0u);
    // For the dangling link the directory must stay empty: writing through the link would have
    // made the file target in it.
    EXPECT_EQ(ListDirectory(work / "elsewhere"),
              targetExists ? std::vector<std::string>{"target"}
                           : std::vector<std::string>{});
    if (targetExists) {
      EXPECT_EQ(ReadFileBytes(work / "elsewhere/target"), "target\n");
    }
    EXPECT_EQ(ListDirectory(work.path()),
              (std::vector<std::string>{"elsewhere", "x.nek", "x.nek.tvnek"}));
  }
}

TEST(Batch, NewOutputTakesTheUmaskAndReplacedOutputKeepsItsMode) {
  // A new file gets 0666 less the bits of the umask: 027 leaves 0640 and 077 leaves 0600. A
  // replaced output keeps its mode whatever the umask is, so 0604 stays 0604 under 077, where a
  // new file would get 0600.
  static const struct {
    const char* umask;
    mode_t earlierMode;  // 0: no earlier output
    // The output name is a link to the earlier output, or a dangling one,
    // which the document replaces.
    bool throughLink;
    // The mode that the document must have. Through a link it is that of the link's target, 0604,
    // and for a dangling link that of a new file.
    mode_t expected;
  } kCases[] = {
      {"027", 0, false, 0640},
      {"077", 0, false, 0600},
      {"000", 0, false, 0666},
      {"022", 0640, false, 0640},
      {"077", 0604, false, 0604},
      {"027", 0666, false, 0666},
      {"077", 0604, true, 0604},
      {"027", 0, true, 0640},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(std::string("umask ") + row.umask + ", earlier mode " +
                 std::to_string(row.earlierMode) + (row.throughLink ? " through a link" : ""));
    TemporaryDirectory work;
    WriteFileBytes(work / "x.nek", kNetHeader);
    // The file that holds the earlier output: the output name itself, or the target that the
    // output name links to.
    const std::string earlier = work / (row.throughLink ? "target" : "x.nek.tvnek");
    if (row.earlierMode != 0) {
      WriteFileBytes(earlier, "earlier\n");
      // chmod sets the mode exactly, whatever umask the test itself runs under.
      ASSERT_EQ(chmod(earlier.c_str(), row.earlierMode), 0);
    }
    if (row.throughLink) {
      ASSERT_EQ(symlink("target", (work / "x.nek.tvnek").c_str()), 0);
    }
    // The umask is set in the shell that starts the converter, which inherits it, so the test's
    // own umask does not change.
    const ProgramResult result = RunConverterAfterShell(
        work.path(), std::string("umask ") + row.umask, {"x.nek"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(IsRegularFile(work / "x.nek.tvnek"));
    EXPECT_NE(ReadFileBytes(work / "x.nek.tvnek"), "earlier\n");
    EXPECT_EQ(ModeOf(work / "x.nek.tvnek"), row.expected);
    if (row.throughLink) {
      // This covers the dangling link as well: ModeOf gives 0 for a target that does not exist,
      // and earlierMode is 0 in that case, so a target made by the run would be found.
      EXPECT_EQ(ModeOf(earlier), row.earlierMode) << "the link's target was touched";
      if (row.earlierMode != 0) {
        EXPECT_EQ(ReadFileBytes(earlier), "earlier\n");
      }
    }
  }
}

// The word struct is needed in the return type because stat is also the name of a function. A
// failed lstat is noted with EXPECT_EQ, since ASSERT_EQ can be used only in functions that return
// void, and the zeroed status is returned.
struct stat StatusOf(const std::string& path) {
  struct stat status = {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return status;
}

// The set-user-ID and set-group-ID bits too, which a change of owner may
// clear.
TEST(Batch, ReplacedOutputKeepsItsOwnerAndGroupWhenRunAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
  const passwd* nobody = getpwnam("nobody");
  const group* nogroup = getgrnam("nogroup");
  // Both names must exist on the system. The test stops here if one does not, before the pointers
  // are used.
  ASSERT_TRUE(nobody != nullptr && nogroup != nullptr);
  // 06755 is 0755 with the set-user-ID and set-group-ID bits, 04000 and 02000; 0640 is the plain
  // case.
  for (const mode_t mode : {0640, 06755}) {
    SCOPED_TRACE(::testing::Message() << "earlier mode " << std::oct << mode);
    TemporaryDirectory work;
    WriteFileBytes(work / "x.nek", kNetHeader);
    WriteFileBytes(work / "x.nek.tvnek", "earlier\n");
    // The owner is changed before the mode is set, because chown may clear the two special bits
    // that the mode sets up.
    ASSERT_EQ(chown((work / "x.nek.tvnek").c_str(), nobody->pw_uid, nogroup->gr_gid), 0);
    ASSERT_EQ(chmod((work / "x.nek.tvnek").c_str(), mode), 0);
    const ProgramResult result = RunConverterProgram(work.path(), {"x.nek"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_NE(ReadFileBytes(work / "x.nek.tvnek"), "earlier\n");
    // The status is read anew after the run. The file has new content by then, so owner, group and
    // mode are those given to the new document, not remains of an untouched file.
    const struct stat status = StatusOf(work / "x.nek.tvnek");
    EXPECT_EQ(status.st_uid, nobody->pw_uid);
    EXPECT_EQ(status.st_gid, nogroup->gr_gid);
    EXPECT_EQ(status.st_mode & 07777, mode);
  }
}

// A plain user replacing another's output in a directory open to all: the
// new file stays the user's, with the earlier mode.
TEST(Batch, UnprivilegedRunReplacesAnOutputItMayNotGiveAway) {
  TemporaryDirectory work;
  // Replacing a file takes the right to write in its directory, not in the file itself, so the
  // directory is opened to all.
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  WriteFileBytes(work / "x.nek", kNetHeader);
  WriteFileBytes(work / "x.nek.tvnek", "earlier\n");
  // 0604 gives others the right to read but not to write, and it is a mode that no usual umask
  // gives to a new file, so finding it again shows that it was carried over.
  ASSERT_EQ(chmod((work / "x.nek.tvnek").c_str(), 0604), 0);
  const ProgramResult result = RunConverterUnprivileged(work.path(), {"x.nek"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "'x.nek' -> 'x.nek.tvnek'\n");
  // That the owner cannot be kept is no failure and is not reported.
  EXPECT_EQ(result.standardError, "");
  EXPECT_NE(ReadFileBytes(work / "x.nek.tvnek"), "earlier\n");
  EXPECT_EQ(ListDirectory(work.path()), (std::vector<std::string>{"x.nek", "x.nek.tvnek"}));
  const struct stat status = StatusOf(work / "x.nek.tvnek");
  EXPECT_EQ(status.st_mode & 07777, 0604u);
  // Run by root, the converter works as nobody, and the document belongs to nobody instead of
  // root. Run by a plain user, the test and the converter have the same user.
  EXPECT_EQ(status.st_uid, geteuid() == 0 ? getpwnam("nobody")->pw_uid : geteuid());
}

TEST(Batch, EveryLatin1ByteReachesTheFileUnchanged) {
  std::string text = "\t";
  // The counter is an int because an unsigned char would wrap from 0xFF to 0 and the loop would
  // not end. With the tab in front the text has 225 bytes, among them a quotation mark, so the
  // name must not be taken to end at the first one.
  for (int byte = 0x20; byte <= 0xFF; ++byte) text.push_back(static_cast<char>(byte));
  // The letters around the text make the comment differ from the name, so that the two searches
  // below cannot find the same CDATA section.
  const std::string comment = "A" + text + "Z";
  for (const char* locale : kLocales) {
    SCOPED_TRACE(std::string("LC_ALL=") + locale);
    TemporaryDirectory work;
    WriteFileBytes(work / "x.nek", PlaceNet(text, comment));
    const ProgramResult result = RunConverterProgram(work.path(), {"x.nek"}, locale);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "'x.nek' -> 'x.nek.tvnek'\n");
    const std::string written = ReadFileBytes(work / "x.nek.tvnek");
    // The bytes are looked for as they are, in Latin-1. The text has no "]]>" in it, so one
    // unbroken CDATA section can hold it.
    EXPECT_NE(written.find("<![CDATA[" + text + "]]>"), std::string::npos);
    EXPECT_NE(written.find("<![CDATA[" + comment + "]]>"), std::string::npos);
    // Read back through an XML parser the same text is UTF-8: the byte 0xE9 comes back as 0xC3
    // 0xA9.
    EXPECT_EQ(ReadBackAttributeText(written, "Name"), Latin1ToUtf8(text));
    EXPECT_EQ(ReadBackAttributeText(written, "Comment"), Latin1ToUtf8(comment));
  }
}

TEST(Batch, FileNamesAreBytesUnderEveryLocale) {
  // A name that is UTF-8 is converted, so the two bytes c3 a9 become the one byte e9. A name that
  // is not is taken byte by byte as Latin-1, so a lone e9 or ff stays as it is. Two different
  // names can therefore give the same text in the document.
  static const struct {
    const char* name;
    const char* imported;  // the bytes of "imported" in the iso-8859-1 file
  } kNames[] = {
      {"caf\xc3\xa9.nek", "caf\xe9.nek"},
      {"caf\xe9.nek", "caf\xe9.nek"},
      {"bad\xff.nek", "bad\xff.nek"},
      // Encoded surrogates are no UTF-8; U+FFFE is UTF-8 but no XML letter.
      {"sur\xed\xa0\x80.nek", "sur\xed\xa0\x80.nek"},
      {"non\xef\xbf\xbe.nek", "non&#xFFFD;.nek"},
  };
  // Where the program runs (below the work directory) and what it is given;
  // "@" stands for the name.
  static const struct {
    const char* directory;
    const char* argument;
  } kForms[] = {
      {"sub", "@"}, {"", "sub/@"}, {"", "*.nek"}, {"", "sub/*.nek"}, {"sub", "*"},
  };
  for (const auto& name : kNames) {
    for (const auto& form : kForms) {
      for (const char* locale : kLocales) {
        std::string argument = form.argument;
        // The closing "@" is cut off and the name put in its place: "sub/@" becomes "sub/" and the
        // name. The patterns are left as they are and have to find the file themselves.
        if (argument == "@" || argument == "sub/@")
          argument = argument.substr(0, argument.size() - 1) + name.name;
        SCOPED_TRACE("'" + argument + "' in '" + form.directory + "' under LC_ALL=" +
                     locale);
        TemporaryDirectory work;
        ASSERT_EQ(mkdir((work / "sub").c_str(), 0755), 0);
        WriteFileBytes(work / ("sub/" + std::string(name.name)), kNetHeader);
        // An empty directory stands for the work directory itself.
        const std::string directory =
            *form.directory ? work / form.directory : work.path();

        const ProgramResult result = RunConverterProgram(directory, {argument}, locale);
        const std::string output = std::string(name.name) + ".tvnek";
        EXPECT_EQ(result.exitStatus, 0);
        // The console line gives the name without its directory, byte for byte, for all five forms
        // alike.
        EXPECT_EQ(result.standardOutput, "'" + std::string(name.name) + "' -> '" + output + "'\n");
        EXPECT_EQ(result.standardError, "");
        // The document is written beside its input, also when the converter runs in the directory
        // above.
        EXPECT_EQ(ListDirectory(work / "sub"),
                  (std::vector<std::string>{name.name, output}));
        const std::string written = ReadFileBytes(work / ("sub/" + output));
        // The quotation marks are part of the search, so the attribute must hold the name alone,
        // without the directory it was given with.
        EXPECT_NE(written.find(std::string("imported=\"") + name.imported + "\""),
                  std::string::npos);
        EXPECT_EQ(XmlWellFormednessError(written), "");
      }
    }
  }
}

TEST(Batch, MissingFileIsReportedByTheBytesOfItsName) {
  for (const char* locale : kLocales) {
    SCOPED_TRACE(std::string("LC_ALL=") + locale);
    TemporaryDirectory work;
    // The directory is empty, so both inputs are missing. The first name is not UTF-8 and the
    // second is, and both must be reported with their own bytes under each locale.
    const ProgramResult result =
        RunConverterProgram(work.path(), {"gone\xff.nek", "caf\xc3\xa9.nek"}, locale);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardOutput, "");
    // Each name is looked for as a whole line, so a byte replaced by a question mark or an escape
    // would make the search fail.
    const std::vector<std::string> lines = Lines(result.standardError);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "gone\xff.nek not found"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "caf\xc3\xa9.nek not found"),
              lines.end());
  }
}

}  // namespace
