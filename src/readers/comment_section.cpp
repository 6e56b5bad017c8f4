/*
 * Reads a comment section into one node element with a node graphic, a label graphic and the text
 * as CDATA. ReadCommentSection builds the elements from the description line first, and
 * ReadCommentText then gathers the remaining lines, each cleaned by StripCommentTextLine. The body
 * is free text, so it is not read as drawing lines are.
 */
#include "readers/comment_section.h"

#include "document/element_names.h"
#include "document/element_shapes.h"
#include "document/net_document.h"
#include "document/node_registry.h"
#include "document/xml_text.h"
#include "readers/line_pattern.h"
#include "readers/line_text.h"
#include "readers/number_text.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"

using namespace xercesc;

const LinePattern commentPattern(".+ N ([0-9]+) ([0-9]+) ([0-9]+)");

namespace {

// Takes the first indent of four blanks out of a text line of a comment
// section and strips its enclosing quotes; no escape is undone there.
void StripCommentTextLine(wxString& line) {
  // The four blanks are taken out at the first place they occur, even inside the line. A line of
  // four blanks and then "a" in quotes becomes a.
  const size_t indent = line.find(L"    ");
  if (indent != wxString::npos) line.erase(indent, 4);
  if (line.StartsWith(L"\"")) line.erase(0, 1);
  // A line that was a lone quote is empty by now, and nothing more may be removed from it.
  if (!line.empty() && line.EndsWith(L"\"")) line.RemoveLast();
}

// Gathers the text lines up to the line that is exactly "}".
bool ReadCommentText(wxTextFile& inputText, wxString& commentText) {
  wxString line = inputText.GetNextLine();
  // The line is compared untrimmed, so an indented "}" is text of the comment.
  while (line != L"}") {
    // Ends the loop when the closing line never comes.
    if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return FailUnclosed();
    if (HoldsNonXmlCharacter(line)) return FailOnControlCharacter(line, "text");
    StripCommentTextLine(line);
    // The break goes before each line, so a text that is not empty starts with one.
    commentText += L"\n\r";
    commentText += line;
    line = inputText.GetNextLine();
  }
  return true;
}

}  // namespace

bool ReadCommentSection(wxTextFile& inputText) {
  NoteSectionOpened("comment", inputText.GetCurrentLine());
  if (netDocument == nullptr) return FailWithoutDocument();
  const wxString& descriptionLine = inputText.GetNextLine();
  if (IsSentinelLine(inputText, inputText.GetCurrentLine())) return FailUnclosed();
  TextSpan groups[3];
  if (!MatchGroups(commentPattern, descriptionLine, groups, 3))
    return FailUnmatched("description");
  // Drawn only once the description has matched, so a failed match uses up no id.
  const XmlText commentId(DrawCommentId());
  const XmlText net(NetNumberText(groups[0]));

  DOMElement* node = CreateNodeElement(commentClassElement);
  CountBuiltElement(BuiltElement::kComment);
  node->setAttribute(kNetAttribute, net);
  DOMElement* attribute = AppendElement(node, kAttributeTag);
  attribute->setAttribute(kNameAttribute, kCommentField);
  DOMElement* labelGraphics = AppendElement(attribute, kGraphicsTag);
  DOMElement* nodeGraphics = AppendElement(node, kGraphicsTag);
  AppendNodeGraphic(nodeGraphics, commentId, net, groups[1].ToXml(),
                    groups[2].ToXml(), u"");
  AppendLabelGraphic(labelGraphics, commentId, net, u"", u"");

  wxString commentText;
  if (!ReadCommentText(inputText, commentText)) return false;
  // Appended last, so the text follows the graphics element inside the attribute.
  AppendCData(attribute, XmlText(commentText));
  return true;
}
