// The document of the file being converted and its fixed frame: the net
// class and the class containers under which the readers append every node
// and edge.
#ifndef NEK2TRAVIX_DOCUMENT_SKELETON_H_
#define NEK2TRAVIX_DOCUMENT_SKELETON_H_

#include <xercesc/dom/DOM.hpp>

extern xercesc::DOMDocument* netDocument;
extern xercesc::DOMElement* rootElement;
extern xercesc::DOMElement* placeClassElement;
extern xercesc::DOMElement* transitionClassElement;
extern xercesc::DOMElement* commentClassElement;
extern xercesc::DOMElement* coarsePlaceClassElement;
extern xercesc::DOMElement* coarseTransitionClassElement;
extern xercesc::DOMElement* edgeClassElement;

// Appends the frame to rootElement of netDocument and sets the six class
// element handles.
bool BuildSkeleton();

#endif  // NEK2TRAVIX_DOCUMENT_SKELETON_H_
