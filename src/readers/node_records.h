// Place and transition nodes, built once per number from the description
// line of their first section and kept as records of element handles; and
// the conversions of number texts that every reader uses.
#ifndef NEK2TRAVIX_READERS_NODE_RECORDS_H_
#define NEK2TRAVIX_READERS_NODE_RECORDS_H_

#include <cstdint>

#include <wx/string.h>
#include <wx/textfile.h>
#include <xercesc/dom/DOM.hpp>

#include "readers/line_pattern.h"
#include "readers/line_text.h"

// The description lines of places and transitions: name, marking and logic
// flag; name and kind.
extern const LinePattern placeDescriptionPattern;
extern const LinePattern transitionDescriptionPattern;

// Handles into netDocument; the document owns the elements.
struct NodeRecord {
  xercesc::DOMElement* nodeElement = nullptr;
  xercesc::DOMElement* nameGraphics = nullptr;
  xercesc::DOMElement* commentGraphics = nullptr;
  xercesc::DOMElement* markingGraphics = nullptr;
  xercesc::DOMElement* idGraphics = nullptr;
  xercesc::DOMElement* nodeGraphics = nullptr;
};

// The record of the place or transition with this number, built on its
// first request from the description line after the cursor. The cursor
// moves one line on in every case. Null when the description line does not
// match, holds a character XML cannot carry, or is a sentinel line.
NodeRecord* GetPlaceNode(wxTextFile& inputText, int32_t number);
NodeRecord* GetTransitionNode(wxTextFile& inputText, int32_t number);

// The decimal integer the whole text spells (strtol's leading white space
// and sign allowed), limited to the 32-bit range; -1 for any other text.
int32_t TextToInt(const wxString& text);
int32_t TextToInt(const wxChar* text, size_t length);

// Replaces a text that TextToInt converts by the decimal form of its value
// plus one; leaves any other text as it is.
wxString& IncrementNumberText(wxString& text);

// A drawing's net number as the document writes it: the number read, plus
// one as IncrementNumberText gives it.
wxString NetNumberText(const TextSpan& number);

// The decimal form of value, as "%lld" writes it.
wxString DecimalText(long long value);

#endif  // NEK2TRAVIX_READERS_NODE_RECORDS_H_
