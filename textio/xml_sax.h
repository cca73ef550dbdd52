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

// `classKey` is the native class key of the parser objects.
int SaxNewBuiltin(InterpContext* ctx, int nargin, int classKey);
int SaxNextBuiltin(InterpContext* ctx, int classKey);
int SaxCurrentLineBuiltin(InterpContext* ctx, int classKey);
int SaxReleaseBuiltin(InterpContext* ctx, int nargout, int classKey);
int SaxDispBuiltin(InterpContext* ctx, int nargout, int classKey);

}  // namespace oxe
