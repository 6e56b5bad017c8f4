// The names of the document's parts, spelled once for the units that build
// the document and for those that read it back: the tags of its elements,
// the names of their XML attributes, the names of its node and edge
// classes, and the names its `attribute` elements give the texts of nodes
// and edges (called fields here, so as not to be taken for XML attributes).
#ifndef NEK2TRAVIX_DOCUMENT_ELEMENT_NAMES_H_
#define NEK2TRAVIX_DOCUMENT_ELEMENT_NAMES_H_

#include <xercesc/util/XercesDefs.hpp>

inline constexpr XMLCh kTravixTag[] = u"Travix";
inline constexpr XMLCh kNetClassTag[] = u"netclass";
inline constexpr XMLCh kNodeClassesTag[] = u"nodeclasses";
inline constexpr XMLCh kNodeClassTag[] = u"nodeclass";
inline constexpr XMLCh kEdgeClassesTag[] = u"edgeclasses";
inline constexpr XMLCh kEdgeClassTag[] = u"edgeclass";
inline constexpr XMLCh kNodeTag[] = u"node";
inline constexpr XMLCh kEdgeTag[] = u"edge";
inline constexpr XMLCh kAttributeTag[] = u"attribute";
inline constexpr XMLCh kGraphicsTag[] = u"graphics";
inline constexpr XMLCh kGraphicTag[] = u"graphic";
inline constexpr XMLCh kPointsTag[] = u"points";
inline constexpr XMLCh kPointTag[] = u"point";

inline constexpr XMLCh kVersionAttribute[] = u"version";
inline constexpr XMLCh kRevisionAttribute[] = u"revision";
inline constexpr XMLCh kImportedAttribute[] = u"imported";
inline constexpr XMLCh kNameAttribute[] = u"name";
inline constexpr XMLCh kIdAttribute[] = u"id";
inline constexpr XMLCh kNetAttribute[] = u"net";
inline constexpr XMLCh kLogicAttribute[] = u"logic";
inline constexpr XMLCh kCoarseAttribute[] = u"coarse";
inline constexpr XMLCh kSourceAttribute[] = u"source";
inline constexpr XMLCh kTargetAttribute[] = u"target";
inline constexpr XMLCh kStateAttribute[] = u"state";
inline constexpr XMLCh kXAttribute[] = u"x";
inline constexpr XMLCh kYAttribute[] = u"y";
inline constexpr XMLCh kXoffAttribute[] = u"xoff";
inline constexpr XMLCh kYoffAttribute[] = u"yoff";
inline constexpr XMLCh kGrparentAttribute[] = u"grparent";
inline constexpr XMLCh kCountAttribute[] = u"count";

inline constexpr XMLCh kPetriNetClass[] = u"Petri Net";
inline constexpr XMLCh kPlaceClass[] = u"Place";
inline constexpr XMLCh kTransitionClass[] = u"Transition";
inline constexpr XMLCh kCommentClass[] = u"Comment";
inline constexpr XMLCh kCoarsePlaceClass[] = u"Coarse Place";
inline constexpr XMLCh kCoarseTransitionClass[] = u"Coarse Transition";
inline constexpr XMLCh kEdgeClass[] = u"Edge";

inline constexpr XMLCh kNameField[] = u"Name";
inline constexpr XMLCh kMarkingField[] = u"Marking";
inline constexpr XMLCh kIdField[] = u"ID";
inline constexpr XMLCh kLogicField[] = u"Logic";
inline constexpr XMLCh kCommentField[] = u"Comment";
inline constexpr XMLCh kMultiplicityField[] = u"Multiplicity";

#endif  // NEK2TRAVIX_DOCUMENT_ELEMENT_NAMES_H_
