// The SAX parser class: XML read from a descriptor one event at a time.
// saxnew makes a parser whose state lives in a heap block (no address
// inside: pointers are made afresh at every call), saxnext returns the next
// event as a structure, saxcurrentline the line where the next construct
// begins, saxrelease frees the block. A released parser, or a copy of one,
// is recognised through a serial kept in the object and in the block.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct XmlEntity;

// The 59 named entities of the Latin-1 set that the SAX parser knows beyond
// the predefined five.
extern const XmlEntity kSaxEntities[];

// Library record functions. Parser objects carry the native class key of
// the SAX parser class (textio/xml_classes.h).
int SaxNewBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int SaxNextBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int SaxCurrentLineBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int SaxReleaseBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);
int SaxDispBuiltin(InterpContext* ctx, int nargin, int nargout, intptr_t selector);

}  // namespace oxe
