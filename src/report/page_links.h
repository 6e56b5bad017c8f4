// The links of the report page: the path of a file relative to the
// page's directory, each byte that a URL cannot carry as it is
// percent-encoded.
#ifndef NEK2TRAVIX_REPORT_PAGE_LINKS_H_
#define NEK2TRAVIX_REPORT_PAGE_LINKS_H_

#include <string>

// The link from a page in the directory pageDirectory to the file at
// path, both absolute and without "." or ".." components: the path
// relative to that directory, each byte outside the letters, digits and
// "-._~/" as %XX.
std::string RelativeLink(const std::string& pageDirectory, const std::string& path);

#endif  // NEK2TRAVIX_REPORT_PAGE_LINKS_H_
