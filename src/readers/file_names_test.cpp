// File names as bytes: every byte survives the trip through the library's
// file-name conversion, base names are cut at either separator, and a
// name's letters are what an XML document can carry.
#include "readers/file_names.h"

#include <string>

#include <gtest/gtest.h>

namespace {

std::string Utf8(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

TEST(FileNames, EveryByteRoundTripsThroughTheLibrary) {
  std::string all;
  for (int byte = 1; byte <= 0xFF; ++byte) all.push_back(static_cast<char>(byte));
  const wxString name = NameFromBytes(all.c_str());
  EXPECT_EQ(name.length(), all.size());
  EXPECT_EQ(NameBytes(name), all);
  const wxCharBuffer opened = name.fn_str();
  EXPECT_EQ(std::string(opened.data()), all);
}

TEST(FileNames, BaseNameCutsAtEitherSeparator) {
  static const struct {
    const char* name;
    const char* base;
  } kCases[] = {
      {"net.nek", "net.nek"},
      {"nets/net.nek", "net.nek"},
      {"/data/old/net.nek", "net.nek"},
      {"nets\\net.nek", "net.nek"},
      {"c:\\nets/old\\net.nek", "net.nek"},
      {"nets\\old/net.nek", "net.nek"},
      {"nets/", ""},
      {"./caf\xc3\xa9.nek", "caf\xc3\xa9.nek"},
      {"\xff/bad\xff.nek", "bad\xff.nek"},
      {"", ""},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(NameBytes(BaseName(NameFromBytes(row.name))), row.base) << row.name;
  }
}

TEST(FileNames, LettersDecodeUtf8ElseLatin1AndAreXmlCharacters) {
  static const struct {
    const char* name;
    const char* letters;  // as UTF-8
  } kCases[] = {
      {"net.nek", "net.nek"},
      {"caf\xc3\xa9.nek", "caf\xc3\xa9.nek"},
      {"\xe2\x82\xac \xf0\x9f\x98\x80", "\xe2\x82\xac \xf0\x9f\x98\x80"},
      {"caf\xe9.nek", "caf\xc3\xa9.nek"},
      {"bad\xff.nek", "bad\xc3\xbf.nek"},
      // One byte that is not UTF-8 makes the whole name Latin-1.
      {"\xc3\xa9\xff", "\xc3\x83\xc2\xa9\xc3\xbf"},
      {"over\xc0\xaf", "over\xc3\x80\xc2\xaf"},
      {"half\xc3", "half\xc3\x83"},
      {"surrogate\xed\xa0\x80", "surrogate\xc3\xad\xc2\xa0\xc2\x80"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {"del\x7f next\xc2\x85", "del\x7f next\xc2\x85"},
      {"ctl\x01\x1f", "ctl\xef\xbf\xbd\xef\xbf\xbd"},
      {"non\xef\xbf\xbe\xef\xbf\xbf", "non\xef\xbf\xbd\xef\xbf\xbd"},
      {"", ""},
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(Utf8(NameLetters(NameFromBytes(row.name))), row.letters) << row.name;
  }
}

}  // namespace
