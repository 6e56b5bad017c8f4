// The readers of P and T sections: a place or transition, its comment and
// one node graphic plus label graphics for every drawing of it.
#ifndef NEK2TRAVIX_READERS_PLACE_TRANSITION_SECTIONS_H_
#define NEK2TRAVIX_READERS_PLACE_TRANSITION_SECTIONS_H_

#include <wx/string.h>
#include <wx/textfile.h>

#include "readers/line_pattern.h"

// The graphics lines of places and transitions: mode, graphic number, net
// number, position and name label offsets.
extern const LinePattern placeGraphicsPattern;
extern const LinePattern transitionGraphicsPattern;

// argument is the text after the opening brace, without leading white
// space. On success the cursor stands on the closing "}" line; on failure
// on the line that failed the section, with the reason in failureReason.
bool ReadPlaceSection(wxTextFile& inputText, const wxString& argument);
bool ReadTransitionSection(wxTextFile& inputText, const wxString& argument);

#endif  // NEK2TRAVIX_READERS_PLACE_TRANSITION_SECTIONS_H_
