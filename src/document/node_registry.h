// The node registry of the file being converted: element ids drawn from one
// counter, the id each input node number received, the records of the
// place and transition nodes already built, how many elements of each kind
// the document holds, and the flag of a failed section.
#ifndef NEK2TRAVIX_DOCUMENT_NODE_REGISTRY_H_
#define NEK2TRAVIX_DOCUMENT_NODE_REGISTRY_H_

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <xercesc/dom/DOM.hpp>

// Handles into netDocument; the document owns the elements.
struct NodeRecord {
  xercesc::DOMElement* nodeElement = nullptr;
  xercesc::DOMElement* nameGraphics = nullptr;
  xercesc::DOMElement* commentGraphics = nullptr;
  xercesc::DOMElement* markingGraphics = nullptr;
  xercesc::DOMElement* idGraphics = nullptr;
  xercesc::DOMElement* nodeGraphics = nullptr;
};

// Input node number to element id.
using IdTable = std::unordered_map<int32_t, int32_t>;
// Element id to the record of the node built for it.
using RecordTable = std::unordered_map<int32_t, NodeRecord>;

// Added to the counter value drawn for a comment to give its graphic an id.
constexpr int commentIdOffset = 50000;

extern int32_t nextId;
extern RecordTable placeNodes;
extern RecordTable transitionNodes;
extern IdTable placeIds;
extern IdTable transitionIds;
extern IdTable coarseIds;

// Set when a section failed; the file is then not written.
extern bool errorFlag;

// The kinds of element counted as the readers build them. A graphic is
// every `graphic` element: each drawing of a node or an arc, and each
// label's place in a drawing.
enum class BuiltElement {
  kPlace,
  kTransition,
  kCoarsePlace,
  kCoarseTransition,
  kArc,
  kComment,
  kGraphic,
};
constexpr size_t builtElementKinds = 7;

// How many elements of each kind the document holds, by BuiltElement.
extern uint64_t builtElementCounts[builtElementKinds];

void CountBuiltElement(BuiltElement kind);

// The element id of a place, transition or coarse node number; the first
// request for a number in a file draws the next counter value.
int32_t GetPlaceId(int32_t number);
int32_t GetTransitionId(int32_t number);
int32_t GetCoarseId(int32_t number);

// Draws the next counter value for a comment and gives the id of the
// comment's graphic: that value plus commentIdOffset. No table keeps it.
long long DrawCommentId();

// Empties the registry for the next file: drops the node records, clears
// the tables, the counts and errorFlag, and sets nextId back to 1.
bool ResetRegistry();

#endif  // NEK2TRAVIX_DOCUMENT_NODE_REGISTRY_H_
