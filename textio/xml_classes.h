// The native classes of XML values: DOM nodes, DOM attribute lists and SAX
// parsers. Their class records belong to the floor that lays out the library
// tables, above this one; that floor installs, once for the process, the
// function that tells a context's key of each class, and the XML builtins
// ask it at every call (a key depends on where the table was registered).
#pragma once

namespace oxe {

struct InterpContext;

enum class XmlClass { domNode, domAttributes, saxParser };

using XmlClassKeyLookup = int (*)(InterpContext* ctx, XmlClass which);

void SetXmlClassKeyLookup(XmlClassKeyLookup lookup);

// The native class key of `which` in ctx: -1, the key of no class, when the
// class record is not registered or no lookup is installed.
int XmlClassKey(InterpContext* ctx, XmlClass which);

}  // namespace oxe
