// Fuzz target: the fuzzer's bytes become one input file, converted through
// the batch loop exactly as a user's file is, after the program's own
// start-up. Every input must convert
// without a sanitizer report; a document, when one is written, must be
// well-formed XML, and nothing but the input and its document may be left
// in the directory.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <libxml/parser.h>

#include "driver/batch_loop.h"
#include "driver/command_line.h"
#include "places/run_inputs.h"
#include "readers/file_names.h"

namespace {

std::string workDirectory;
std::string inputPath;
std::string outputPath;

void IgnoreXmlMessage(void*, xmlErrorPtr) {}

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "convert_fuzzer: %s\n", what);
  abort();
}

void WriteInput(const uint8_t* data, size_t size) {
  FILE* file = fopen(inputPath.c_str(), "wb");
  if (file == nullptr) Fail("cannot create the input file");
  if (size != 0 && fwrite(data, 1, size, file) != size) Fail("cannot write the input file");
  if (fclose(file) != 0) Fail("cannot close the input file");
}

bool OutputExists() { return access(outputPath.c_str(), F_OK) == 0; }

bool IsWellFormed(const std::string& path) {
  xmlDocPtr document = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
  if (document == nullptr) return false;
  xmlFreeDoc(document);
  return true;
}

// Only the input and, after a success, its document may be there.
bool OnlyExpectedFiles(bool written) {
  DIR* directory = opendir(workDirectory.c_str());
  if (directory == nullptr) return false;
  int files = 0;
  bool expected = true;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    ++files;
    if (name != "in.nek" && !(written && name == "in.nek.tvnek")) expected = false;
  }
  closedir(directory);
  return expected && files == (written ? 2 : 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!StartUp()) Fail("cannot start the library");
  if (!StartXmlEngine()) Fail("cannot start the XML engine");
  xmlSetStructuredErrorFunc(nullptr, IgnoreXmlMessage);
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/nek2travix-fuzz-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a work directory");
  workDirectory = pattern;
  inputPath = workDirectory + "/in.nek";
  outputPath = inputPath + ".tvnek";
  // The per-file console lines would drown the fuzzer's own output.
  if (freopen("/dev/null", "w", stdout) == nullptr) Fail("cannot silence standard output");
  atexit([] {
    unlink(outputPath.c_str());
    unlink(inputPath.c_str());
    rmdir(workDirectory.c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  unlink(outputPath.c_str());
  WriteInput(data, size);
  inputFiles.Clear();
  inputFiles.Add(NameFromBytes(inputPath.c_str()));
  const RunOptions options;
  const bool written =
      ConvertInputFiles(options, DescribeInputs(options, inputFiles, matchedFileIndices));
  if (written != OutputExists()) Fail("the result does not tell whether a document was written");
  if (!OnlyExpectedFiles(written)) Fail("a stray file was left in the directory");
  if (written && !IsWellFormed(outputPath)) Fail("the written document is not well-formed XML");
  return 0;
}
