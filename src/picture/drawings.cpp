/*
 * Judges the texts and drawings a picture is made from: which texts are numbers, which
 * multiplicities show, and which drawings have a place. ReadCoordinate builds on IsNumber, and
 * UnplacedDrawings counts arcs through IsPlaced, so one unplaced node also makes every arc that
 * ends at it count as unplaced.
 */
#include "picture/drawings.h"

namespace {

// More digits than this give coordinates no picture can show.
constexpr size_t kMostDigits = 15;

}  // namespace

bool IsNumber(std::u16string_view text) {
  return !text.empty() && text.find_first_not_of(u"0123456789") == std::u16string_view::npos;
}

bool MultiplicityShown(std::u16string_view multiplicity) {
  return !multiplicity.empty() && multiplicity != u"1";
}

bool IsPlaced(const NetDrawings& net, const ArcDrawing& arc) {
  // The kNoNode tests must come first, as kNoNode is no index into net.nodes.
  return arc.pointsPlaced && arc.source != kNoNode && arc.target != kNoNode &&
         net.nodes[arc.source].placed && net.nodes[arc.target].placed;
}

bool ReadCoordinate(std::u16string_view text, double& value) {
  const bool negative = !text.empty() && text[0] == u'-';
  const std::u16string_view digits = text.substr(negative ? 1 : 0);
  // On failure value is left as it was; "-" fails because no digits follow the sign.
  if (!IsNumber(digits) || digits.size() > kMostDigits) return false;
  long long magnitude = 0;
  for (const char16_t digit : digits) magnitude = magnitude * 10 + (digit - u'0');
  value = static_cast<double>(negative ? -magnitude : magnitude);
  return true;
}

std::vector<std::u16string_view> CommentLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find_first_of(u"\n\r", start);
    const std::u16string_view line = text.substr(start, end - start);
    if (!(lines.empty() && line.empty() && end == 0)) lines.push_back(line);
    if (end == std::u16string_view::npos) return lines;
    start = end + 1;
    // Only two different characters pair up: in "one\n\r\n\rtwo" the breaks are at 3-4 and 5-6,
    // which gives "one", "" and "two".
    if (start < text.size() && text[start] != text[end] &&
        (text[start] == u'\n' || text[start] == u'\r'))
      ++start;
  }
}

uint64_t UnplacedDrawings(const std::vector<NetDrawings>& nets) {
  uint64_t unplaced = 0;
  for (const NetDrawings& net : nets) {
    for (const NodeDrawing& node : net.nodes) unplaced += node.placed ? 0 : 1;
    for (const ArcDrawing& arc : net.arcs) unplaced += IsPlaced(net, arc) ? 0 : 1;
  }
  return unplaced;
}
