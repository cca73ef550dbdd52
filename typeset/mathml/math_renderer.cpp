// The formula engine's object: set-up, the two parses over the caller's text,
// the element stack and node array, and the parsing of element names and
// attributes into nodes.
#include "typeset/mathml/math_renderer.h"

#include <climits>
#include <cstring>

#include "typeset/mathml/math_passes.h"

namespace oxe {
namespace {

// Must not be zero, because GrowMathArray only doubles: 16 becomes 32, then 64, while 0 would stay
// 0.
constexpr int32_t kFirstCapacity = 16;
constexpr int32_t kBufferUnits = 2048;
// Parsed lengths are clamped so that a long digit run stays a finite value.
constexpr double kLengthLimit = 1e6;

// The index of a name is the node kind that ParseMathElementName returns, so the order here must
// match the kind constants. The empty entry at index 8 only holds its place, which keeps
// "mphantom" at 9 and the later names at their numbers.
const char* const kElementNames[] = {
    "math", "merror", "mfenced", "mfrac", "mi", "mn", "mo", "mover", "", "mphantom", "mroot", "mrow",
    "ms", "mspace", "msqrt", "msub", "msubsup", "msup", "mtable", "mtd", "mtext", "mtr", "munder",
    "munderover",
};

// The bytes are in red, green, blue order, as ParseMathColor copies them unchanged into a node's
// colour.
struct NamedColour {
  const char* name;
  uint8_t rgb[3];
};

const NamedColour kColours[] = {
    {"black", {0, 0, 0}},       {"silver", {192, 192, 192}}, {"gray", {128, 128, 128}},
    {"white", {255, 255, 255}}, {"maroon", {128, 0, 0}},     {"red", {255, 0, 0}},
    {"purple", {128, 0, 128}},  {"fuchsia", {255, 0, 255}},  {"green", {0, 128, 0}},
    {"lime", {0, 255, 0}},      {"olive", {128, 128, 0}},    {"yellow", {255, 255, 0}},
    {"navy", {0, 0, 128}},      {"blue", {0, 0, 255}},       {"teal", {0, 128, 128}},
    {"aqua", {0, 255, 255}},
};

bool ValueEquals(const char16_t* value, const char* bytes) { return XmlNameEquals(value, bytes, false); }

// The terminator of a shorter text differs from the word's next character, so the loop stops there
// and does not read past the end.
bool StartsWith(const char16_t* text, const char* word) {
  for (size_t i = 0; word[i] != '\0'; ++i)
    if (text[i] != static_cast<uint8_t>(word[i])) return false;
  return true;
}

// A character that is no hex digit counts as 0, so ParseMathColor accepts or rejects a '#' colour
// by its length alone.
int HexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Grows an array to twice its capacity: a new block, the old contents
// copied, the old block released. Doubling keeps the room an arena that never
// frees spends on growth linear in the node count.
bool GrowMathArray(MathRenderer* r, void** array, int32_t* capacity, size_t element) {
  // Doubling a larger capacity would overflow int32_t.
  if (*capacity > INT32_MAX / 2) return false;
  const int32_t larger = *capacity * 2;
  void* block = r->allocate(static_cast<size_t>(larger) * element, r->alloc_user);
  // On failure the old array and its capacity are untouched, so the layout still owns a block that
  // FreeMathLayout can release.
  if (block == nullptr) return false;
  std::memcpy(block, *array, static_cast<size_t>(*capacity) * element);
  // The block has moved, so any MathNode pointer taken before a call is stale afterwards; indexes
  // remain good.
  r->free(*array, r->alloc_user);
  *array = block;
  *capacity = larger;
  return true;
}

// A child starts with its parent's script level, colour, and phantom and colour flags; everything
// else starts at zero. ApplyAttributes then works on top of these inherited values.
void InitNode(MathNode* node, int32_t kind, const MathNode* parent) {
  std::memset(node, 0, sizeof *node);
  node->kind = kind;
  if (parent != nullptr) {
    node->level = parent->level;
    std::memcpy(node->colour, parent->colour, 3);
    node->flags = parent->flags & (kMathPhantomFlag | kMathColourFlag);
  }
  // The links are indexes and 0 is a real node, the root, so -1 has to mean "none".
  node->first_child = -1;
  node->next_sibling = -1;
}

// Under these parents every child after the first is a script, set one level deeper by
// OnMathStartElement. Fractions are not among them, so their parts stay at the parent's level.
bool IsScriptParent(int32_t kind) {
  return kind == kMathOver || kind == kMathRoot || kind == kMathSub || kind == kMathSubSup ||
         kind == kMathSup || kind == kMathUnder || kind == kMathUnderOver;
}

// Runs in two steps: first the defaults and attributes that belong to the element's kind, then the
// attributes that any element may carry. The node's level must be final before the call, since em
// and ex lengths depend on it.
void ApplyAttributes(MathRenderer* r, MathNode* node, const char16_t* attributes) {
  switch (node->kind) {
    case kMathError:
      // Red is only a default: the loop below runs later, so a valid mathcolor on the same element
      // replaces it.
      node->colour[0] = 255;
      node->colour[1] = node->colour[2] = 0;
      node->flags |= kMathColourFlag;
      break;
    case kMathFenced: {
      node->open_fence = u'(';
      node->close_fence = u')';
      // Only the first unit of the value is kept, and an empty value stores 0 in place of the
      // default parenthesis.
      if (const char16_t* v = FindXmlAttribute(attributes, "open", true)) node->open_fence = v[0];
      if (const char16_t* v = FindXmlAttribute(attributes, "close", true)) node->close_fence = v[0];
      break;
    }
    case kMathPhantom:
      node->flags |= kMathPhantomFlag;
      break;
    case kMathSpace:
      if (const char16_t* v = FindXmlAttribute(attributes, "width", true))
        node->box.width = ParseMathLength(r, v, node->level, 0);
      if (const char16_t* v = FindXmlAttribute(attributes, "height", true))
        node->box.upper = ParseMathLength(r, v, node->level, 0);
      // The lower edge is measured from the baseline with depths negative, so a depth of "2" gives
      // -2 points' worth of units. A percentage comes out as 0 for all three sizes because the
      // reference passed is 0.
      if (const char16_t* v = FindXmlAttribute(attributes, "depth", true))
        node->box.lower = -ParseMathLength(r, v, node->level, 0);
      break;
    case kMathTable:
      // A missing attribute arrives as null, which ParseColumnAlign turns into two empty masks.
      ParseColumnAlign(FindXmlAttribute(attributes, "columnalign", true), &node->left_columns,
                       &node->right_columns);
      break;
    default:
      break;
  }
  // The attributes are one run of terminated strings, name then value, closed by an empty name.
  // Both skips must happen on each turn, whether or not the name is known, or names and values
  // would change places.
  for (const char16_t* a = attributes; a != nullptr && *a != 0;) {
    const char16_t* name = a;
    SkipXmlString(&a);
    const char16_t* value = a;
    SkipXmlString(&a);
    if (XmlNameEquals(name, "mathcolor", true)) {
      // A value that can't be parsed leaves the colour bytes alone but clears the flag, even one
      // inherited from the parent.
      if (ParseMathColor(value, node->colour))
        node->flags |= kMathColourFlag;
      else
        node->flags &= ~kMathColourFlag;
    } else if (XmlNameEquals(name, "stretchy", true)) {
      // Three states: 2 for "true", 1 for "false", and 0 for any other value, the same as when the
      // attribute is absent.
      node->stretchy = ValueEquals(value, "true") ? 2 : ValueEquals(value, "false") ? 1 : 0;
    } else if (XmlNameEquals(name, "mathvariant", true)) {
      static const char* const kVariants[] = {"normal", "bold", "italic", "bold-italic"};
      // The stored number is the position in kVariants plus one, the coding ApplyMathVariant
      // expects: "bold" is at index 1 and gives 2. An unknown value leaves 0, which changes no
      // style.
      node->variant = 0;
      for (int i = 0; i < 4; ++i)
        if (ValueEquals(value, kVariants[i])) node->variant = i + 1;
    }
  }
}

}  // namespace

// Clears the whole object, so it must not be used on a renderer that still holds a layout: the
// pointers to its blocks would be lost. The allocator and the measure callback are null
// afterwards, and LayoutMathML refuses to run until both are set.
MathRenderer* InitMathRenderer(MathRenderer* r, uint8_t utf8) {
  std::memset(r, 0, sizeof *r);
  InitXmlParser(&r->parser);
  SetXmlEntityTable(&r->parser, kMathEntityTable);
  SetXmlReadCallback(&r->parser, utf8 ? &ReadXmlUtf8Memory : &ReadXmlUtf16Memory);
  // The parser is given the address of a member of the renderer, so the object must stay where it
  // is after this call. LayoutMathML later refills the source in place.
  SetXmlReadUserData(&r->parser, &r->source);
  SetXmlTrimBlanks(&r->parser, true);
  r->utf8 = utf8;
  r->units_per_point = 1.0;
  r->units_per_pixel = 0.72;
  return r;
}

// Only measure is required by LayoutMathML.
void SetMathDrawingCallbacks(MathRenderer* r, MathMeasureFn measure, MathDrawTextFn draw_text,
                             MathPolylineFn polyline, MathPolylineFn curve, void* user) {
  r->measure = measure;
  r->draw_text = draw_text;
  r->polyline = polyline;
  r->curve = curve;
  r->draw_user = user;
}

// Blocks are released through whichever pair is set at that time, so change the allocator only
// while no layout is held.
void SetMathAllocator(MathRenderer* r, MathAllocateFn allocate, MathFreeFn free, void* user) {
  r->allocate = allocate;
  r->free = free;
  r->alloc_user = user;
}

// Attribute lengths are converted while the nodes are being built, so new units affect only a
// later LayoutMathML call.
void SetMathUnits(MathRenderer* r, double units_per_point, double units_per_pixel) {
  r->units_per_point = units_per_point;
  r->units_per_pixel = units_per_pixel;
}

// Builds the node tree in a first parse and keeps it for DrawMathLayout. The text is not copied
// and is read again when drawing, so the caller must keep it until then. The box returned through
// out lies inside the node array and is gone after the next layout, draw or free.
int LayoutMathML(MathRenderer* r, const void* text, int32_t length, MathBox** out) {
  if (out != nullptr) *out = nullptr;
  if (r->allocate == nullptr || r->free == nullptr || r->measure == nullptr) return kMathNoMemory;
  FreeMathLayout(r);
  auto* layout = static_cast<MathLayout*>(r->allocate(sizeof(MathLayout), r->alloc_user));
  if (layout == nullptr) return kMathNoMemory;
  // Null pointers in the cleared block tell FreeMathLayout which of the arrays were allocated.
  std::memset(layout, 0, sizeof *layout);
  layout->renderer = r;
  // Attached before the other allocations, so that an early return leaves the finished part
  // reachable; the next layout, draw or free releases it.
  r->layout = layout;
  layout->stack = static_cast<int32_t*>(r->allocate(kFirstCapacity * sizeof(int32_t), r->alloc_user));
  if (layout->stack == nullptr) return kMathNoMemory;
  layout->stack_capacity = kFirstCapacity;
  layout->nodes = static_cast<MathNode*>(r->allocate(kFirstCapacity * sizeof(MathNode), r->alloc_user));
  if (layout->nodes == nullptr) return kMathNoMemory;
  layout->node_capacity = kFirstCapacity;
  r->debug_boxes = r->debug_origins = 0;
  r->source = XmlMemorySource{text, length < 0 ? 0 : length, 0};
  r->buffer = static_cast<char16_t*>(r->allocate(kBufferUnits * sizeof(char16_t), r->alloc_user));
  if (r->buffer == nullptr) return kMathNoMemory;
  r->buffer_units = kBufferUnits;
  SetXmlBuffer(&r->parser, r->buffer, kBufferUnits);
  SetXmlCallbackUserData(&r->parser, layout);
  // Both em widths must be known before the parse starts, since ApplyAttributes already converts
  // em lengths. Level 1 stands for all deeper levels, as in MathEm.
  MathBox box{};
  MeasureMathLetter(r, 'M', 0, &box);
  r->em0 = box.width;
  box = MathBox{};
  MeasureMathLetter(r, 'M', 1, &box);
  r->em1 = box.width;
  SetXmlStartElementCallback(&r->parser, &OnMathStartElement);
  SetXmlEndElementCallback(&r->parser, &OnMathEndElement);
  SetXmlCharactersCallback(&r->parser, &OnMathCharacters);
  ResetXmlParser(&r->parser);
  const int code = RunXmlParser(&r->parser, nullptr);
  // A code stored by a callback is more specific than the parser's own result, so it takes
  // precedence.
  if (code != kXmlOk) return layout->failure != 0 ? layout->failure : code;
  if (layout->node_count == 0) return kMathNoData;
  if (out != nullptr) *out = &layout->nodes[0].box;
  return kXmlOk;
}

// Parses the same text a second time with the drawing callbacks, against the nodes the layout pass
// left. The layout is released on every path, so a second call without a new LayoutMathML returns
// kMathNoData.
int DrawMathLayout(MathRenderer* r) {
  MathLayout* layout = r->layout;
  if (layout == nullptr || layout->node_count == 0 || r->buffer == nullptr) {
    FreeMathLayout(r);
    return kMathNoData;
  }
  layout->depth = 0;
  layout->drawn = 0;
  layout->failure = 0;
  // The layout pass has consumed the source; without the rewind the second parse would not start
  // at the beginning of the text.
  r->source.position = 0;
  SetXmlStartElementCallback(&r->parser, &OnMathDrawStartElement);
  SetXmlEndElementCallback(&r->parser, &OnMathDrawEndElement);
  SetXmlCharactersCallback(&r->parser, &OnMathDrawCharacters);
  ResetXmlParser(&r->parser);
  int code = RunXmlParser(&r->parser, nullptr);
  // Has to be read before FreeMathLayout, which releases the layout holding it.
  if (code != kXmlOk && layout->failure != 0) code = layout->failure;
  FreeMathLayout(r);
  return code;
}

// Copes with a layout that is only partly built, and a repeated call does nothing because the
// pointers are reset. The arrays go before the layout, since their addresses are stored in it.
void FreeMathLayout(MathRenderer* r) {
  if (r->layout != nullptr) {
    MathLayout* layout = r->layout;
    if (layout->stack != nullptr) r->free(layout->stack, r->alloc_user);
    if (layout->nodes != nullptr) r->free(layout->nodes, r->alloc_user);
    r->free(layout, r->alloc_user);
    r->layout = nullptr;
  }
  if (r->buffer != nullptr) {
    r->free(r->buffer, r->alloc_user);
    r->buffer = nullptr;
    r->buffer_units = 0;
    // The parser holds its own pointer to the buffer, which must not outlive the block.
    SetXmlBuffer(&r->parser, nullptr, 0);
  }
}

// The name is bounded by length, not by a terminator. Both strings must end together: for "mo"
// against "mover" the loop stops at 2 with 'v' still to come, so it is no match. Comparison is
// case-sensitive.
int32_t ParseMathElementName(const char16_t* name, int32_t length) {
  for (int32_t k = 0; k < static_cast<int32_t>(sizeof kElementNames / sizeof kElementNames[0]); ++k) {
    const char* n = kElementNames[k];
    if (n[0] == '\0') continue;
    int32_t i = 0;
    while (i < length && n[i] != '\0' && name[i] == static_cast<uint8_t>(n[i])) ++i;
    if (i == length && n[i] == '\0') return k;
  }
  return kMathUnknown;
}

// Reads an optional sign, a decimal number and a unit. The digits are gathered as one whole number
// with a separate scale: "-2.25px" gives 225 and 0.01, so 2.25, then -2.25, and with the default
// 0.72 units per pixel the result is about -1.62. The reference is what 100% stands for.
double ParseMathLength(const MathRenderer* r, const char16_t* text, int32_t level, double reference) {
  const char16_t* p = text;
  while (*p == ' ') ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  // Accumulated in a double and clamped: a long digit run must not overflow.
  double value = 0, scale = 1;
  while (*p >= '0' && *p <= '9') value = value * 10 + (*p++ - '0');
  if (*p == '.') {
    ++p;
    while (*p >= '0' && *p <= '9') {
      value = value * 10 + (*p++ - '0');
      scale *= 0.1;
    }
  }
  // Also covers text without digits. Returning here saves the unit lookup, which for ex would call
  // the measure callback.
  if (value == 0) return 0;
  value *= scale;
  if (value > kLengthLimit) value = kLengthLimit;
  if (negative) value = -value;
  while (*p == ' ') ++p;
  // Stays in force when the unit is missing or unknown, so a bare number counts as points.
  double unit = r->units_per_point;
  if (p[0] == '%') {
    unit = 0.01 * reference;
  } else if (p[0] != 0) {
    // Reading p[1] is within the string because p[0] is not the terminator.
    const char16_t a = p[0], b = p[1];
    if (a == 'e' && b == 'm') {
      unit = MathEm(r, level);
    } else if (a == 'e' && b == 'x') {
      // One ex is the full height of the letter x at this level, from its lower to its upper edge.
      MathBox box{};
      MeasureMathLetter(const_cast<MathRenderer*>(r), 'x', level, &box);
      unit = box.upper - box.lower;
    } else if (a == 'p' && b == 'x') {
      unit = r->units_per_pixel;
    } else if (a == 'i' && b == 'n') {
      unit = 72 * r->units_per_point;
    } else if (a == 'c' && b == 'm') {
      unit = 28.3465 * r->units_per_point;
    } else if (a == 'm' && b == 'm') {
      unit = 2.83465 * r->units_per_point;
    } else if (a == 'p' && b == 'c') {
      unit = 12 * r->units_per_point;
    }
  }
  return value * unit;
}

// Returns false without touching colour when the value is not recognised; ApplyAttributes relies
// on that to keep the earlier bytes.
bool ParseMathColor(const char16_t* value, uint8_t colour[3]) {
  if (value[0] == '#') {
    const int32_t n = XmlStringLength(value);
    if (n == 4) {
      // Multiplying by 17 repeats the digit: in "#f80" the 8 becomes 136, which is 0x88, so the
      // result is 255, 136, 0.
      for (int i = 0; i < 3; ++i) colour[i] = static_cast<uint8_t>(HexDigit(value[1 + i]) * 17);
      return true;
    }
    if (n == 7) {
      for (int i = 0; i < 3; ++i)
        colour[i] = static_cast<uint8_t>(HexDigit(value[1 + 2 * i]) * 16 + HexDigit(value[2 + 2 * i]));
      return true;
    }
    return false;
  }
  for (const NamedColour& c : kColours)
    if (ValueEquals(value, c.name)) {
      std::memcpy(colour, c.rgb, 3);
      return true;
    }
  return false;
}

// Each mask has one bit per column, for the first four columns. "left center right" gives left = 1
// and right = 4; a centred column has no bit in either mask.
void ParseColumnAlign(const char16_t* value, uint32_t* left, uint32_t* right) {
  *left = *right = 0;
  if (value == nullptr) return;
  const char16_t* p = value;
  for (int column = 0; column < 4; ++column) {
    while (*p == ' ') ++p;
    if (*p == 0) return;
    if (StartsWith(p, "left")) {
      *left |= 1u << column;
      p += 4;
    } else if (StartsWith(p, "right")) {
      *right |= 1u << column;
      p += 5;
    } else if (StartsWith(p, "center")) {
      p += 6;
    } else {
      // An unknown word ends the list, but the columns read before it keep their bits.
      return;
    }
  }
}

// Appends one node and links it into the tree by index, so nodes lie in document order with the
// root at 0. For an mfrac holding mn and mi, node 0 gets first_child 1, node 1 gets next_sibling
// 2, and the two children get positions 0 and 1.
bool OnMathStartElement(const char16_t* name, int32_t length, const char16_t* attributes, bool,
                        void* user) {
  auto* layout = static_cast<MathLayout*>(user);
  MathRenderer* r = layout->renderer;
  const int32_t kind = ParseMathElementName(name, length);
  // Both arrays are grown before any node pointer is taken, as growth moves the block.
  if (layout->depth == layout->stack_capacity &&
      !GrowMathArray(r, reinterpret_cast<void**>(&layout->stack), &layout->stack_capacity, sizeof(int32_t)))
    return false;
  if (layout->node_count == layout->node_capacity &&
      !GrowMathArray(r, reinterpret_cast<void**>(&layout->nodes), &layout->node_capacity, sizeof(MathNode)))
    return false;
  const int32_t index = layout->node_count;
  MathNode* node = &layout->nodes[index];
  const MathNode* parent = nullptr;
  int32_t position = 0;
  if (layout->depth > 0) {
    MathNode* p = &layout->nodes[layout->stack[layout->depth - 1]];
    parent = p;
    if (p->first_child < 0) {
      p->first_child = index;
    } else {
      // Children close before the next one opens, so the element that closed
      // last is p's last child: no walk along a long row for every token.
      layout->nodes[layout->last_closed].next_sibling = index;
    }
    position = p->child_count++;
  }
  InitNode(node, kind, parent);
  node->sibling_position = position;
  // In msubsup the base at position 0 keeps the parent's level, while the children at positions 1
  // and 2 go one deeper. This must come before ApplyAttributes, which measures em and ex at
  // node->level.
  if (parent != nullptr && IsScriptParent(parent->kind) && position > 0) node->level = parent->level + 1;
  ApplyAttributes(r, node, attributes);
  layout->stack[layout->depth++] = index;
  layout->node_count++;
  return true;
}

// Shared helpers of the two passes.

namespace {
char g_empty_copy[1] = {0};  // never written: an empty copy has no bytes
}  // namespace

// Only the pointer and the length move; the characters are not changed. Text made up wholly of
// trimmed characters ends with length 0, and both loops test the count before they read.
void TrimMathText(const char16_t** text, int32_t* length, bool invisible) {
  auto trimmed = [invisible](char16_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' ||
           (invisible && (c == kMathInvisibleCommaChar || c == kMathInvisibleTimesChar ||
                          c == kMathApplyFunctionChar));
  };
  const char16_t* t = *text;
  int32_t n = *length;
  while (n > 0 && trimmed(t[0])) {
    ++t;
    --n;
  }
  while (n > 0 && trimmed(t[n - 1])) --n;
  *text = t;
  *length = n;
}

// Counts the bytes first, then writes exactly that many, so the two loops must agree on the limits
// 0x80 and 0x800. U+2212, for example, counts as 3 and is written as E2 88 92. No terminator is
// added; the caller has to use *bytes.
char* CopyMathTextUtf8(MathRenderer* r, const char16_t* text, int32_t length, int32_t* bytes) {
  int64_t n = 0;
  for (int32_t i = 0; i < length; ++i) n += text[i] < 0x80 ? 1 : text[i] < 0x800 ? 2 : 3;
  *bytes = static_cast<int32_t>(n);
  if (n == 0) return g_empty_copy;
  auto* copy = static_cast<char*>(r->allocate(static_cast<size_t>(n), r->alloc_user));
  if (copy == nullptr) return nullptr;
  char* o = copy;
  for (int32_t i = 0; i < length; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
      *o++ = static_cast<char>(0xC0 | (c >> 6));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *o++ = static_cast<char>(0xE0 | (c >> 12));
      *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return copy;
}

void ReleaseMathText(MathRenderer* r, char* copy) {
  // The shared empty copy is recognised by its address, since it never came from the allocator.
  if (copy != nullptr && copy != g_empty_copy) r->free(copy, r->alloc_user);
}

void ApplyMathVariant(int32_t variant, uint8_t* italic, uint8_t* bold) {
  switch (variant) {
    case 1: *italic = 0; *bold = 0; break;
    case 2: *italic = 0; *bold = 1; break;
    case 3: *italic = 1; *bold = 0; break;
    case 4: *italic = 1; *bold = 1; break;
    // Variant 0 means no mathvariant was given, so the caller's own italic and bold choice stands.
    default: break;
  }
}

// Only single-unit operators get a class; longer ones such as "lim" are ordinary. A sign counts as
// a prefix when it is the first child and as infix otherwise, so the minus in "-a" and in "a-b"
// differ.
int32_t ClassifyMathOperator(const char16_t* text, int32_t length, bool first_child) {
  if (length != 1) return kMathOrdinary;
  const char16_t c = text[0];
  switch (c) {
    case u',': return kMathSeparator;
    // The hyphen and U+2212 share a class, so the result is the same before and after
    // MathOperatorReplacement.
    case u'+': case u'-': case 0x00B1: case 0x2212: case 0x2213:
      return first_child ? kMathPrefixSign : kMathInfixSign;
    case kMathInvisibleCommaChar: return kMathInvisibleComma;
    case kMathInvisibleTimesChar: return kMathInvisibleTimes;
    case 0x00B7: case 0x22C5: return kMathDot;
    case kMathApplyFunctionChar: return kMathApplyFunction;
    default: break;
  }
  // Pairs are inclusive first and last code units; a single character is written twice. U+2265
  // falls in the pair 0x2264 to 0x2265 and is a relation.
  static const char16_t kRelations[][2] = {
      {u'<', u'<'}, {u'=', u'='}, {u'>', u'>'}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x221D, 0x221D},
      {0x2225, 0x2225}, {0x223C, 0x223C}, {0x2241, 0x2241}, {0x2243, 0x2245}, {0x2247, 0x2249},
      {0x224D, 0x224D}, {0x2250, 0x2250}, {0x2260, 0x2262}, {0x2264, 0x2265}, {0x226A, 0x226B},
      {0x226E, 0x2271}, {0x227A, 0x227D}, {0x2280, 0x2289}, {0x228F, 0x2292}, {0x22E0, 0x22E1},
  };
  for (const auto& range : kRelations)
    if (c >= range[0] && c <= range[1]) return kMathRelation;
  return kMathOrdinary;
}

// The letter must be ASCII, so that a single byte is a complete UTF-8 character and widening it
// gives the right UTF-16 unit.
void MeasureMathLetter(MathRenderer* r, char letter, int32_t level, MathBox* box) {
  const char16_t wide = static_cast<char16_t>(letter);
  if (r->utf8)
    r->measure(&letter, 1, level, 0, 0, box, r->draw_user);
  else
    r->measure(&wide, 1, level, 0, 0, box, r->draw_user);
}

char16_t MathOperatorReplacement(char16_t c) { return c == u'-' ? 0x2212 : c == u'\'' ? 0x2032 : c; }

}  // namespace oxe
