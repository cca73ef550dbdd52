/*
 * Holds one process-wide function pointer and answers every class key request through it, or with
 * -1 while it is null.
 */
#include "textio/xml_classes.h"

namespace oxe {
namespace {

constexpr int kNoClassKey = -1;

XmlClassKeyLookup installedLookup = nullptr;

}  // namespace

void SetXmlClassKeyLookup(XmlClassKeyLookup lookup) { installedLookup = lookup; }

int XmlClassKey(InterpContext* ctx, XmlClass which) {
  return installedLookup != nullptr ? installedLookup(ctx, which) : kNoClassKey;
}

}  // namespace oxe
