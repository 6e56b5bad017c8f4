// Worker records as a channel carries them, whole, cut short or garbled,
// for the tests of the records and of the runs that read them.
#ifndef NEK2TRAVIX_TESTS_SUPPORT_RECORD_FRAMES_H_
#define NEK2TRAVIX_TESTS_SUPPORT_RECORD_FRAMES_H_

#include <string>

// A frame holding bytes, as a worker frames its records.
std::string Frame(const std::string& bytes);

// What a worker's record becomes when it is cut short or garbled.
std::string Truncated(const std::string& frame);
std::string Garbled(const std::string& frame);

#endif  // NEK2TRAVIX_TESTS_SUPPORT_RECORD_FRAMES_H_
