// The writing of a document's picture: an SVG file with one labelled panel
// for each net, laid out as the panel layout says. Places are circles with
// their marking, transitions rectangles, filled for the logic kinds and
// with any kind but 0 written inside; coarse nodes have a double outline.
// Arcs run from their source through their points to their target, with
// an arrowhead there and the multiplicity when it is not 1. Names and
// multiplicities have their label offsets as the place of the text's top
// left corner; comments have their position so. A drawing that cannot be
// placed is drawn dashed in red below its panel's drawing, with its
// caption. The picture's view box is its drawing, shown no larger than
// fits in kLargestSide pixels.
#ifndef NEK2TRAVIX_PICTURE_NET_PICTURE_H_
#define NEK2TRAVIX_PICTURE_NET_PICTURE_H_

#include <cstdint>
#include <vector>

#include <xercesc/framework/XMLFormatter.hpp>

#include "document/output_file.h"
#include "picture/drawings.h"

// Writes the picture of a document's drawings into target, as UTF-8;
// unplaced gets the number of drawings that could not be placed.
void DrawNetPicture(const std::vector<NetDrawings>& nets, xercesc::XMLFormatTarget& target,
                    uint64_t& unplaced);

// The same into an output file.
void WriteNetPicture(const std::vector<NetDrawings>& nets, PendingOutput& output,
                     uint64_t& unplaced);

#endif  // NEK2TRAVIX_PICTURE_NET_PICTURE_H_
