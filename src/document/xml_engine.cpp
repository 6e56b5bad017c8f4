/*
 * Brings up Xerces-C and makes the serializer, sharing both results through globals. InitXmlEngine
 * has to succeed before CreateWriter, which returns false while domImplementation is null. Start
 * failures that can be caught are appended to errorText, while an engine panic ends the process
 * through the handler.
 */
#include "document/xml_engine.h"

#include <unistd.h>

#include <cstdio>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "document/output_file.h"

using namespace xercesc;

DOMImplementation* domImplementation = nullptr;
DOMLSSerializer* domWriter = nullptr;
std::string errorText;

namespace {

// The engine's own handler prints the reason without naming the program
// and exits with status 255; a temporary file would be left behind.
class EnginePanicHandler : public PanicHandler {
 public:
  // _exit runs no exit handlers and flushes no stdio buffers, so the temporary file is removed and
  // stdout flushed by hand first.
  [[noreturn]] void panic(const PanicHandler::PanicReasons reason) override {
    RemovePendingTemporaryFile();
    fflush(stdout);
    fprintf(stderr, "nek2travix: the XML engine failed (%s)\n",
            PanicHandler::getPanicReasonString(reason));
    _exit(1);
  }
};

// Has static lifetime because the engine keeps the pointer it is given and may call it long after
// Initialize returns.
EnginePanicHandler enginePanicHandler;

// Starts the engine; false with the reason in errorText.
bool StartEngine() {
  try {
    XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr,
                                 &enginePanicHandler);
  } catch (const XMLException& failure) {
    // transcode allocates the message with the engine's memory manager, so it goes back through
    // XMLString::release and not delete.
    char* message = XMLString::transcode(failure.getMessage());
    errorText += "Error during Xerces-c Initialization. Exception message: ";
    errorText += message != nullptr ? message : "(none)";
    errorText += "\n";
    XMLString::release(&message);
    return false;
  }
  return true;
}

}  // namespace

bool InitXmlEngine() {
  try {
    if (!StartEngine()) return false;
    // OutOfMemoryException does not derive from XMLException, so one thrown in StartEngine passes
    // its handler and is caught here.
    domImplementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
  } catch (const OutOfMemoryException&) {
    errorText += "Error during Xerces-c Initialization: out of memory\n";
    return false;
  } catch (const std::bad_alloc&) {
    errorText += "Error during Xerces-c Initialization: out of memory\n";
    return false;
  }
  if (domImplementation == nullptr) {
    errorText += "Error during Xerces-c Initialization: no DOM implementation \"Core\"\n";
    return false;
  }
  return true;
}

bool CreateWriter() {
  if (domImplementation == nullptr) return false;
  // The caller owns a serializer and must release it; clearing the pointer keeps it from dangling
  // if createLSSerializer throws.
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
