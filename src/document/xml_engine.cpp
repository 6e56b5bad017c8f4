#include "document/xml_engine.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PanicHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "document/output_file.h"
#include "document/skeleton.h"

using namespace xercesc;

DOMImplementation* domImplementation = nullptr;
DOMLSSerializer* domWriter = nullptr;
std::string errorText;

namespace {

const XMLCh kOutputEncoding[] = u"iso-8859-1";

struct ReleaseLsOutput {
  void operator()(DOMLSOutput* output) const { output->release(); }
};

// The engine's own handler prints the reason without naming the program
// and exits with status 255; a temporary file would be left behind.
class EnginePanicHandler : public PanicHandler {
 public:
  [[noreturn]] void panic(const PanicHandler::PanicReasons reason) override {
    RemovePendingTemporaryFile();
    fflush(stdout);
    fprintf(stderr, "nek2travix: the XML engine failed (%s)\n",
            PanicHandler::getPanicReasonString(reason));
    _exit(1);
  }
};

EnginePanicHandler enginePanicHandler;

// Starts the engine; false with the reason in errorText.
bool StartEngine() {
  try {
    XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr,
                                 &enginePanicHandler);
  } catch (const XMLException& failure) {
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

namespace {

// Serialises netDocument into output; false when the engine failed. When
// memory runs out the output is abandoned and the exception goes on to the
// caller, which reports it as such.
bool SerialiseInto(PendingOutput& output) {
  try {
    OutputFormatTarget target(output);
    std::unique_ptr<DOMLSOutput, ReleaseLsOutput> destination(
        domImplementation->createLSOutput());
    destination->setEncoding(kOutputEncoding);
    destination->setByteStream(&target);
    const bool serialised = domWriter->write(netDocument, destination.get());
    target.flush();
    return serialised;
  } catch (const OutOfMemoryException&) {
    AbandonOutput(output);
    throw;
  } catch (const std::bad_alloc&) {
    AbandonOutput(output);
    throw;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool WriteDocument(const std::string& outputPath, std::string& failure) {
  failure.clear();
  if (domWriter == nullptr || netDocument == nullptr) {
    failure = "there is no document or no serializer";
    return false;
  }
  PendingOutput output;
  if (!BeginOutput(outputPath, output)) {
    failure = strerror(output.error);
    return false;
  }
  if (!SerialiseInto(output) && !output.failed) {
    AbandonOutput(output);
    failure = "the XML engine could not serialise the document";
    return false;
  }
  if (!CommitOutput(output)) {
    failure = strerror(output.error);
    return false;
  }
  return true;
}

XmlText::XmlText(const wxString& text) : XmlText(text.wc_str(), text.length()) {}

XmlText::XmlText(const wxChar* text, size_t length) {
  XMLCh* out = inline_;
  if (2 * length + 1 > kInlineSize) {
    heap_.resize(2 * length + 1);
    out = heap_.data();
  }
  data_ = out;
  for (size_t i = 0; i < length; ++i) {
    const wxUint32 code = static_cast<wxUint32>(text[i]);
    if (code < 0x10000) {
      *out++ = static_cast<XMLCh>(code);
    } else {
      *out++ = static_cast<XMLCh>(0xD800 + ((code - 0x10000) >> 10));
      *out++ = static_cast<XMLCh>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  *out = 0;
}

XmlText::XmlText(long long value) {
  XMLCh* const end = inline_ + 24;
  *end = 0;
  data_ = WriteDecimalBefore(end, value);
}
