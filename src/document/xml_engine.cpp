#include "document/xml_engine.h"

#include <memory>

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

}  // namespace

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

bool WriteDocument(const std::string& outputPath) {
  if (domWriter == nullptr || netDocument == nullptr) return false;
  PendingOutput output;
  if (!BeginOutput(outputPath, output)) return false;
  bool serialised = false;
  try {
    OutputFormatTarget target(output);
    std::unique_ptr<DOMLSOutput, ReleaseLsOutput> destination(
        domImplementation->createLSOutput());
    destination->setEncoding(kOutputEncoding);
    destination->setByteStream(&target);
    serialised = domWriter->write(netDocument, destination.get());
    target.flush();
  } catch (...) {
    serialised = false;
  }
  if (!serialised) {
    AbandonOutput(output);
    return false;
  }
  return CommitOutput(output);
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
