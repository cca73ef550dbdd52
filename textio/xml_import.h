// Reading XML from a file descriptor into values: the UTF-8 descriptor
// reader that the XML tokenizer pulls its characters from, and xmlimport,
// which returns a whole document as nested lists and structures.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

// A tokenizer read callback over a descriptor. The byte buffer may lie in
// memory that moves between builtin calls: its owner sets `bytes` (and
// `ctx`) afresh before every parser step. A UTF-8 sequence cut by the end of
// one read is completed by the next; an invalid byte is skipped.
struct XmlFdReader {
  InterpContext* ctx;
  int32_t fd;
  uint8_t* bytes;
  int32_t capacity;  // bytes
  int32_t held;
  int32_t position;
  int32_t at_end;    // the descriptor reported its end
  int32_t failure;   // the descriptor's answer to a read that failed, 0 none
};
void InitXmlFdReader(XmlFdReader* reader, InterpContext* ctx, int32_t fd, uint8_t* bytes,
                     int32_t capacity);
// 0 with characters, 24 at the end with none, 11 when the descriptor fails.
int ReadXmlFd(char16_t* destination, int32_t room, int32_t* count, int32_t* limit, void* user);
// The status a builtin answers for a parser step that ended with `code`:
// a read that the sandbox refused stays the security violation it is (no
// handler inside the sandbox may take it for bad XML); 0 otherwise.
int XmlReadRefusal(const XmlFdReader& reader, int code);

// Pushes an attribute list as the parser builds it ("name" NUL "value" NUL
// ... NUL) as an n-by-1 structure array {name, value} in source order, an
// empty structure when none passes the filter: the comma-separated full
// names in filter[0, filterLength), or every attribute when filter is null.
int PushXmlAttributeArray(InterpContext* ctx, const char16_t* list, int nameId, int valueId,
                          const char16_t* filter, int32_t filterLength);

// Nesting deeper than this ends the import with an error, long before the
// value stacks could run out.
inline constexpr int kXmlImportMaxDepth = 1000;

// xmlimport(fd, "IgnoreText", truth, "AttrList", "a,b"): the list of the
// document's top-level nodes; an element is {tag, attr, children}, a text a
// string. A parse error raises "xml:sax" with the parser's message; a
// document or result that does not fit answers 3 with the descriptor put
// back where it was. A library record's function.
int XmlImportBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
