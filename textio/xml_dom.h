// Read-only DOM navigation over XML documents held as text. No tree is ever
// built: a node is a position in the source (kind, offset, depth, line), and
// every question about a node re-runs the tokenizer from a remembered
// position with callbacks that stop as soon as the answer is settled.
//
// Open documents live in a process-wide table of 32 slots; each slot keeps
// the heap cell of its document block (the text, then 1024 characters of
// parser memory) and a serial, so that a node of a released document, even
// after its slot was reused, is recognised as invalid.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

inline constexpr int kDomDocumentSlots = 32;

enum XmlNodeKind : int32_t { kXmlDocumentNode = 0, kXmlElementNode = 1, kXmlTextNode = 2 };

struct XmlNode {
  int32_t kind;
  int32_t offset;  // source characters before the node ('<' of an element)
  int32_t depth;   // 0 for the document and the root element
  int32_t line;
};

// The navigator's requests.
enum DomRequest : int32_t {
  kDomDocumentElement = 0,
  kDomChildNodes = 1,
  kDomChildren = 2,
  kDomFirstChild = 3,
  kDomFirstElementChild = 4,
  kDomLastChild = 5,
  kDomLastElementChild = 6,
  kDomGetElementById = 7,
  kDomGetElementsByTagName = 8,
  kDomNodeName = 9,
  kDomAttributes = 10,
  kDomNodeValue = 11,
  kDomParentNode = 12,
  kDomNextElementSibling = 13,
  kDomNextSibling = 14,
  kDomPreviousElementSibling = 15,
  kDomPreviousSibling = 16,
  kDomTextContent = 17,
  kDomXml = 18,
};

// Where a request's answer goes. Nodes: `nodes` holds `capacity` of them
// (the count may pass it); with `append_to_list` each node found is instead
// pushed as a node object and appended to the list on top of the stack.
// Texts: `text` holds `capacity` characters; the count keeps the full length.
struct DomOutput {
  XmlNode* nodes = nullptr;
  char16_t* text = nullptr;
  int32_t capacity = 0;
  int32_t count = 0;
  bool append_to_list = false;
  int32_t list_slot = 0;  // for the node objects appended
  int32_t list_serial = 0;
  int32_t node_class = 0;
  int status = 0;  // an engine call's failure while appending
};

// Opens a document over `length` characters: 0 and the slot, "dom:tooManyDoc"
// raised when all slots are taken, or the heap's status.
int OpenXmlDocument(InterpContext* ctx, const char16_t* text, int32_t length, int32_t* slot,
                    int32_t* serial);
void ReleaseXmlDocument(InterpContext* ctx, int32_t slot);
// Whether slot and serial name an open document of this context.
bool IsXmlDocumentOpen(InterpContext* ctx, int32_t slot, int32_t serial);
// The document text (valid until the next allocation) and its length.
const char16_t* XmlDocumentText(InterpContext* ctx, int32_t slot, int32_t* length);
// Runs a request about `node` of an open document; a parser code (0 when
// settled, callback stops included).
int NavigateXml(InterpContext* ctx, int32_t slot, const XmlNode& node, DomRequest request,
                const char16_t* target, int32_t target_length, DomOutput* out);
// Closes every document (between tests and engine lifetimes).
void ResetXmlDocuments();

// The language surface, as library record functions. Nodes and attribute
// lists carry the native class keys of ^DOMNode and ^DOMAttributes
// (textio/xml_classes.h).
int XmlReadStringBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int XmlReadBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int XmlReleaseBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DomNodeDispBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DomNodeFieldnamesBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DomNodeSubsrefBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int GetElementByIdBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int GetElementsByTagNameBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DomAttributesDispBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DomAttributesFieldnamesBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DomAttributesLengthBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int DomAttributesSubsrefBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
