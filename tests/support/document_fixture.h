// A fresh document, registry and reason of a failure, started and ended by
// the calls the conversion run and the batch loop make for every file, and
// an inputText made from given lines, for driving one reader at a time; and
// the compact text of parts of the document, for comparing what a reader
// built.
#ifndef NEK2TRAVIX_TESTS_SUPPORT_DOCUMENT_FIXTURE_H_
#define NEK2TRAVIX_TESTS_SUPPORT_DOCUMENT_FIXTURE_H_

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/textfile.h>
#include <xercesc/dom/DOM.hpp>

// Engine text as Latin-1 bytes; a character above U+00FF becomes '?'.
std::string Latin1(const XMLCh* text);

// The `attribute` children of node whose name attribute is name, in order.
std::vector<const xercesc::DOMElement*> NamedAttributes(
    const xercesc::DOMElement* node, const std::string& name);

// Success when the node registry is as at the start of a file: no node
// record, no id in any table, no element counted, errorFlag clear and
// nextId 1; otherwise a failure naming each part that is not.
::testing::AssertionResult RegistryAsAtTheStart();

class DocumentFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new document and registry, as the next file of a batch starts.
  void StartFreshFile() {
    TearDown();
    SetUp();
  }

  // Replaces the lines of lines_ by these (Latin-1 bytes), followed by the
  // sentinel lines, with the cursor on the first.
  void LoadLines(const std::vector<std::string>& lines);

  // The element serialised without pretty printing, as Latin-1 bytes;
  // the serializer shows the nodes it writes to reader when one is given.
  static std::string Compact(const xercesc::DOMNode* node,
                             xercesc::DOMLSSerializerFilter* reader = nullptr);

  // The children of a class element, serialised one after another.
  static std::string Children(const xercesc::DOMElement* classElement);

  // How many drawings the first node of a class element has; 0 without one.
  static size_t DrawingsOfFirstNode(const xercesc::DOMElement* classElement);

  wxTextFile lines_;
};

#endif  // NEK2TRAVIX_TESTS_SUPPORT_DOCUMENT_FIXTURE_H_
