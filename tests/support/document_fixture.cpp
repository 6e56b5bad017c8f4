/*
 * Gives each test a fresh document and an empty node registry, and turns parts of the built DOM
 * tree into bytes that can be compared. SetUp starts the XML engine only while domImplementation
 * is null and then opens a document; TearDown ends the document before it resets the registry.
 * RegistryAsAtTheStart reads the same global tables that the reset is to clear. Compact does the
 * serialising, and Children joins its results.
 */
#include "support/document_fixture.h"

#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "document/net_document.h"
#include "document/node_registry.h"
#include "document/xml_engine.h"
#include "readers/file_names.h"
#include "readers/read_failure.h"
#include "readers/sentinel_lines.h"

using namespace xercesc;

std::string Latin1(const XMLCh* text) {
  std::string bytes;
  for (; text != nullptr && *text != 0; ++text)
    bytes.push_back(*text < 0x100 ? static_cast<char>(*text) : '?');
  return bytes;
}

std::vector<const DOMElement*> NamedAttributes(const DOMElement* node,
                                               const std::string& name) {
  std::vector<const DOMElement*> attributes;
  // Looks at direct children only; an attribute nested inside another child is not found.
  for (const DOMElement* child = node->getFirstElementChild(); child != nullptr;
       child = child->getNextElementSibling()) {
    if (Latin1(child->getTagName()) == "attribute" &&
        Latin1(child->getAttribute(u"name")) == name)
      attributes.push_back(child);
  }
  return attributes;
}

::testing::AssertionResult RegistryAsAtTheStart() {
  std::string parts;
  if (!placeNodes.empty()) parts += " placeNodes";
  if (!transitionNodes.empty()) parts += " transitionNodes";
  if (!placeIds.empty()) parts += " placeIds";
  if (!transitionIds.empty()) parts += " transitionIds";
  if (!coarseIds.empty()) parts += " coarseIds";
  if (errorFlag) parts += " errorFlag";
  // The index of the kind is reported, not its count.
  for (size_t kind = 0; kind < builtElementKinds; ++kind)
    if (builtElementCounts[kind] != 0) parts += " builtElementCounts[" + std::to_string(kind) + "]";
  if (nextId != 1) parts += " nextId=" + std::to_string(nextId);
  if (parts.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "left over:" << parts;
}

void DocumentFixture::SetUp() {
  // A failed assertion returns from SetUp at once, so no document is started without an engine.
  ASSERT_TRUE(domImplementation != nullptr || InitXmlEngine()) << errorText;
  StartNetDocument(u"fixture.nek");
  ClearReadFailure();
}

void DocumentFixture::TearDown() {
  EndNetDocument();
  ResetRegistry();
}

void DocumentFixture::LoadLines(const std::vector<std::string>& lines) {
  lines_.Clear();
  for (const std::string& line : lines) lines_.AddLine(NameFromBytes(line.c_str()));
  for (size_t i = 0; i < sentinelLineCount; ++i) lines_.AddLine(sentinelLine);
  lines_.GoToLine(0);
}

std::string DocumentFixture::Compact(const DOMNode* node, DOMLSSerializerFilter* reader) {
  DOMLSSerializer* serializer = domImplementation->createLSSerializer();
  serializer->getDomConfig()->setParameter(XMLUni::fgDOMXMLDeclaration, false);
  serializer->setFilter(reader);
  DOMLSOutput* output = domImplementation->createLSOutput();
  MemBufFormatTarget target;
  output->setEncoding(u"iso-8859-1");
  output->setByteStream(&target);
  serializer->write(node, output);
  // The caller has to release both objects; the bytes stay valid because target owns the buffer.
  output->release();
  serializer->release();
  return std::string(reinterpret_cast<const char*>(target.getRawBuffer()),
                     target.getLen());
}

std::string DocumentFixture::Children(const DOMElement* classElement) {
  std::string text;
  // Goes over all child nodes, so text between elements appears in the result too.
  for (const DOMNode* child = classElement->getFirstChild(); child != nullptr;
       child = child->getNextSibling())
    text += Compact(child);
  return text;
}

size_t DocumentFixture::DrawingsOfFirstNode(
    const xercesc::DOMElement* classElement) {
  const xercesc::DOMElement* node = classElement->getFirstElementChild();
  return node == nullptr ? 0
                         : node->getLastElementChild()->getChildElementCount();
}
