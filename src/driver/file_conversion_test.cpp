// What one file of the batch leaves for the next: once it was opened,
// whether it was written or failed at its header or in a section, the node
// registry is as at the start; a file that could not be opened is passed
// over without touching it. A file whose content failed it has the line and
// the reason of the failure in its outcome.
#include "driver/file_conversion.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "document/node_registry.h"
#include "document/xml_engine.h"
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

}  // namespace
