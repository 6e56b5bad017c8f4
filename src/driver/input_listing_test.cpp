// The lines of --list for inputs whose documents can and cannot be named:
// a working directory that cannot be named leaves a relative name under -o
// without a document path, which the listing says and fails on, and every
// other input is listed all the same.
#include "driver/input_listing.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "options/run_options.h"
#include "places/document_places.h"
#include "places/run_inputs.h"

namespace {

char* NoWorkingDirectory(char*, size_t) {
  errno = ENOENT;
  return nullptr;
}

TEST(InputListing, DocumentThatCannotBeNamedIsSaidAndFailsTheListing) {
  const PlaceCalls saved = placeCalls;
  placeCalls.workingDirectory = NoWorkingDirectory;
  RunOptions options;
  options.outputDirectory = "out";
  std::string line;
  std::string complaint;
  EXPECT_FALSE(ListingLine(options, DescribeInput(options, "sub/a.nek", false), line, complaint));
  EXPECT_EQ(line, "sub/a.nek -> out/sub/a.nek.tvnek\n");
  EXPECT_EQ(complaint, "nek2travix: out/sub/a.nek.tvnek: the working directory cannot be "
                       "named: No such file or directory\n");
  EXPECT_TRUE(ListingLine(options, DescribeInput(options, "/srv/b.nek", true), line, complaint));
  EXPECT_EQ(line, "/srv/b.nek -> out/srv/b.nek.tvnek\n");

  wxArrayString files;
  files.Add("a.nek");
  files.Add("/srv/b.nek");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ListInputs(options, DescribeInputs(options, files, {})));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "a.nek -> out/a.nek.tvnek\n/srv/b.nek -> out/srv/b.nek.tvnek\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "nek2travix: out/a.nek.tvnek: the working directory cannot be named: No such "
            "file or directory\n");
  placeCalls = saved;
}

}  // namespace
