// The reader of A sections: one edge with its end point ids, multiplicity,
// and a graphic with its bend points for every drawing of the arc.
#ifndef NEK2TRAVIX_READERS_ARC_SECTION_H_
#define NEK2TRAVIX_READERS_ARC_SECTION_H_

#include <cstdint>

#include <wx/string.h>
#include <wx/textfile.h>
#include <xercesc/dom/DOM.hpp>

#include "readers/line_pattern.h"

// The description line of an arc, whose group is the multiplicity, and its
// graphics lines: mode, numbers, end points, label offsets and bend points.
extern const LinePattern arcDescriptionPattern;
extern const LinePattern arcGraphicsPattern;

// On success the cursor stands on the closing "}" line; on failure on the
// line that failed the section, with the reason in failureReason.
bool ReadArcSection(wxTextFile& inputText);

// The element id of an end point as decimal text: kind "P", "T" or "V" and
// the node's number; "#####" for any other kind.
wxString EndpointId(const wxString& kind, int32_t number);

// Appends a `points` element with the given count and one `point` per pair
// of the blank-separated coordinates; a lone last x gets an empty y.
bool AppendPoints(xercesc::DOMElement* graphic, const wxString& count,
                  const wxString& coordinates);

#endif  // NEK2TRAVIX_READERS_ARC_SECTION_H_
