#include "document/net_document.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <new>

#include <xercesc/util/OutOfMemoryException.hpp>

#include "document/element_names.h"
#include "document/element_shapes.h"
#include "document/output_file.h"
#include "document/xml_engine.h"

using namespace xercesc;

DOMDocument* netDocument = nullptr;
DOMElement* rootElement = nullptr;
DOMElement* placeClassElement = nullptr;
DOMElement* transitionClassElement = nullptr;
DOMElement* commentClassElement = nullptr;
DOMElement* coarsePlaceClassElement = nullptr;
DOMElement* coarseTransitionClassElement = nullptr;
DOMElement* edgeClassElement = nullptr;

namespace {

const XMLCh kOutputEncoding[] = u"iso-8859-1";

struct ReleaseLsOutput {
  void operator()(DOMLSOutput* output) const { output->release(); }
};

DOMElement* AppendNamedElement(DOMElement* parent, const XMLCh* tag,
                               const XMLCh* name) {
  DOMElement* element = AppendElement(parent, tag);
  element->setAttribute(kNameAttribute, name);
  return element;
}

}  // namespace

void StartNetDocument(const XMLCh* importedName) {
  netDocument = domImplementation->createDocument(nullptr, kTravixTag, nullptr);
  rootElement = netDocument->getDocumentElement();
  rootElement->setAttribute(kVersionAttribute, u"2");
  rootElement->setAttribute(kRevisionAttribute, u"0.94");
  rootElement->setAttribute(kImportedAttribute, importedName);
  BuildSkeleton();
}

bool BuildSkeleton() {
  AppendNamedElement(rootElement, kNetClassTag, kPetriNetClass);

  DOMElement* nodeClasses = AppendElement(rootElement, kNodeClassesTag);
  placeClassElement = AppendNamedElement(nodeClasses, kNodeClassTag, kPlaceClass);
  transitionClassElement =
      AppendNamedElement(nodeClasses, kNodeClassTag, kTransitionClass);
  commentClassElement =
      AppendNamedElement(nodeClasses, kNodeClassTag, kCommentClass);
  coarsePlaceClassElement =
      AppendNamedElement(nodeClasses, kNodeClassTag, kCoarsePlaceClass);
  coarseTransitionClassElement =
      AppendNamedElement(nodeClasses, kNodeClassTag, kCoarseTransitionClass);

  DOMElement* edgeClasses = AppendElement(rootElement, kEdgeClassesTag);
  edgeClassElement = AppendNamedElement(edgeClasses, kEdgeClassTag, kEdgeClass);
  return true;
}

namespace {

constexpr char kSerialiseFailure[] = "the XML engine could not serialise the document";

// Keeps the count of the bytes it is given, and nothing else.
class CountingFormatTarget : public XMLFormatTarget {
 public:
  void writeChars(const XMLByte* const, const XMLSize_t count, XMLFormatter* const) override {
    bytes_ += count;
  }
  uint64_t bytes() const { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

// Keeps the bytes it is given.
class MemoryFormatTarget : public XMLFormatTarget {
 public:
  explicit MemoryFormatTarget(std::string& text) : text_(text) {}
  void writeChars(const XMLByte* const bytes, const XMLSize_t count,
                  XMLFormatter* const) override {
    text_.append(reinterpret_cast<const char*>(bytes), count);
  }

 private:
  std::string& text_;
};

// Serialises netDocument into target, showing its nodes to reader if
// given; false when the engine failed. When memory runs out, output, if
// given, is abandoned and the exception goes on to the caller, which
// reports it as such.
bool SerialiseInto(XMLFormatTarget& target, PendingOutput* output,
                   DOMLSSerializerFilter* reader = nullptr) {
  try {
    domWriter->setFilter(reader);
    std::unique_ptr<DOMLSOutput, ReleaseLsOutput> destination(
        domImplementation->createLSOutput());
    destination->setEncoding(kOutputEncoding);
    destination->setByteStream(&target);
    const bool serialised = domWriter->write(netDocument, destination.get());
    target.flush();
    return serialised;
  } catch (const OutOfMemoryException&) {
    if (output != nullptr) AbandonOutput(*output);
    throw;
  } catch (const std::bad_alloc&) {
    if (output != nullptr) AbandonOutput(*output);
    throw;
  } catch (...) {
    return false;
  }
}

bool BeginFile(bool named, const OutputPlace& place, PendingOutput& output) {
  return named ? BeginNamedOutput(place, output) : BeginOutput(place, output);
}

// Says why an output failed: the system's reason in failure, or needsNamed
// set when only its name could not be given. Always false.
bool OutputFailed(const PendingOutput& output, std::string& failure, bool& needsNamed) {
  if (output.needsNamedFile)
    needsNamed = true;
  else
    failure = strerror(output.error);
  return false;
}

// Writes the companion's file, abandoning the document's output too should
// memory run out while it does.
bool WriteCompanion(bool named, CompanionFile& companion, PendingOutput& document,
                    PendingOutput& output) {
  if (!BeginFile(named, companion.place, output)) return false;
  try {
    companion.write(output);
  } catch (...) {
    AbandonOutput(output);
    AbandonOutput(document);
    throw;
  }
  return true;
}

// Writes the document, and the companion's file when there is one, into
// files without a name unless named is set, and puts them in place; bytes
// is what was passed to the document's file. False with the reason in
// failure, or with needsNamed set and failure empty.
bool WriteFiles(bool named, const OutputPlace& place, CompanionFile* companion,
                uint64_t& bytes, std::string& failure, bool& needsNamed) {
  PendingOutput document;
  if (!BeginFile(named, place, document))
    return OutputFailed(document, failure, needsNamed);
  OutputFormatTarget target(document);
  const bool serialised =
      SerialiseInto(target, &document, companion == nullptr ? nullptr : companion->reader);
  bytes = document.written;
  if (!serialised && !document.failed) {
    AbandonOutput(document);
    failure = kSerialiseFailure;
    return false;
  }
  PendingOutput side;
  if (companion != nullptr && !document.failed &&
      !WriteCompanion(named, *companion, document, side)) {
    AbandonOutput(document);
    companion->failed = true;
    return OutputFailed(side, failure, needsNamed);
  }
  if (!FinishOutput(document)) {
    AbandonOutput(side);
    return OutputFailed(document, failure, needsNamed);
  }
  if (companion != nullptr && !(FinishOutput(side) && PutOutputInPlace(side))) {
    AbandonOutput(document);
    companion->failed = !side.needsNamedFile;
    return OutputFailed(side, failure, needsNamed);
  }
  if (PutOutputInPlace(document)) return true;
  if (companion != nullptr)
    unlinkat(companion->place.directory, companion->place.name.c_str(), 0);
  return OutputFailed(document, failure, needsNamed);
}

bool HasDocumentAndSerializer(std::string& failure) {
  failure.clear();
  if (domWriter != nullptr && netDocument != nullptr) return true;
  failure = "there is no document or no serializer";
  return false;
}

}  // namespace

bool WriteDocument(const OutputPlace& place, uint64_t& bytes, std::string& failure,
                   CompanionFile* companion) {
  bytes = 0;
  if (!HasDocumentAndSerializer(failure)) return false;
  bool needsNamed = false;
  if (WriteFiles(false, place, companion, bytes, failure, needsNamed)) return true;
  // A complete file could not be given a name: both go into named files.
  if (!needsNamed) return false;
  return WriteFiles(true, place, companion, bytes, failure, needsNamed);
}

bool CountDocumentBytes(uint64_t& bytes, std::string& failure, DOMLSSerializerFilter* reader) {
  bytes = 0;
  if (!HasDocumentAndSerializer(failure)) return false;
  CountingFormatTarget target;
  if (!SerialiseInto(target, nullptr, reader)) {
    failure = kSerialiseFailure;
    return false;
  }
  bytes = target.bytes();
  return true;
}

bool DocumentText(std::string& text, std::string& failure) {
  text.clear();
  if (!HasDocumentAndSerializer(failure)) return false;
  MemoryFormatTarget target(text);
  if (!SerialiseInto(target, nullptr)) {
    failure = kSerialiseFailure;
    return false;
  }
  return true;
}

void EndNetDocument() {
  if (netDocument != nullptr) netDocument->release();
  netDocument = nullptr;
  rootElement = nullptr;
  placeClassElement = nullptr;
  transitionClassElement = nullptr;
  commentClassElement = nullptr;
  coarsePlaceClassElement = nullptr;
  coarseTransitionClassElement = nullptr;
  edgeClassElement = nullptr;
}
