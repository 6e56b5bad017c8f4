// The nets under examples/ do what the README says of them: the good ones
// convert into well-formed documents that hold every kind of content, and
// each net under examples/failures/ gives its own failure line.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "support/program_runner.h"

namespace {

const std::string kExamples = NEK2TRAVIX_EXAMPLES;

struct ExampleCase {
  std::string path;  // below examples/
  std::string consoleLine;
  std::string standardError;
  bool written;
  bool outputBlocked;  // a directory stands where the output would go
};

TEST(Examples, EachNetConvertsOrFailsAsDescribed) {
  static const ExampleCase kCases[] = {
      {"minimal.nek", "'minimal.nek' -> 'minimal.nek.tvnek'\n", "", true, false},
      {"workshop.nek", "'workshop.nek' -> 'workshop.nek.tvnek'\n", "", true, false},
      {"failures/not_v43.nek", "'not_v43.nek' No V4.3 nek file!\n",
       "nek2travix: not_v43.nek:1: first line is not a NEK V4.3 header\n", false, false},
      {"failures/error_in_line.nek", "'error_in_line.nek' error in line 14.\n",
       "nek2travix: error_in_line.nek:14: arc graphics line does not match\n", false, false},
      {"failures/unwritable.nek",
       "'unwritable.nek' Unable to write 'unwritable.nek.tvnek'!\n",
       "nek2travix: unwritable.nek.tvnek: Is a directory\n", false, true},
  };
  for (const ExampleCase& row : kCases) {
    SCOPED_TRACE(row.path);
    TemporaryDirectory work;
    const std::string name = row.path.substr(row.path.find_last_of('/') + 1);
    WriteFileBytes(work / name, ReadFileBytes(kExamples + "/" + row.path));
    if (row.outputBlocked) {
      ASSERT_EQ(mkdir((work / (name + ".tvnek")).c_str(), 0755), 0);
    }

    const ProgramResult result = RunConverterProgram(work.path(), {name});
    EXPECT_EQ(result.standardOutput, row.consoleLine);
    EXPECT_EQ(result.standardError, row.standardError);
    EXPECT_EQ(result.exitStatus, row.written ? 0 : 1);
    if (!row.written) continue;
    EXPECT_EQ(XmlWellFormednessError(ReadFileBytes(work / (name + ".tvnek"))), "");
  }
}

TEST(Examples, WorkshopHoldsEveryKindOfContent) {
  TemporaryDirectory work;
  WriteFileBytes(work / "workshop.nek", ReadFileBytes(kExamples + "/workshop.nek"));
  ASSERT_EQ(RunConverterProgram(work.path(), {"workshop.nek"}).exitStatus, 0);
  const std::string document = ReadFileBytes(work / "workshop.nek.tvnek");

  for (const char* kind : {"Place", "Transition", "Comment", "Coarse Place",
                           "Coarse Transition"})
    EXPECT_NE(document.find(std::string("<nodeclass name=\"") + kind + "\">"),
              std::string::npos)
        << kind << " has no node";
  EXPECT_NE(document.find("<edgeclass name=\"Edge\">"), std::string::npos);
  EXPECT_NE(document.find("<point "), std::string::npos) << "no bend point";

  // The four places' logic flags come first, then one transition of each
  // kind in order.
  static const char* const kLogic[] = {"0", "0", "0", "1", "0", "1", "2", "3", "4", "5"};
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(ReadBackAttributeText(document, "Logic", i), kLogic[i]) << i;
  EXPECT_EQ(ReadBackAttributeText(document, "Name", 1), "Fr\xC3\xA4se frei");
  EXPECT_EQ(ReadBackAttributeText(document, "Comment", 0),
            "Teile aus dem \"Lager S\xC3\xBC" "d\"");
  EXPECT_EQ(ReadBackAttributeText(document, "Multiplicity", 1), "2");
}

}  // namespace
