/*
 * Follows the global document through its life: what a start builds, what an end clears and what
 * it keeps, that a second start carries nothing over, and how the text goes out to a descriptor.
 * The tests act on shared globals (the document, the element handles, the node registry), so each
 * expectation depends on the calls before it. For the descriptor, a scripted function replaces the
 * write call in outputCalls and gathers the bytes it accepts, to be compared with the text of one
 * undisturbed write.
 */
#include "document/net_document.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "document/node_registry.h"
#include "document/output_file.h"
#include "document/xml_engine.h"
#include "support/document_fixture.h"

using namespace xercesc;

namespace {

const char kFrame[] =
    "<netclass name=\"Petri Net\"/>"
    "<nodeclasses><nodeclass name=\"Place\"/><nodeclass name=\"Transition\"/>"
    "<nodeclass name=\"Comment\"/><nodeclass name=\"Coarse Place\"/>"
    "<nodeclass name=\"Coarse Transition\"/></nodeclasses>"
    "<edgeclasses><edgeclass name=\"Edge\"/></edgeclasses>";

// The fixture starts every test's document as the conversion run does.
using NetDocumentTest = DocumentFixture;

TEST_F(NetDocumentTest, StartGivesTheRootItsAttributesAndTheFrame) {
  ASSERT_NE(netDocument, nullptr);
  EXPECT_EQ(rootElement, netDocument->getDocumentElement());
  EXPECT_EQ(Compact(rootElement),
            std::string("<Travix imported=\"fixture.nek\" revision=\"0.94\" "
                        "version=\"2\">") +
                kFrame + "</Travix>");
  const DOMElement* nodeClasses =
      rootElement->getFirstElementChild()->getNextElementSibling();
  const DOMElement* const handles[] = {
      placeClassElement, transitionClassElement, commentClassElement,
      coarsePlaceClassElement, coarseTransitionClassElement};
  const DOMElement* nodeClass = nodeClasses->getFirstElementChild();
  // Compares pointers, not names: each handle must be the very element at its position, so the
  // array has to keep the order of the nodeclass elements in kFrame.
  for (const DOMElement* handle : handles) {
    EXPECT_EQ(handle, nodeClass);
    nodeClass = nodeClass->getNextElementSibling();
  }
  EXPECT_EQ(edgeClassElement,
            rootElement->getLastElementChild()->getFirstElementChild());
}

TEST_F(NetDocumentTest, EndClearsEveryHandleAndLeavesTheRegistry) {
  GetPlaceId(3);
  // The counter starts at 1 and is raised before use, so 2 is the id just drawn for place 3; the
  // subscript creates its record.
  placeNodes[2].nodeElement = placeClassElement;
  errorFlag = true;
  EndNetDocument();
  const DOMNode* const handles[] = {
      netDocument,         rootElement,
      placeClassElement,   transitionClassElement,
      commentClassElement, coarsePlaceClassElement,
      coarseTransitionClassElement, edgeClassElement};
  for (const DOMNode* handle : handles) EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(placeNodes.size(), 1u);
  EXPECT_TRUE(errorFlag);
  // A reset registry would give 2 here; the counter still stands at 2, so the next draw gives 3.
  EXPECT_EQ(GetTransitionId(3), 3);
}

TEST_F(NetDocumentTest, NextFileStartsFromAnEmptyFrame) {
  placeClassElement->appendChild(netDocument->createElement(u"node"));
  EndNetDocument();
  StartNetDocument(u"second.nek");
  EXPECT_EQ(Compact(rootElement),
            std::string("<Travix imported=\"second.nek\" revision=\"0.94\" "
                        "version=\"2\">") +
                kFrame + "</Travix>");
}

// Each call of the fake write takes the next step: a count of bytes to take
// (at most those offered), or a negative error number to fail with.
std::vector<long> writeSteps;
size_t nextWriteStep = 0;
std::string writtenText;

ssize_t SteppedWrite(int, const void* bytes, size_t count) {
  // Once the steps run out, a call takes all it is offered up to 1 << 30 bytes: {-EINTR, 10,
  // -EINTR} means an interruption, 10 bytes, another interruption, then the rest.
  const long step = nextWriteStep < writeSteps.size() ? writeSteps[nextWriteStep++] : 1 << 30;
  if (step < 0) {
    errno = static_cast<int>(-step);
    return -1;
  }
  const size_t taken = std::min(count, static_cast<size_t>(step));
  writtenText.append(static_cast<const char*>(bytes), taken);
  return static_cast<ssize_t>(taken);
}

TEST_F(NetDocumentTest, DocumentWrittenToADescriptorGoesOutWholeOrSaysWhyNot) {
  ASSERT_TRUE(domWriter != nullptr || CreateWriter());
  uint64_t wholeBytes = 0;
  std::string failure;
  ASSERT_TRUE(CountDocumentBytes(wholeBytes, failure));
  const long whole = static_cast<long>(wholeBytes);
  static const struct {
    const char* what;
    std::vector<long> steps;
    bool written;
    long bytes;
    std::string failure;
  } kCases[] = {
      {"in one write", {}, true, whole, ""},
      {"in pieces", {7, 100, 1}, true, whole, ""},
      {"interrupted", {-EINTR, 10, -EINTR}, true, whole, ""},
      {"a full disk", {-ENOSPC}, false, 0, "No space left on device"},
      {"a reader gone after some", {50, -EPIPE}, false, 50, "Broken pipe"},
      {"nothing taken", {0}, false, 0, "Input/output error"},
  };
  const OutputCalls saved = outputCalls;
  outputCalls.writeDescriptor = SteppedWrite;
  uint64_t bytes = 0;
  // No steps are set yet, so this write yields the reference text. The descriptor number does not
  // matter, since SteppedWrite ignores it.
  ASSERT_TRUE(WriteDocumentToDescriptor(1, bytes, failure));
  const std::string wholeText = writtenText;
  ASSERT_EQ(wholeText.rfind("<?xml ", 0), 0u);
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.what);
    writeSteps = row.steps;
    nextWriteStep = 0;
    writtenText.clear();
    // A stale value, so that a row expecting 0 bytes passes only if the call sets the count
    // itself.
    bytes = 99;

    EXPECT_EQ(WriteDocumentToDescriptor(1, bytes, failure), row.written);

    EXPECT_EQ(bytes, static_cast<uint64_t>(row.bytes));
    EXPECT_EQ(writtenText, wholeText.substr(0, static_cast<size_t>(row.bytes)));
    EXPECT_EQ(failure, row.failure);
  }
  outputCalls = saved;
}

}  // namespace
