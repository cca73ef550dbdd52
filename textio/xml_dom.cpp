/*
 * Answers questions about XML nodes by parsing the stored text again for each one. OpenXmlDocument
 * copies a text into a heap block and enters it in g_slots; NavigateXml then fills a Navigator,
 * starts the parser at the node or at the document's beginning, and lets OnStart, OnDomCharacters
 * and OnEnd compare the current depth and offset with those of the reference node. They write to
 * the DomOutput through Record or CopyText, and return false to end the run. Slot numbers must
 * pass IsXmlDocumentOpen first, because NavigateXml and XmlDocumentText index the table unchecked.
 */
#include "textio/xml_dom.h"

#include <cstring>

#include "engine/errors/errors.h"
#include "engine/values/heap.h"
#include "engine/values/lists.h"
#include "engine/values/push.h"
#include "engine/status.h"
#include "textio/xml_parser.h"

namespace oxe {
namespace {

constexpr int32_t kParserChars = 1024;  // 512 of text buffer, 512 of attribute area

// No engine address is kept: the context lives in the block, which moves.
struct DomSlot {
  int32_t serial;
  int32_t cell;
  int32_t length;
  bool in_use;
};

DomSlot g_slots[kDomDocumentSlots];
// Not set back by ResetXmlDocuments, so a node from before a reset does not match a document
// opened after it.
int32_t g_serial = 0;

// Two bytes per character for text and parser memory: a length of 10 gives 20 + 2048 = 2068 bytes.
// IsXmlDocumentOpen checks the block against the same figure.
int32_t BlockBytes(int32_t length) { return 2 * length + 2 * kParserChars; }

char16_t* BlockText(InterpContext* ctx, const DomSlot& slot) {
  return reinterpret_cast<char16_t*>(GetHeapCell(ctx, slot.cell));
}

// One request: the parser, its reader and what the callbacks look for.
struct Navigator {
  InterpContext* ctx;
  XmlParser parser;
  XmlMemorySource source;
  DomRequest request;
  const char16_t* target;
  int32_t target_length;
  int32_t target_depth;
  XmlNode reference;
  DomOutput* out;
};

// Returns true to keep parsing; false comes only from a failed engine call, whose status is left
// in out->status. Callers that want a single node add `&& false`.
bool Record(Navigator* n, int32_t kind) {
  DomOutput* out = n->out;
  const XmlNode node{kind, n->parser.offset, n->parser.depth, n->parser.line};
  if (out->append_to_list) {
    int32_t data[6] = {out->list_slot, out->list_serial, node.kind, node.offset, node.depth, node.line};
    void* payload = nullptr;
    int s = PushBlob(n->ctx, out->node_class, sizeof data, &payload);
    if (!s) std::memcpy(payload, data, sizeof data);
    if (!s) s = MakeList(n->ctx, 1, true, nullptr, 0);
    if (s) {
      out->status = s;
      return false;
    }
  } else if (out->count < out->capacity) {
    out->nodes[out->count] = node;
  }
  ++out->count;
  return true;
}

// Setting the count back makes each match overwrite nodes[0], so the latest one stands when the
// run ends.
bool RecordAsLast(Navigator* n, int32_t kind) {
  n->out->count = 0;
  return Record(n, kind);
}

void CopyText(Navigator* n, const char16_t* text, int32_t length) {
  DomOutput* out = n->out;
  for (int32_t i = 0; i < length; ++i, ++out->count)
    if (out->count < out->capacity) out->text[out->count] = text[i];
}

bool OnStart(const char16_t* name, int32_t length, const char16_t* attributes, bool, void* user) {
  auto* n = static_cast<Navigator*>(user);
  const int32_t d = n->parser.depth, t = n->target_depth;
  const int32_t offset = n->parser.offset, own = n->reference.offset;
  switch (n->request) {
    case kDomDocumentElement:
      if (d == t) return Record(n, kXmlElementNode) && false;
      return true;
    case kDomChildNodes:
    case kDomChildren:
      return d == t + 1 ? Record(n, kXmlElementNode) : true;
    case kDomFirstChild:
    case kDomFirstElementChild:
      if (d == t + 1) return Record(n, kXmlElementNode) && false;
      return true;
    case kDomLastChild:
    case kDomLastElementChild:
      return d == t + 1 ? RecordAsLast(n, kXmlElementNode) : true;
    case kDomGetElementById: {
      const char16_t* id = FindXmlAttribute(attributes, "id", false);
      if (id != nullptr && XmlNameEquals16(id, n->target, n->target_length, false))
        return Record(n, kXmlElementNode) && false;
      return true;
    }
    case kDomGetElementsByTagName:
      if (length == n->target_length &&
          std::memcmp(name, n->target, static_cast<size_t>(length) * sizeof(char16_t)) == 0)
        return Record(n, kXmlElementNode);
      return true;
    case kDomNodeName:
      if (d != t) return true;
      CopyText(n, name, length);
      return false;
    case kDomAttributes: {
      if (d != t) return true;
      // The list is name, NUL, value, NUL and so on, ended by an empty name. For an attribute id
      // with value a, that is i d NUL a NUL NUL: end stops on the sixth character and count is 5.
      const char16_t* end = attributes;
      while (*end != 0) {
        SkipXmlString(&end);
        SkipXmlString(&end);
      }
      // Up to and including the last value's NUL; a single NUL when none.
      const int32_t count = end == attributes ? 1 : static_cast<int32_t>(end - attributes);
      CopyText(n, attributes, count);
      return false;
    }
    case kDomNodeValue:
      return false;
    // Each start tag one level up replaces the candidate, and reaching the reference ends the run.
    // With b and c inside a, asking for c records a, passes b and stops at c.
    case kDomParentNode:
      if (offset == own) return false;
      return d == t - 1 ? RecordAsLast(n, kXmlElementNode) : true;
    // Parsing starts on the reference itself, so the offset test passes over it; `d >= t` ends the
    // search once a shallower element is met.
    case kDomNextElementSibling:
    case kDomNextSibling:
      if (d == t && offset > own) return Record(n, kXmlElementNode) && false;
      return d >= t;
    case kDomPreviousElementSibling:
    case kDomPreviousSibling:
      if (offset == own) return false;
      // A new element one level up drops the candidates of the one before. If x is in a and y in
      // the following b, b's start tag clears x, and y gets no previous sibling.
      if (d == t - 1) n->out->count = 0;
      if (d == t && offset < own) return RecordAsLast(n, kXmlElementNode);
      return true;
    case kDomTextContent:
      return true;
    case kDomXml:
      return !(d < t || (d == t && offset > own));
  }
  return true;
}

bool OnDomCharacters(const char16_t* text, int32_t length, void* user) {
  auto* n = static_cast<Navigator*>(user);
  const int32_t d = n->parser.depth, t = n->target_depth;
  const int32_t offset = n->parser.offset, own = n->reference.offset;
  switch (n->request) {
    case kDomChildNodes:
      return d == t + 1 ? Record(n, kXmlTextNode) : true;
    case kDomFirstChild:
      if (d == t + 1) return Record(n, kXmlTextNode) && false;
      return true;
    case kDomLastChild:
      return d == t + 1 ? RecordAsLast(n, kXmlTextNode) : true;
    case kDomNodeValue:
      CopyText(n, text, length);
      return false;
    case kDomParentNode:
      return offset != own;
    case kDomNextElementSibling:
      return d >= t;
    case kDomNextSibling:
      if (d == t && offset > own) return Record(n, kXmlTextNode) && false;
      return d >= t;
    case kDomPreviousSibling:
      if (offset == own) return false;
      return d == t && offset < own ? RecordAsLast(n, kXmlTextNode) : true;
    case kDomTextContent:
      if (d <= t) return false;
      CopyText(n, text, length);
      return true;
    case kDomXml:
      return !(d <= t && offset > own);
    default:
      return true;
  }
}

bool OnEnd(const char16_t*, int32_t, bool, void* user) {
  auto* n = static_cast<Navigator*>(user);
  const int32_t d = n->parser.depth, t = n->target_depth;
  switch (n->request) {
    case kDomChildNodes:
    case kDomChildren:
    case kDomFirstChild:
    case kDomFirstElementChild:
    case kDomLastChild:
    case kDomLastElementChild:
    case kDomTextContent:
      // The reference's own end tag has depth t, and its content is complete there.
      return d > t;
    case kDomXml:
      // The node's own end tag must still go by, so only a shallower one stops here; otherwise the
      // next event outside the node marks the end of the span.
      return d >= t;
    default:
      return true;
  }
}

// The parser only moves forward, so a parent or an earlier sibling can be found only by reading
// from the beginning up to the node.
bool FromDocumentStart(DomRequest request) {
  return request == kDomDocumentElement || request == kDomParentNode ||
         request == kDomPreviousElementSibling || request == kDomPreviousSibling;
}

}  // namespace

int OpenXmlDocument(InterpContext* ctx, const char16_t* text, int32_t length, int32_t* slot,
                    int32_t* serial) {
  int free_slot = -1;
  for (int i = 0; i < kDomDocumentSlots && free_slot < 0; ++i)
    if (!g_slots[i].in_use) free_slot = i;
  if (free_slot < 0)
    return RaiseErrorById(ctx, "dom:tooManyDoc", -1, "Too many opened XML documents", -1);
  // The bound keeps BlockBytes within int32_t, and is tested before that sum is formed.
  if (length < 0 || length > (INT32_MAX - 2 * kParserChars) / 2) return kObjectTooLarge;
  int32_t cell = 0;
  if (const int s = AllocHeapBytes(ctx, BlockBytes(length), &cell)) return s;
  auto* block = reinterpret_cast<char16_t*>(GetHeapCell(ctx, cell));
  std::memcpy(block, text, static_cast<size_t>(length) * sizeof(char16_t));
  g_slots[free_slot] = DomSlot{++g_serial, cell, length, true};
  *slot = free_slot;
  *serial = g_slots[free_slot].serial;
  return kOk;
}

void ReleaseXmlDocument(InterpContext* ctx, int32_t slot) {
  if (slot < 0 || slot >= kDomDocumentSlots || !g_slots[slot].in_use) return;
  FreeHeapCell(ctx, g_slots[slot].cell);
  g_slots[slot] = DomSlot{};
}

bool IsXmlDocumentOpen(InterpContext* ctx, int32_t slot, int32_t serial) {
  if (slot < 0 || slot >= kDomDocumentSlots) return false;
  const DomSlot& s = g_slots[slot];
  // The table is shared by the process, so the block must also be in use in this context's heap,
  // with the expected size.
  return s.in_use && s.serial == serial &&
         IsHeapBlockInUse(ctx, s.cell, BlockBytes(s.length));
}

const char16_t* XmlDocumentText(InterpContext* ctx, int32_t slot, int32_t* length) {
  *length = g_slots[slot].length;
  return BlockText(ctx, g_slots[slot]);
}

int NavigateXml(InterpContext* ctx, int32_t slot, const XmlNode& node, DomRequest request,
                const char16_t* target, int32_t target_length, DomOutput* out) {
  const DomSlot& s = g_slots[slot];
  char16_t* text = BlockText(ctx, s);
  Navigator n{};
  n.ctx = ctx;
  n.request = request;
  n.target = target;
  n.target_length = target_length;
  n.target_depth = node.depth;
  n.reference = node;
  n.out = out;
  out->count = 0;
  InitXmlParser(&n.parser);
  SetXmlBuffer(&n.parser, text + s.length, kParserChars);
  SetXmlReadCallback(&n.parser, &ReadXmlUtf16Memory);
  SetXmlReadUserData(&n.parser, &n.source);
  SetXmlStartElementCallback(&n.parser, &OnStart);
  SetXmlEndElementCallback(&n.parser, &OnEnd);
  SetXmlCharactersCallback(&n.parser, &OnDomCharacters);
  SetXmlCallbackUserData(&n.parser, &n);
  if (FromDocumentStart(request)) {
    n.source = XmlMemorySource{text, s.length, 0};
    ResetXmlParser(&n.parser);
  } else {
    const int32_t at = node.offset < 0 ? 0 : (node.offset > s.length ? s.length : node.offset);
    n.source = XmlMemorySource{text, s.length, at};
    RestartXmlParserAt(&n.parser, at, node.depth, node.line);
  }
  const int code = RunXmlParser(&n.parser, nullptr);
  // The callbacks write nothing for this request; the answer is the distance from the node to
  // where the parser stopped.
  if (request == kDomXml) out->count = n.parser.offset - node.offset;
  // A stop asked for by a callback counts as success, even when Record stopped on a failed push;
  // list callers therefore look at out->status as well.
  if (code == kXmlStartElementStopped || code == kXmlEndElementStopped ||
      code == kXmlCharactersStopped)
    return kXmlOk;
  return code;
}

void ResetXmlDocuments() {
  for (DomSlot& s : g_slots) s = DomSlot{};
}

}  // namespace oxe
