// The document of the file being converted: the document itself, its root
// element and the class elements under which the readers append every node
// and edge. StartNetDocument sets them all, EndNetDocument clears them all;
// between the two calls they belong to one file.
#ifndef NEK2TRAVIX_DOCUMENT_NET_DOCUMENT_H_
#define NEK2TRAVIX_DOCUMENT_NET_DOCUMENT_H_

#include <cstdint>
#include <functional>
#include <string>

#include <xercesc/dom/DOM.hpp>

#include "document/output_file.h"

extern xercesc::DOMDocument* netDocument;
extern xercesc::DOMElement* rootElement;
extern xercesc::DOMElement* placeClassElement;
extern xercesc::DOMElement* transitionClassElement;
extern xercesc::DOMElement* commentClassElement;
extern xercesc::DOMElement* coarsePlaceClassElement;
extern xercesc::DOMElement* coarseTransitionClassElement;
extern xercesc::DOMElement* edgeClassElement;

// Creates netDocument through domImplementation with its root element and
// the root's attributes, "imported" being importedName, then builds the
// frame. Needs a started engine.
void StartNetDocument(const XMLCh* importedName);

// Appends the frame to rootElement of netDocument and sets the six class
// element handles.
bool BuildSkeleton();

// A file written beside the document, such as its picture, at place in
// the document's directory: write puts its text into the output, and it
// is put in place just before the document. reader, when given, is shown
// the nodes of the document as each serialisation writes them, and must
// let them all be written. failed is set when the file failed for the
// companion's sake.
struct CompanionFile {
  OutputPlace place;
  std::function<void(PendingOutput& output)> write;
  xercesc::DOMLSSerializerFilter* reader = nullptr;
  bool failed = false;
};

// Serialises netDocument as ISO-8859-1 into the file at place, replacing
// an earlier file only once the new one is complete; bytes is what was
// passed to the file. False when the file could not be written, with the
// reason in failure; an earlier file is then left as it was. Running out
// of memory is passed on as the exception, with nothing left on disk.
// With a companion, its file is written after the document's text and
// renamed into place just before the document; when either cannot be
// written, neither replaces its earlier file, and when the document's own
// rename fails after the companion's, the companion's new file is removed.
bool WriteDocument(const OutputPlace& place, uint64_t& bytes, std::string& failure,
                   CompanionFile* companion = nullptr);

// Serialises netDocument as WriteDocument does, into text, for a
// descriptor that it is written onto whole. False when it cannot be
// made, with the reason in failure; running out of memory is passed on
// as the exception.
bool DocumentText(std::string& text, std::string& failure);

// Serialises netDocument as WriteDocument does, into a sink that keeps
// nothing but the count of its bytes, showing its nodes to reader when
// given, as a companion's reader is shown them. False, with the reason in
// failure, where WriteDocument would fail for its text alone; running out
// of memory is passed on as the exception.
bool CountDocumentBytes(uint64_t& bytes, std::string& failure,
                        xercesc::DOMLSSerializerFilter* reader = nullptr);

// Releases netDocument and clears every handle above. The node registry
// is left as it is: the batch loop empties it once the file is closed.
void EndNetDocument();

#endif  // NEK2TRAVIX_DOCUMENT_NET_DOCUMENT_H_
