// What one file of the batch leaves for the next: once it was opened,
// whether it was written or failed at its header or in a section, the node
// registry is as at the start; a file that could not be opened is passed
// over without touching it. A file whose content failed it has the line and
// the reason of the failure in its outcome.
#include "driver/file_conversion.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "document/node_registry.h"
#include "document/xml_engine.h"
#include "driver/command_line.h"
#include "driver/file_names.h"
#include "support/document_fixture.h"
#include "support/program_runner.h"

namespace {

TEST(FileConversion, EveryOpenedFileLeavesTheRegistryAsAtTheStart) {
  struct FileCase {
    // A file of tests/cases; none of that name for a file that is missing.
    const char* name;
    bool opened;
    bool written;
    size_t failureLine;
    const char* failureReason;
  };
  static const FileCase kCases[] = {
      {"arcs_before_nodes.nek", true, true, 0, ""},
      {"unclosed_place.nek", true, false, 9,
       "place section opened in line 6 not closed before the end of the file"},
      {"header_only.nek", true, true, 0, ""},
      {"unclosed_arc.nek", true, false, 9,
       "arc section opened in line 6 not closed before the end of the file"},
      {"no_header.nek", true, false, 1, "first line is not a NEK V4.3 header"},
      {"control_character_in_name.nek", true, false, 7,
       "control character U+0001 in a transition name"},
      {"missing.nek", false, false, 0, ""},
  };
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  TemporaryDirectory work;
  for (const FileCase& row : kCases) {
    SCOPED_TRACE(row.name);
    if (row.opened)
      WriteFileBytes(work / row.name,
                     ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/" + row.name));
    // An id left over, so that a file that does not reset the registry shows.
    const int32_t leftOver = GetPlaceId(7);

    const FileOutcome outcome = ConvertInputFile(NameFromBytes((work / row.name).c_str()));

    EXPECT_EQ(outcome.written, row.written);
    EXPECT_EQ(outcome.failureLine, row.failureLine);
    EXPECT_EQ(outcome.failureReason, row.failureReason);
    if (!row.opened) {
      EXPECT_EQ(placeIds.at(7), leftOver);
      EXPECT_EQ(nextId, leftOver);
      ResetRegistry();
      continue;
    }
    EXPECT_TRUE(RegistryAsAtTheStart());
  }
}

// Each outcome names the document as written or as it would be, with its
// bytes, and the input's size; a file whose content failed it names none.
TEST(FileConversion, OutcomeHoldsTheDocumentsPathAndTheSizes) {
  static const struct {
    const char* what;
    bool update;
    bool check;
    const char* setup;
    FileStatus status;
    bool named;
    bool bytes;
    // Whether anything stands in the document's place afterwards.
    bool documentThere;
  } kCases[] = {
      {"written", false, false, "", FileStatus::kWritten, true, true, true},
      {"checked", false, true, "", FileStatus::kChecked, true, true, false},
      {"up to date", true, false, "echo d >net.nek.tvnek", FileStatus::kUpToDate, true, false,
       true},
      {"not written", false, false, "mkdir net.nek.tvnek", FileStatus::kFailed, true, true, true},
      {"not converted", false, false, "echo bad >net.nek", FileStatus::kFailed, false, false,
       false},
  };
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  const std::string net = ReadFileBytes(std::string(NEK2TRAVIX_CASES) + "/realistic_net.nek");
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    TemporaryDirectory work;
    WriteFileBytes(work / "net.nek", net);
    if (*row.setup != '\0') {
      ASSERT_EQ(std::system(("cd '" + work.path() + "' && " + row.setup).c_str()), 0);
    }
    const std::string input = ReadFileBytes(work / "net.nek");
    updateOnly = row.update;
    checkOnly = row.check;
    const FileOutcome outcome = ConvertInputFile(NameFromBytes((work / "net.nek").c_str()));
    updateOnly = false;
    checkOnly = false;
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.written, row.status != FileStatus::kFailed);
    EXPECT_EQ(outcome.outputPath, row.named ? work / "net.nek.tvnek" : "");
    EXPECT_EQ(outcome.inputBytes, row.update ? 0u : input.size());
    if (row.status == FileStatus::kWritten) {
      EXPECT_EQ(outcome.outputBytes, ReadFileBytes(work / "net.nek.tvnek").size());
    }
    EXPECT_EQ(outcome.outputBytes > 0, row.bytes);
    EXPECT_EQ(FileExists(work / "net.nek.tvnek"), row.documentThere);
  }
  // A check counts the bytes that the run writes.
  TemporaryDirectory work;
  WriteFileBytes(work / "net.nek", net);
  checkOnly = true;
  const FileOutcome checked = ConvertInputFile(NameFromBytes((work / "net.nek").c_str()));
  checkOnly = false;
  const FileOutcome written = ConvertInputFile(NameFromBytes((work / "net.nek").c_str()));
  EXPECT_EQ(checked.outputBytes, written.outputBytes);
}

}  // namespace
