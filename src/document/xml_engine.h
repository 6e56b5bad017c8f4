// The XML engine as the converter uses it: its start, with the
// implementation that makes documents, and the serializer that writes them.
#ifndef NEK2TRAVIX_DOCUMENT_XML_ENGINE_H_
#define NEK2TRAVIX_DOCUMENT_XML_ENGINE_H_

#include <string>

#include <xercesc/dom/DOM.hpp>

extern xercesc::DOMImplementation* domImplementation;
extern xercesc::DOMLSSerializer* domWriter;
extern std::string errorText;

// Starts the engine once per program and looks up the "Core" implementation.
// On failure the reason is in errorText, one line, and domImplementation
// stays empty. A failure the engine cannot recover from later ends the
// program with status 1 and a line on standard error.
bool InitXmlEngine();

// Makes a fresh serializer for the next document; false without an engine.
bool CreateWriter();

#endif  // NEK2TRAVIX_DOCUMENT_XML_ENGINE_H_
