/*
 * Runs the tests while wxWidgets stays initialised, or exits with 1 if it cannot start.
 */
#include <gtest/gtest.h>
#include <wx/init.h>

#include "readers/file_names.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wxInitializer library;
  if (!library.IsOk()) return 1;
  UseByteFileNames();
  return RUN_ALL_TESTS();
}
