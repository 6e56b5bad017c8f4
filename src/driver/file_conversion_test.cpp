// What one file of the batch leaves for the next: once it was opened,
// whether it was written or failed at its header or in a section, the node
// registry is as at the start; a file that could not be opened is passed
// over without touching it. A file whose content failed it has the line and
// the reason of the failure in its outcome. A file read whole into its
// document has the counts of that document's elements, the bytes it read
// and the time it took.
#include "driver/file_conversion.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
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

// The XPath of each count's elements in a written document.
struct CountedElements {
  const char* what;
  uint64_t DocumentCounts::*count;
  const char* path;
};

const CountedElements kCountedElements[] = {
    {"places", &DocumentCounts::places, "/Travix/nodeclasses/nodeclass[@name='Place']/node"},
    {"transitions", &DocumentCounts::transitions,
     "/Travix/nodeclasses/nodeclass[@name='Transition']/node"},
    {"coarse places", &DocumentCounts::coarsePlaces,
     "/Travix/nodeclasses/nodeclass[@name='Coarse Place']/node"},
    {"coarse transitions", &DocumentCounts::coarseTransitions,
     "/Travix/nodeclasses/nodeclass[@name='Coarse Transition']/node"},
    {"arcs", &DocumentCounts::arcs, "/Travix/edgeclasses/edgeclass/edge"},
    {"comments", &DocumentCounts::comments,
     "/Travix/nodeclasses/nodeclass[@name='Comment']/node"},
    {"graphics", &DocumentCounts::graphics, "//graphic"},
};

TEST(FileConversion, CountsBytesAndTimeAreThoseOfTheFileAndItsDocument) {
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  TemporaryDirectory work;
  std::vector<std::string> nets;
  for (const std::string& directory :
       {std::string(NEK2TRAVIX_CASES), std::string(NEK2TRAVIX_EXAMPLES),
        std::string(NEK2TRAVIX_EXAMPLES) + "/failures"}) {
    for (const std::string& name : ListDirectory(directory)) {
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".nek") != 0) continue;
      WriteFileBytes(work / name, ReadFileBytes(directory + "/" + name));
      nets.push_back(name);
    }
  }
  // Bytes the library could take for a byte order mark, and every kind of
  // line end, the last line without one.
  WriteFileBytes(work / "marked.nek", "\xef\xbb\xbf" + kNetHeader);
  WriteFileBytes(work / "line_ends.nek", "# NEK V4.3 petri net\r\nx\ry\n\nlast");
  nets.insert(nets.end(), {"marked.nek", "line_ends.nek"});
  // Read whole into its document, which cannot be written.
  ASSERT_EQ(mkdir((work / "unwritable.nek.tvnek").c_str(), 0755), 0);
  std::map<std::string, uint64_t> seen;
  for (const std::string& name : nets) {
    SCOPED_TRACE(name);
    const FileOutcome outcome = ConvertInputFile(NameFromBytes((work / name).c_str()));
    EXPECT_EQ(outcome.inputBytes, ReadFileBytes(work / name).size());
    EXPECT_GT(outcome.seconds, 0);
    EXPECT_LT(outcome.seconds, 10);
    const bool readWhole = outcome.written || name == "unwritable.nek";
    EXPECT_EQ(outcome.counts.built, readWhole);
    if (!outcome.written) continue;
    const std::string document = ReadFileBytes(work / (name + ".tvnek"));
    for (const CountedElements& counted : kCountedElements) {
      EXPECT_EQ(static_cast<long>(outcome.counts.*counted.count),
                CountOfNodes(document, counted.path))
          << counted.what;
      seen[counted.what] += outcome.counts.*counted.count;
    }
  }
  for (const CountedElements& counted : kCountedElements)
    EXPECT_GT(seen[counted.what], 0u) << "no net holds " << counted.what;
}

}  // namespace
