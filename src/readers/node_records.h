// Place and transition nodes, built once per number from the description
// line of their first section; their records are kept in the node registry.
#ifndef NEK2TRAVIX_READERS_NODE_RECORDS_H_
#define NEK2TRAVIX_READERS_NODE_RECORDS_H_

#include <cstdint>

#include <wx/textfile.h>

#include "document/node_registry.h"
#include "readers/line_pattern.h"

// The description lines of places and transitions: name, marking and logic
// flag; name and kind.
extern const LinePattern placeDescriptionPattern;
extern const LinePattern transitionDescriptionPattern;

enum class NodeKind { kPlace, kTransition };

// The record of the place or transition with this number, built on its
// first request from the description line after the cursor. The cursor
// moves one line on in every case. Null when the description line does not
// match, holds a character XML cannot carry, or is a sentinel line, with
// the reason, of the section noted as opened, in failureReason.
NodeRecord* GetNode(NodeKind kind, wxTextFile& inputText, int32_t number);

inline NodeRecord* GetPlaceNode(wxTextFile& inputText, int32_t number) {
  return GetNode(NodeKind::kPlace, inputText, number);
}

inline NodeRecord* GetTransitionNode(wxTextFile& inputText, int32_t number) {
  return GetNode(NodeKind::kTransition, inputText, number);
}

#endif  // NEK2TRAVIX_READERS_NODE_RECORDS_H_
