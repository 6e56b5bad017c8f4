/*
 * Checks the life of the net document: the frame and handles it starts with, what ending it clears
 * and what it leaves, and the text its serialisation gives. Each test body begins with a document
 * already started under the name "fixture.nek". Tests that need to see the state afterwards call
 * EndNetDocument themselves.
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

// Follows the order in which BuildSkeleton appends, so a change of names or order there has to be
// made here too.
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
  // The attributes are expected in name order, not in the order StartNetDocument sets them.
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
  // Walking the siblings beside the handles catches two handles that were swapped, which the
  // comparison of the text above would not show.
  for (const DOMElement* handle : handles) {
    EXPECT_EQ(handle, nodeClass);
    nodeClass = nodeClass->getNextElementSibling();
  }
  EXPECT_EQ(edgeClassElement,
            rootElement->getLastElementChild()->getFirstElementChild());
}

TEST_F(NetDocumentTest, EndClearsEveryHandleAndLeavesTheRegistry) {
  GetPlaceId(3);
  // The document owns this element, so after EndNetDocument the test looks only at the number of
  // records and never follows the pointer.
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
  // Places and transitions draw from one counter, so this id follows the place's 2; a registry
  // reset by EndNetDocument would have started over.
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

TEST_F(NetDocumentTest, DocumentTextIsWhatIsCountedAndSaysWhyNotWithoutADocument) {
  // The writer outlives a single document, so one that already exists is used again.
  ASSERT_TRUE(domWriter != nullptr || CreateWriter());
  uint64_t wholeBytes = 0;
  std::string failure;
  ASSERT_TRUE(CountDocumentBytes(wholeBytes, failure));
  std::string text = "left from before";
  ASSERT_TRUE(DocumentText(text, failure));
  EXPECT_EQ(text.rfind("<?xml ", 0), 0u);
  EXPECT_EQ(text.size(), wholeBytes);
  EXPECT_NE(text.find("imported=\"fixture.nek\""), std::string::npos);
  EXPECT_EQ(failure, "");
  EndNetDocument();
  // The writer is still there, so it is the missing document that makes this fail. DocumentText
  // clears text before it checks, which is why the earlier content is gone.
  EXPECT_FALSE(DocumentText(text, failure));
  EXPECT_EQ(text, "");
  EXPECT_EQ(failure, "there is no document or no serializer");
}

}  // namespace
