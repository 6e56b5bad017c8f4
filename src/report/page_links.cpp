/*
 * Makes a link in two steps: the path is made relative by its components alone, without asking the
 * file system, then encoded byte by byte, whatever its encoding.
 */
#include "report/page_links.h"

#include <filesystem>
#include <string_view>

#include "readers/hex_digits.h"

std::string RelativeLink(const std::string& pageDirectory, const std::string& path) {
  std::string directory = pageDirectory;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  const std::string relative =
      std::filesystem::path(path).lexically_relative(directory).native();
  std::string link;
  for (const char c : relative) {
    // Unsigned, since a char from 0x80 up may be negative and would not give its two hex digits.
    const unsigned char byte = c;
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || std::string_view("-._~/").find(byte) !=
                                                           std::string_view::npos;
    if (plain) {
      link += c;
    } else {
      link += '%';
      AppendHexDigits(link, byte, HexLetters::kCapital);
    }
  }
  return link;
}
