// The reading of a document's drawings as its reader will place them,
// gathered by net while the serializer writes the document: every node's
// graphic at its position with its name at the name's label offset, every
// arc's graphic from the graphic its source names through its points to
// the graphic its target names, and every comment at its position. Texts
// and numbers are those written; a drawing that cannot be placed is kept
// and marked so.
#ifndef NEK2TRAVIX_PICTURE_NET_DRAWINGS_H_
#define NEK2TRAVIX_PICTURE_NET_DRAWINGS_H_

#include <memory>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "picture/drawings.h"

// Gathers the drawings of one document from the serializer that writes
// it: shown each element as it is written, it reads a node or edge whole
// as its element comes, while the engine has it in the cache, and lets
// every element be written. A walk that begins again gathers anew. The
// views point into the document, which must stay as it is while they
// are used.
class DrawingsReader : public xercesc::DOMLSSerializerFilter {
 public:
  DrawingsReader();
  ~DrawingsReader() override;

  FilterAction acceptNode(const xercesc::DOMNode* node) const override;
  ShowType getWhatToShow() const override;

  // Takes the drawings of the last walk, the nets in the order of their
  // numbers (others after them, in the order of their texts).
  std::vector<NetDrawings> Drawings();

 private:
  class Walk;
  // What the serializer shows changes the walk, though it sees the filter
  // as const.
  std::unique_ptr<Walk> walk_;
};

#endif  // NEK2TRAVIX_PICTURE_NET_DRAWINGS_H_
