// The language surface of the DOM: xmlreadstring, xmlread and xmlrelease,
// the ^DOMNode properties read with '.', and the ^DOMAttributes lists.
#include <cstdio>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/builtin_support.h"
#include "engine/errors/errors.h"
#include "engine/descriptors/fd.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/values/values.h"
#include "textio/xml_classes.h"
#include "textio/xml_dom.h"
#include "textio/xml_parser.h"

namespace oxe {
namespace {

// The native class keys of the two DOM classes in a context.
struct DomClasses {
  int node;
  int attributes;
};

// Called once at the start of each builtin and handed down, so one call works with one pair of
// keys.
DomClasses DomClassesOf(InterpContext* ctx) {
  return {XmlClassKey(ctx, XmlClass::domNode), XmlClassKey(ctx, XmlClass::domAttributes)};
}

// A ^DOMNode value's data.
struct DomNodeData {
  // The fields must stay in the order in which Record in xml_dom.cpp fills its data array, because
  // list nodes are built there and read back through this struct.
  int32_t slot;
  int32_t serial;
  XmlNode node;
};
// Six int32_t values of 4 bytes; padding or a new field would break the match with the 24 bytes
// Record copies.
static_assert(sizeof(DomNodeData) == 24);

// No parser is at hand here, so the message is made from the code alone.
int RaiseXmlError(InterpContext* ctx, int code) {
  return RaiseErrorById(ctx, "xml:sax", -1, GetXmlErrorText(nullptr, code, nullptr), -1);
}

// The node at `depth`: 46 for another value, "dom:invalid" for a node whose
// document was released.
int GetNodeArg(InterpContext* ctx, int depth, const DomClasses& classes, DomNodeData* data) {
  // The data is copied out, so it stays usable after the argument is deleted. Callers rely on this
  // check before they pass data->slot to NavigateXml, XmlDocumentText or ReleaseXmlDocument, which
  // do not compare the serial.
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  int kind = 0, bytes = 0;
  void* payload = nullptr;
  // aux is compared as a class key only once the flags show a blob, and a payload shorter than 24
  // bytes is refused before the copy.
  if (!IsBlob(entry->flags) || entry->aux != classes.node ||
      GetBlobArg(ctx, depth, &kind, &bytes, &payload) != kOk || bytes < static_cast<int>(sizeof *data))
    return kWrongTypeBuiltin;
  std::memcpy(data, payload, sizeof *data);
  if (!IsXmlDocumentOpen(ctx, data->slot, data->serial))
    return RaiseErrorById(ctx, "dom:invalid", -1, "Invalid DOM node", -1);
  return kOk;
}

int PushNode(InterpContext* ctx, const DomClasses& classes, const DomNodeData& data) {
  void* payload = nullptr;
  if (const int s = PushBlob(ctx, classes.node, sizeof data, &payload)) return s;
  std::memcpy(payload, &data, sizeof data);
  return kOk;
}

// A ^DOMAttributes value over `count` characters of a list without its
// final NUL.
int PushAttributes(InterpContext* ctx, const DomClasses& classes, const char16_t* list, int32_t count) {
  // The size is rounded up to a multiple of 8 and cleared, which supplies the final NUL. With
  // count 5 there are 6 characters, 12 bytes, rounded to 16; with count 0 the 2 bytes become 8 and
  // the list reads as empty.
  const int32_t chars = count + 1;
  const int32_t bytes = (chars * 2 + 7) / 8 * 8;
  void* payload = nullptr;
  if (const int s = PushBlob(ctx, classes.attributes, bytes, &payload)) return s;
  std::memset(payload, 0, static_cast<size_t>(bytes));
  std::memcpy(payload, list, static_cast<size_t>(count) * sizeof(char16_t));
  return kOk;
}

// Opens the text on top as a document and replaces it by the document node.
int OpenTopString(InterpContext* ctx, const DomClasses& classes, int inputs) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (GetStringArg(ctx, 0, &chars, &length) != kOk) return kWrongTypeBuiltin;
  DomNodeData data{0, 0, XmlNode{kXmlDocumentNode, 0, 0, 1}};
  if (const int s = OpenXmlDocument(ctx, reinterpret_cast<const char16_t*>(chars), length, &data.slot,
                                    &data.serial))
    return s;
  // Without a node on the stack the program would have nothing to release the document with, so
  // its slot is given back at once.
  if (const int s = PushNode(ctx, classes, data)) {
    ReleaseXmlDocument(ctx, data.slot);
    return s;
  }
  return ReplaceArgs(ctx, inputs, kOk);
}

// A request answered by one node, or null.
int PushNodeRequest(InterpContext* ctx, const DomClasses& classes, const DomNodeData& data,
                    DomRequest request, const char16_t* target = nullptr, int32_t targetLength = 0) {
  // One place is enough: first-match requests stop after recording, and last-match ones overwrite
  // the same place. A count of 0 means there is no such node and gives null, not an error.
  XmlNode found{};
  DomOutput out;
  out.nodes = &found;
  out.capacity = 1;
  const int code = NavigateXml(ctx, data.slot, data.node, request, target, targetLength, &out);
  if (code != kXmlOk) return RaiseXmlError(ctx, code);
  if (out.count == 0) return PushNull(ctx);
  return PushNode(ctx, classes, DomNodeData{data.slot, data.serial, found});
}

// A request answered by a list of nodes, built on the stack as they are met.
int PushNodeListRequest(InterpContext* ctx, const DomClasses& classes, const DomNodeData& data,
                        DomRequest request, const char16_t* target = nullptr, int32_t targetLength = 0) {
  // The empty list goes on the stack first, since Record appends each node to the list on top. A
  // failure midway drops the partial list through the mark.
  const StackMark mark(ctx);
  if (const int s = PushEmptyList(ctx)) return s;
  DomOutput out;
  out.append_to_list = true;
  out.list_slot = data.slot;
  out.list_serial = data.serial;
  out.node_class = classes.node;
  const int code = NavigateXml(ctx, data.slot, data.node, request, target, targetLength, &out);
  // Checked before code, because NavigateXml reports a run stopped by a failed append as kXmlOk.
  if (out.status != kOk) return mark.Restore(ctx, out.status);
  if (code != kXmlOk) {
    mark.Restore(ctx);
    return RaiseXmlError(ctx, code);
  }
  return kOk;
}

// A request answered by a text, written into a string of all the free space.
int PushTextRequest(InterpContext* ctx, const DomNodeData& data, DomRequest request) {
  int length = -1;
  uint16_t* buffer = nullptr;
  if (const int s = ReserveWideStringBuffer(ctx, &length, &buffer)) return s;
  DomOutput out;
  out.text = reinterpret_cast<char16_t*>(buffer);
  out.capacity = length;
  const int code = NavigateXml(ctx, data.slot, data.node, request, nullptr, 0, &out);
  // CopyText counts past the capacity, so a count above length shows that the text was cut. The
  // reserved string is then closed as empty and removed, so no partial answer stays on the stack.
  if (code != kXmlOk || out.count > length) {
    CommitWideStringBuffer(ctx, 0);
    DeleteValues(ctx, 0, 1);
    return code != kXmlOk ? RaiseXmlError(ctx, code) : kDataOverflow;
  }
  CommitWideStringBuffer(ctx, out.count);
  return kOk;
}

int PushDocumentSpan(InterpContext* ctx, const DomNodeData& data, int32_t from, int32_t count) {
  int32_t length = 0;
  const char16_t* text = XmlDocumentText(ctx, data.slot, &length);
  // Written as a subtraction so that from + count cannot overflow: with length 10 and from 8, only
  // 2 characters are left and a count of 3 is refused.
  if (from < 0 || count < 0 || from > length || count > length - from) return RaiseXmlError(ctx, kXmlNotFound);
  return PushWideString(ctx, count, reinterpret_cast<const uint16_t*>(text + from));
}

// The names the fieldnames builtin reports. PushProperty compares names on its own and does not
// read this table, so a new property has to be entered in both places; documentElement is added
// separately for documents.
const char* const kElementProperties[] = {
    "attributes",  "childElementCount", "childNodes",         "children",
    "depth",       "firstChild",        "firstElementChild",  "lastChild",
    "lastElementChild", "line",         "nextElementSibling", "nextSibling",
    "nodeName",    "nodeValue",         "offset",             "ownerDocument",
    "parentNode",  "previousElementSibling", "previousSibling", "textContent",
    "xml",
};
constexpr int kElementPropertyCount = sizeof kElementProperties / sizeof kElementProperties[0];

// The name comes with a length and is not assumed to end in a NUL, so lengths are compared first.
// The match is exact, case included.
bool Is(const uint16_t* name, int length, const char* property) {
  const int n = static_cast<int>(std::strlen(property));
  if (n != length) return false;
  for (int i = 0; i < n; ++i)
    if (name[i] != static_cast<uint8_t>(property[i])) return false;
  return true;
}

// The property value of a node; the node is at depth 1 and the subscript's
// name at the top.
int PushProperty(InterpContext* ctx, const DomClasses& classes, const DomNodeData& data,
                 const uint16_t* name, int length) {
  const XmlNode& node = data.node;
  const bool document = node.kind == kXmlDocumentNode;
  const bool text = node.kind == kXmlTextNode;
  // The same position OpenTopString gives a new document, with this node's slot and serial, so
  // ownerDocument and a root's parentNode need no parsing.
  const DomNodeData documentNode{data.slot, data.serial, XmlNode{kXmlDocumentNode, 0, 0, 1}};
  auto the = [&](const char* property) { return Is(name, length, property); };

  // These three are part of the node itself and are answered without running the parser.
  if (the("depth")) return PushRealScalar(ctx, node.depth);
  if (the("line")) return PushRealScalar(ctx, node.line);
  if (the("offset")) return PushRealScalar(ctx, node.offset);
  if (the("nodeName")) {
    if (document) return PushByteString(ctx, -1, "#document");
    if (text) return PushByteString(ctx, -1, "#text");
    return PushTextRequest(ctx, data, kDomNodeName);
  }
  if (the("nodeValue")) {
    // Elements and documents raise an error here instead of giving an empty text.
    if (!text) return RaiseXmlError(ctx, kXmlNotFound);
    return PushTextRequest(ctx, data, kDomNodeValue);
  }
  // kDomTextContent stops at text of the reference's own depth before copying it, so a text node
  // has to be answered by its value.
  if (the("textContent")) return PushTextRequest(ctx, data, text ? kDomNodeValue : kDomTextContent);
  if (the("xml")) {
    // The document gives the whole stored text, including whatever stands before or after the root
    // element.
    if (document) {
      int32_t all = 0;
      XmlDocumentText(ctx, data.slot, &all);
      return PushDocumentSpan(ctx, data, 0, all);
    }
    // No buffer is set: for this request NavigateXml returns only the span's length in count, and
    // the characters are then taken from the source at node.offset.
    DomOutput out;
    const int code = NavigateXml(ctx, data.slot, node, kDomXml, nullptr, 0, &out);
    if (code != kXmlOk) return RaiseXmlError(ctx, code);
    return PushDocumentSpan(ctx, data, node.offset, out.count);
  }
  if (the("ownerDocument")) {
    if (document) return RaiseXmlError(ctx, kXmlNotFound);
    return PushNode(ctx, classes, documentNode);
  }
  if (the("documentElement")) {
    if (!document) return PushNull(ctx);
    return PushNodeRequest(ctx, classes, data, kDomDocumentElement);
  }
  if (the("attributes")) {
    if (node.kind != kXmlElementNode) return PushAttributes(ctx, classes, u"", 0);
    // The blob must be created with its final size, which is known only after the run, so the list
    // is gathered here first.
    char16_t list[1024];
    DomOutput out;
    out.text = list;
    out.capacity = 1024;
    const int code = NavigateXml(ctx, data.slot, node, kDomAttributes, nullptr, 0, &out);
    if (code != kXmlOk) return RaiseXmlError(ctx, code);
    if (out.count > out.capacity) return kDataOverflow;
    // An element without attributes comes back as a single NUL; it is turned into 0 so that
    // PushAttributes does not take the NUL for content.
    const int32_t count = out.count == 1 && list[0] == 0 ? 0 : out.count;
    return PushAttributes(ctx, classes, list, count);
  }
  if (the("parentNode")) {
    if (document) return PushNull(ctx);
    // At depth 0 the parent is the document, which has no start tag that a scan could record.
    if (node.depth == 0) return PushNode(ctx, classes, documentNode);
    return PushNodeRequest(ctx, classes, data, kDomParentNode);
  }
  const struct {
    const char* name;
    DomRequest request;
  } siblings[] = {{"nextElementSibling", kDomNextElementSibling},
                  {"nextSibling", kDomNextSibling},
                  {"previousElementSibling", kDomPreviousElementSibling},
                  {"previousSibling", kDomPreviousSibling}};
  for (const auto& s : siblings) {
    if (!the(s.name)) continue;
    if (document) return PushNull(ctx);
    return PushNodeRequest(ctx, classes, data, s.request);
  }
  // The children: the document's one child is its root element.
  const struct {
    const char* name;
    DomRequest request;
    bool list;
  } children[] = {{"childNodes", kDomChildNodes, true},         {"children", kDomChildren, true},
                  {"firstChild", kDomFirstChild, false},        {"firstElementChild", kDomFirstElementChild, false},
                  {"lastChild", kDomLastChild, false},          {"lastElementChild", kDomLastElementChild, false}};
  for (const auto& c : children) {
    if (!the(c.name)) continue;
    // Text nodes have no children: the list forms give an empty list, the single forms null.
    if (text) return c.list ? PushEmptyList(ctx) : PushNull(ctx);
    if (!document) return c.list ? PushNodeListRequest(ctx, classes, data, c.request)
                                 : PushNodeRequest(ctx, classes, data, c.request);
    // The root element is both first and last child, so the four single requests become one.
    if (!c.list) return PushNodeRequest(ctx, classes, data, kDomDocumentElement);
    XmlNode root{};
    DomOutput out;
    out.nodes = &root;
    out.capacity = 1;
    const int code = NavigateXml(ctx, data.slot, node, kDomDocumentElement, nullptr, 0, &out);
    if (code != kXmlOk) return RaiseXmlError(ctx, code);
    // Without a root element the two list forms raise an error, while the single forms above give
    // null.
    if (out.count == 0) return RaiseXmlError(ctx, kXmlNotFound);
    int s = PushNode(ctx, classes, DomNodeData{data.slot, data.serial, root});
    if (!s) s = MakeList(ctx, 1, false, nullptr, 0);
    return s;
  }
  if (the("childElementCount")) {
    if (text) return PushRealScalar(ctx, 0);
    DomOutput out;  // capacity 0: only counted
    // For a document the request stops at the root element, so the count is 0 or 1.
    const DomRequest request = document ? kDomDocumentElement : kDomChildren;
    const int code = NavigateXml(ctx, data.slot, node, request, nullptr, 0, &out);
    if (code != kXmlOk) return RaiseXmlError(ctx, code);
    return PushRealScalar(ctx, out.count);
  }
  return kUndefinedField;
}

// The name of a '.' subscript {type, subs} at the top: its characters stay
// valid until the next push. 35 for another type.
int GetDotSubscript(InterpContext* ctx, int depth, bool* dot, uint16_t** name, int* length) {
  // Parentheses and braces also succeed, with *dot false and name and length left untouched; the
  // caller decides whether it takes them.
  int typeId = 0, subsId = 0;
  if (const int s = InternIdentifier(ctx, "type", 4, kMaxNameLength, &typeId)) return s;
  if (const int s = InternIdentifier(ctx, "subs", 4, kMaxNameLength, &subsId)) return s;
  if (!IsStruct(ctx, depth)) return kWrongVarType;
  // The type value is pushed, read and deleted again before subs is fetched, so that `depth` still
  // means the same struct then.
  if (PushStructField(ctx, depth, typeId) != kOk) return kWrongVarType;
  uint16_t* type = nullptr;
  int typeLength = 0;
  const bool isString = GetStringArg(ctx, 0, &type, &typeLength) == kOk;
  *dot = isString && typeLength == 1 && type[0] == '.';
  const bool paren = isString && typeLength == 2 &&
                     ((type[0] == '(' && type[1] == ')') || (type[0] == '{' && type[1] == '}'));
  DeleteValues(ctx, 0, 1);
  if (!*dot && !paren) return kWrongVarType;
  // A struct without subs is no subscript, so the missing field is reported as a wrong type; other
  // failures pass through unchanged.
  if (const int s = PushStructField(ctx, depth, subsId)) return s == kUndefinedField ? kWrongVarType : s;
  if (*dot && GetStringArg(ctx, 0, name, length) != kOk) {
    DeleteValues(ctx, 0, 1);
    return kWrongVarType;
  }
  return kOk;  // the subs value stays on top
}

int PushNameList(InterpContext* ctx, const char* const* names, int count, const char* extra) {
  // The names are pushed one by one and then gathered into one list of n elements; a failure on
  // the way takes off what was pushed so far.
  const StackMark mark(ctx);
  for (int i = 0; i < count; ++i)
    if (const int s = PushByteString(ctx, -1, names[i])) return mark.Restore(ctx, s);
  int n = count;
  if (extra != nullptr) {
    if (const int s = PushByteString(ctx, -1, extra)) return mark.Restore(ctx, s);
    ++n;
  }
  if (const int s = MakeList(ctx, n, false, nullptr, 0)) return mark.Restore(ctx, s);
  return kOk;
}

// The attribute list of a ^DOMAttributes value at `depth`.
int GetAttributesArg(InterpContext* ctx, int depth, const DomClasses& classes, const char16_t** list) {
  const ValueEntry* entry = EntryAtDepth(ctx, depth);
  int kind = 0, bytes = 0;
  void* payload = nullptr;
  if (!IsBlob(entry->flags) || entry->aux != classes.attributes ||
      GetBlobArg(ctx, depth, &kind, &bytes, &payload) != kOk || bytes < 2)
    return kWrongTypeBuiltin;
  // The list must end inside the value: a final NUL after whole pairs.
  const auto* chars = static_cast<const char16_t*>(payload);
  // Walks the pairs until an empty name. For i d NUL a NUL and zero padding, i goes to 3 past the
  // name and to 5 past the value, where a NUL ends the list. If that NUL is absent, i reaches n
  // and the value is refused. Later walks with SkipXmlString and CountXmlAttributes are given no
  // length and depend on this check.
  const int32_t n = bytes / 2;
  int32_t i = 0;
  while (i < n && chars[i] != 0) {
    while (i < n && chars[i] != 0) ++i;  // name
    // This may step to n or beyond; the tests of i against n then end the loops without reading
    // further.
    ++i;
    while (i < n && chars[i] != 0) ++i;  // value
    ++i;
  }
  if (i >= n) return kWrongTypeBuiltin;
  *list = chars;
  return kOk;
}

}  // namespace

int XmlReadStringBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  return OpenTopString(ctx, classes, 1);
}

// Takes a descriptor, collects the text above it and turns that into a document node. The stack
// goes from fd to fd and text, then to fd and node, and at last to the node alone.
int XmlReadBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  int32_t fd = 0;
  if (const int s = GetIntScalarArg(ctx, 0, false, &fd)) return s == kWrongType ? kWrongTypeBuiltin : s;
  int32_t start = -1;
  // The starting position is kept for a rewind; -1 marks a descriptor that could not tell it, and
  // seekBack then does nothing.
  if (IoControlFd(ctx, fd, kIocTell, 0, &start, nullptr) != kOk) start = -1;
  auto seekBack = [&] {
    if (start >= 0) IoControlFd(ctx, fd, kIocSeekStart, start, nullptr, nullptr);
  };
  // The whole rest of the descriptor: a document may arrive in pieces. Half
  // the free space, since turning the bytes into characters needs room of
  // its own above them.
  int capacity = -2;
  char* buffer = nullptr;
  if (const int s = ReserveUtf8Buffer(ctx, &capacity, &buffer)) return s;
  int got = 0;
  int status = kOk;
  for (;;) {
    char* at = static_cast<char*>(static_cast<void*>(buffer)) + got;
    int count = 0;
    // Tested before each read, so no read is asked for without room; a text that fills the buffer
    // exactly also ends here.
    if (got == capacity) {
      // Full: the document does not fit; after growth it is read again.
      status = kDataOverflow;
      break;
    }
    const int s = ReadFromFd(ctx, fd, at, capacity - got, false, &count);
    // A count outside the room offered is taken as 0, which keeps got within capacity.
    if (count < 0 || count > capacity - got) count = 0;
    got += count;
    // End of file, a descriptor that reports waiting, or an empty read ends the document. Bytes
    // that have arrived are taken as the whole text; with none, the status goes back to the
    // caller, an empty read becoming kEndOfFile.
    if (s == kEndOfFile || s == kWaiting || (s == kOk && count == 0)) {
      if (got == 0) status = s == kOk ? kEndOfFile : s;
      break;
    }
    if (s != kOk) {
      status = s;
      break;
    }
  }
  // The reserved buffer is closed and removed before leaving. Among these failures only the
  // overflow rewinds, so that the next attempt finds the same bytes.
  if (status != kOk) {
    CommitUtf8Buffer(ctx, 0);
    DeleteValues(ctx, 0, 1);
    if (status == kDataOverflow) seekBack();
    return status;
  }
  if (const int s = CommitUtf8Buffer(ctx, got)) {
    DeleteValues(ctx, 0, 1);
    seekBack();
    return s;
  }
  const int s = OpenTopString(ctx, classes, 1);
  // After a failure the collected text is removed and the descriptor put back to its start, so
  // that the document can be read again.
  if (s != kOk) {
    DeleteValues(ctx, 0, 1);
    seekBack();
    return s;
  }
  return ReplaceArgs(ctx, 1, kOk);
}

int XmlReleaseBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  DomNodeData data{};
  if (const int s = GetNodeArg(ctx, 0, classes, &data)) return s;
  // Only the document node closes the document. Element and text nodes are just taken off the
  // stack, and the document stays open for other nodes.
  if (data.node.kind == kXmlDocumentNode) ReleaseXmlDocument(ctx, data.slot);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int DomNodeDispBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  DomNodeData data{};
  if (const int s = GetNodeArg(ctx, 0, classes, &data)) return s;
  const char* text = data.node.kind == kXmlDocumentNode ? "DOM document"
                     : data.node.kind == kXmlElementNode ? "DOM element node"
                                                         : "DOM text node";
  // Descriptor 1 is standard output. The argument is deleted only after both writes, so a failed
  // write leaves it on the stack.
  if (const int s = WriteToFd(ctx, 1, text, static_cast<int>(std::strlen(text)))) return s;
  if (const int s = WriteNewlineToFd(ctx, 1)) return s;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int DomNodeFieldnamesBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  DomNodeData data{};
  if (const int s = GetNodeArg(ctx, 0, classes, &data)) return s;
  // Documents report one name more, placed after the shared ones.
  const char* extra = data.node.kind == kXmlDocumentNode ? "documentElement" : nullptr;
  return ReplaceArgs(ctx, 1, PushNameList(ctx, kElementProperties, kElementPropertyCount, extra));
}

int DomNodeSubsrefBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  DomNodeData data{};
  // The node lies below the subscript. GetDotSubscript pushes the subs value above both, and that
  // value must be gone before ReplaceArgs counts its 2 arguments.
  if (const int s = GetNodeArg(ctx, 1, classes, &data)) return s;
  bool dot = false;
  uint16_t* name = nullptr;
  int length = 0;
  if (const int s = GetDotSubscript(ctx, 0, &dot, &name, &length)) return s;
  if (!dot) {
    DeleteValues(ctx, 0, 1);
    return kWrongVarType;
  }
  // The name is copied: the answer is pushed above it.
  uint16_t property[32];
  // The longest known property, previousElementSibling, has 22 characters, so a name above 32
  // cannot match and is reported as undefined without being copied.
  const bool fits = length <= 32;
  if (fits) std::memcpy(property, name, static_cast<size_t>(length) * 2);
  DeleteValues(ctx, 0, 1);
  if (!fits) return kUndefinedField;
  return ReplaceArgs(ctx, 2, PushProperty(ctx, classes, data, property, length));
}

int GetElementByIdBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  DomNodeData data{};
  if (const int s = GetNodeArg(ctx, 1, classes, &data)) return s;
  uint16_t* id = nullptr;
  int length = 0;
  if (GetStringArg(ctx, 0, &id, &length) != kOk) return kWrongTypeBuiltin;
  // The id is not copied: the search compares against the argument itself, which stays on the
  // stack until ReplaceArgs.
  if (const int s = PushNodeRequest(ctx, classes, data, kDomGetElementById,
                                    reinterpret_cast<const char16_t*>(id), length))
    return s;
  return ReplaceArgs(ctx, 2, kOk);
}

int GetElementsByTagNameBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  DomNodeData data{};
  if (const int s = GetNodeArg(ctx, 1, classes, &data)) return s;
  uint16_t* name = nullptr;
  int length = 0;
  if (GetStringArg(ctx, 0, &name, &length) != kOk) return kWrongTypeBuiltin;
  // The name is still read while nodes are pushed above it, so its argument must stay in place
  // until the list is complete.
  if (const int s = PushNodeListRequest(ctx, classes, data, kDomGetElementsByTagName,
                                        reinterpret_cast<const char16_t*>(name), length))
    return s;
  return ReplaceArgs(ctx, 2, kOk);
}

int DomAttributesDispBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  const char16_t* list = nullptr;
  if (const int s = GetAttributesArg(ctx, 0, classes, &list)) return s;
  const int32_t count = CountXmlAttributes(list);
  char text[48];
  // Fewer than 2 takes the singular, 0 included: "DOM attributes (0 item)". Even a number of 11
  // characters makes only 34 in all, within the 48.
  const int n = std::snprintf(text, sizeof text, "DOM attributes (%d %s)", count, count < 2 ? "item" : "items");
  if (const int s = WriteToFd(ctx, 1, text, n)) return s;
  if (const int s = WriteNewlineToFd(ctx, 1)) return s;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int DomAttributesFieldnamesBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  const char16_t* list = nullptr;
  if (const int s = GetAttributesArg(ctx, 0, classes, &list)) return s;
  // Restoring to this mark after a failure removes the names pushed so far and keeps the argument.
  const StackMark mark(ctx);
  int n = 0;
  // The list lies in the argument below the names pushed, which pushes
  // never move.
  for (const char16_t* a = list; *a != 0; ++n) {
    if (const int s = PushWideString(ctx, XmlStringLength(a), reinterpret_cast<const uint16_t*>(a)))
      return mark.Restore(ctx, s);
    // One skip passes the name, the other its value, so only names reach the list.
    SkipXmlString(&a);
    SkipXmlString(&a);
  }
  if (const int s = MakeList(ctx, n, false, nullptr, 0)) return mark.Restore(ctx, s);
  return ReplaceArgs(ctx, 1, kOk);
}

int DomAttributesLengthBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  const char16_t* list = nullptr;
  if (const int s = GetAttributesArg(ctx, 0, classes, &list)) return s;
  return ReplaceArgs(ctx, 1, PushRealScalar(ctx, CountXmlAttributes(list)));
}

int DomAttributesSubsrefBuiltin(InterpContext* ctx, int, int, intptr_t) {
  const DomClasses classes = DomClassesOf(ctx);
  const char16_t* list = nullptr;
  if (const int s = GetAttributesArg(ctx, 1, classes, &list)) return s;
  bool dot = false;
  uint16_t* name = nullptr;
  int length = 0;
  // Taken while the two arguments are on top, so Restore leaves both in place however far the work
  // had gone.
  const StackMark mark(ctx);
  if (const int s = GetDotSubscript(ctx, 0, &dot, &name, &length)) return s;
  // The subs value is on top; the attributes are two below it.
  if (dot) {
    // The pointer is fetched again after the pushes in GetDotSubscript. The same value passed this
    // check at depth 1 above, so the result is not tested.
    GetAttributesArg(ctx, 2, classes, &list);
    const char16_t* value = FindXmlAttribute16(list, reinterpret_cast<const char16_t*>(name), length, true);
    if (value == nullptr) return mark.Restore(ctx, kUndefinedField);
    // The value is copied out of the list before the stack changes; one above 512 characters is
    // refused as an overflow.
    uint16_t copy[512];
    const int32_t n = XmlStringLength(value);
    if (n > 512) return mark.Restore(ctx, kDataOverflow);
    std::memcpy(copy, value, static_cast<size_t>(n) * 2);
    // Takes the subs value away, so that the new string lies directly above the two arguments
    // ReplaceArgs drops.
    DeleteValues(ctx, 0, 1);
    if (const int s = PushWideString(ctx, n, copy)) return mark.Restore(ctx, s);
    return ReplaceArgs(ctx, 2, kOk);
  }
  // (k) or {k}: exactly one index from 1 to the count.
  ListShape shape;
  double k = 0;
  // The element is pushed only after the shape has shown exactly one, so element 1 exists.
  if (GetListShapeArg(ctx, 0, 'c', &shape) != kOk || shape.numel != 1 || PushListElement(ctx, 0, 1) != kOk)
    return mark.Restore(ctx, kBadIndexType);
  int32_t index = 0;
  const int indexStatus = GetIntScalarArg(ctx, 0, false, &index);
  // A number that is not whole is reported as out of range, any other failure as a bad index type.
  if (indexStatus == kNonIntArg) return mark.Restore(ctx, kIndexOutOfRange);
  if (indexStatus != kOk) return mark.Restore(ctx, kBadIndexType);
  k = index;
  // Removes the pushed element and the subs list, which brings the attributes back to depth 1.
  DeleteValues(ctx, 0, 2);
  GetAttributesArg(ctx, 1, classes, &list);
  const int32_t total = CountXmlAttributes(list);
  // An empty list has total 0, so no index is accepted for it.
  if (k != static_cast<int32_t>(k) || k < 1 || k > total) return mark.Restore(ctx, kIndexOutOfRange);
  const char16_t* a = list;
  // Each pair is two strings: index 3 skips 2 pairs, or 4 strings, and leaves a on the third name.
  for (int32_t i = 1; i < static_cast<int32_t>(k); ++i) {
    SkipXmlString(&a);
    SkipXmlString(&a);
  }
  // Starts on the name and moves one string on, which is where its value begins.
  const char16_t* value = a;
  SkipXmlString(&value);
  int nameId = 0, valueId = 0;
  if (const int s = InternIdentifier(ctx, "name", -1, kMaxNameLength, &nameId)) return mark.Restore(ctx, s);
  if (const int s = InternIdentifier(ctx, "value", -1, kMaxNameLength, &valueId)) return mark.Restore(ctx, s);
  // Name and value are copied before anything is pushed above the list.
  uint16_t nameCopy[512], valueCopy[512];
  const int32_t nameLength = XmlStringLength(a), valueLength = XmlStringLength(value);
  if (nameLength > 512 || valueLength > 512) return mark.Restore(ctx, kDataOverflow);
  std::memcpy(nameCopy, a, static_cast<size_t>(nameLength) * 2);
  std::memcpy(valueCopy, value, static_cast<size_t>(valueLength) * 2);
  // Each step runs only if the ones before it succeeded, so a failure is handled once, below. Each
  // string is pushed and then taken into the struct as a field, giving one with name and value.
  int s = PushEmptyStruct(ctx);
  if (!s) s = PushWideString(ctx, nameLength, nameCopy);
  if (!s) s = AppendStructField(ctx, nameId);
  if (!s) s = PushWideString(ctx, valueLength, valueCopy);
  if (!s) s = AppendStructField(ctx, valueId);
  if (s) return mark.Restore(ctx, s);
  return ReplaceArgs(ctx, 2, kOk);
}

}  // namespace oxe
