#include "document/xml_engine.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

using namespace xercesc;

DOMImplementation* domImplementation = nullptr;
DOMLSSerializer* domWriter = nullptr;
std::string errorText;

bool InitXmlEngine() {
  try {
    XMLPlatformUtils::Initialize();
  } catch (const XMLException& failure) {
    char* message = XMLString::transcode(failure.getMessage());
    errorText += "Error during Xerces-c Initialization.\n";
    errorText += "  Exception message:";
    errorText += message;
    errorText += "\n";
    XMLString::release(&message);
    return false;
  }
  domImplementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
  if (domImplementation == nullptr) {
    errorText += "Error during Xerces-c Initialization.\n";
    errorText += "  No DOM implementation \"Core\".\n";
    return false;
  }
  return true;
}

bool CreateWriter() {
  if (domImplementation == nullptr) return false;
  if (domWriter != nullptr) {
    domWriter->release();
    domWriter = nullptr;
  }
  domWriter = domImplementation->createLSSerializer();
  domWriter->setNewLine(u"\n");
  domWriter->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint,
                                          true);
  return true;
}
