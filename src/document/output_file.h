// Output files that replace an earlier file only when complete: the text
// goes to a temporary file beside the output, which is renamed over it.
#ifndef NEK2TRAVIX_DOCUMENT_OUTPUT_FILE_H_
#define NEK2TRAVIX_DOCUMENT_OUTPUT_FILE_H_

#include <cstdio>
#include <string>

#include <xercesc/framework/XMLFormatter.hpp>

// An output being written; path names are the file names' bytes.
struct PendingOutput {
  std::string finalPath;
  std::string tempPath;
  FILE* stream = nullptr;
  bool failed = false;
};

// Called before each block of output is passed to the file, so that the
// driver can show how a long write goes; none when empty.
extern void (*outputBlockHook)();

// Reads the process's file creation mask; call once before any output.
void CaptureCreationMask();

// Makes SIGINT, SIGTERM and SIGHUP remove the temporary file being written,
// if any, before the process dies of the signal.
void RemoveTemporaryFileOnSignal();

// Creates the temporary file for finalPath. False when it cannot be made.
bool BeginOutput(const std::string& finalPath, PendingOutput& output);

// Appends bytes to the output; a failure is remembered in output.failed.
void WriteOutput(PendingOutput& output, const void* bytes, size_t count);

// Closes the temporary file, gives it the mode the output should have and
// renames it over the output name. On any failure the temporary file is
// removed and false is returned.
bool CommitOutput(PendingOutput& output);

// Closes and removes the temporary file without touching the output.
void AbandonOutput(PendingOutput& output);

// The engine's byte sink, streaming serialised text into a PendingOutput.
// The engine hands over a few bytes at a time; they are gathered here and
// passed on in large blocks, and flush() passes on the rest.
class OutputFormatTarget : public xercesc::XMLFormatTarget {
 public:
  explicit OutputFormatTarget(PendingOutput& output) : output_(output) {}
  void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                  xercesc::XMLFormatter* const formatter) override;
  void flush() override;

 private:
  static constexpr size_t kBlockSize = 64 * 1024;
  // Passes on the bytes gathered so far, then gathers or passes on bytes.
  void PassOnBlockThen(const XMLByte* bytes, size_t count);

  PendingOutput& output_;
  size_t used_ = 0;
  XMLByte block_[kBlockSize];
};

#endif  // NEK2TRAVIX_DOCUMENT_OUTPUT_FILE_H_
