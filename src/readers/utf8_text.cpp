#include "readers/utf8_text.h"

#include <cstddef>

namespace {

// The lead bytes of well-formed UTF-8 sequences, each range with the
// length of its sequences and the range its second byte must lie in; every
// later byte lies in 0x80 to 0xBF.
struct Utf8Lead {
  char32_t first;
  char32_t last;
  size_t length;
  char32_t secondLow;
  char32_t secondHigh;
};

const Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

char32_t ByteAt(const wxString& bytes, size_t at) { return bytes[at].GetValue(); }

char32_t ByteAt(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}

// The length of the well-formed sequence at bytes[at], with its character
// in code; 0 when none begins there.
template <typename Bytes>
size_t SequenceAt(const Bytes& bytes, size_t at, char32_t& code) {
  const char32_t lead = ByteAt(bytes, at);
  if (lead < 0x80) {
    code = lead;
    return 1;
  }
  for (const Utf8Lead& range : kUtf8Leads) {
    if (lead < range.first || lead > range.last) continue;
    if (bytes.length() - at < range.length) return 0;
    code = lead & (0x7F >> range.length);
    for (size_t i = 1; i < range.length; ++i) {
      const char32_t next = ByteAt(bytes, at + i);
      if (next < (i == 1 ? range.secondLow : 0x80) || next > (i == 1 ? range.secondHigh : 0xBF))
        return 0;
      code = code << 6 | (next & 0x3F);
    }
    return range.length;
  }
  return 0;
}

}  // namespace

Utf8Form Utf8FormOf(const wxString& bytes) {
  Utf8Form form = Utf8Form::kAscii;
  char32_t code = 0;
  for (size_t at = 0; at < bytes.length();) {
    const size_t length = SequenceAt(bytes, at, code);
    if (length == 0) return Utf8Form::kMalformed;
    if (length > 1) form = Utf8Form::kMultiByte;
    at += length;
  }
  return form;
}

bool DecodeUtf8(wxString& bytes) {
  wxString decoded;
  decoded.reserve(bytes.length());
  char32_t code = 0;
  for (size_t at = 0; at < bytes.length();) {
    const size_t length = SequenceAt(bytes, at, code);
    if (length == 0) return false;
    decoded += wxUniChar(static_cast<wxUint32>(code));
    at += length;
  }
  bytes = decoded;
  return true;
}

bool MendUtf8(const std::string& bytes, std::string& text) {
  text.clear();
  bool wellFormed = true;
  char32_t code = 0;
  for (size_t at = 0; at < bytes.size();) {
    const size_t length = SequenceAt(bytes, at, code);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      wellFormed = false;
      ++at;
      continue;
    }
    text.append(bytes, at, length);
    at += length;
  }
  return wellFormed;
}
