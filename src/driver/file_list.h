// The list of files that --files-from names: read whole from a file or
// from standard input, its names separated by line ends or by NUL bytes,
// each name taken as the bytes it is; the place in the list of a name
// that no file can have.
#ifndef NEK2TRAVIX_DRIVER_FILE_LIST_H_
#define NEK2TRAVIX_DRIVER_FILE_LIST_H_

#include <poll.h>
#include <sys/types.h>

#include <string>
#include <vector>

// The system calls through which a list is opened, read, waited for and
// closed; a test replaces one to make it fail.
struct ListCalls {
  int (*open)(const char* path, int flags);
  ssize_t (*read)(int descriptor, void* bytes, size_t size);
  int (*poll)(pollfd* descriptors, nfds_t count, int timeout);
  int (*close)(int descriptor);
};

extern ListCalls listCalls;

// The names of the list at path, "-" standing for standard input, each
// ended by separator or by the end of the list; an empty name is passed
// over. False, said on standard error with the system's reason, when the
// list could not be read whole; names then holds none of it.
bool ReadFileList(const std::string& path, char separator, std::vector<std::string>& names);

// True, with "PATH:LINE" in place, the line counted from 1, when name is a
// name of the last list of lines read that holds a NUL byte, which no file
// name can: no file is looked up by it. A name on two lines has the first.
bool ListPlaceOfNameHoldingNul(const std::string& name, std::string& place);

#endif  // NEK2TRAVIX_DRIVER_FILE_LIST_H_
