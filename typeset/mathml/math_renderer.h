// The formula engine: lays out Presentation MathML and draws it through
// caller-supplied callbacks. It makes no platform call and takes every byte
// from its caller's allocator; formulas are hostile input, so nothing
// recurses: layout runs at end tags, drawing at tags, and nesting is bounded
// by what the allocator grants the element stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "textio/xml_parser.h"

namespace oxe {

// A box measured from its baseline origin; y grows upwards.
struct MathBox {
  double x;
  double y;
  double lower;  // minus the depth, 0 or negative
  double upper;
  double width;
};

// Texts are UTF-8 bytes or UTF-16 units by the renderer's mode, with their
// count; never NUL-terminated. A colour is three bytes or null (default).
using MathMeasureFn = void (*)(const void* text, int32_t length, int32_t level, uint8_t italic,
                               uint8_t bold, MathBox* box, void* user);
using MathDrawTextFn = uint8_t (*)(const void* text, int32_t length, int32_t level, uint8_t italic,
                                   uint8_t bold, const uint8_t* colour, double x, double y,
                                   void* user);
// Width code 1000: the thinnest line; otherwise the script level whose text
// size sets the stroke. Fill 1 closes and fills; a count of 1 is a dot.
using MathPolylineFn = uint8_t (*)(const double* xs, const double* ys, int32_t count,
                                   int32_t width_code, const uint8_t* colour, uint8_t fill,
                                   void* user);
using MathAllocateFn = void* (*)(size_t size, void* user);
using MathFreeFn = void (*)(void* memory, void* user);

enum MathElementKind : int32_t {
  kMathUnknown = -1,
  kMathMath = 0,
  kMathError = 1,
  kMathFenced = 2,
  kMathFrac = 3,
  kMathMi = 4,
  kMathMn = 5,
  kMathMo = 6,
  kMathOver = 7,
  kMathPhantom = 9,
  kMathRoot = 10,
  kMathRow = 11,
  kMathMs = 12,
  kMathSpace = 13,
  kMathSqrt = 14,
  kMathSub = 15,
  kMathSubSup = 16,
  kMathSup = 17,
  kMathTable = 18,
  kMathTd = 19,
  kMathText = 20,
  kMathTr = 21,
  kMathUnder = 22,
  kMathUnderOver = 23,
};

enum MathNodeFlag : uint32_t {
  kMathPhantomFlag = 1u << 0,
  kMathColourFlag = 1u << 1,
  kMathAccentFlag = 1u << 2,
  kMathFenceFlag = 1u << 3,
  kMathLargeOpFlag = 1u << 4,
};

struct MathNode {
  int32_t kind;
  int32_t operator_class;
  int32_t level;
  uint32_t flags;
  double left_space;
  double right_space;
  double extra_height;
  double extra_depth;
  double skew;
  uint32_t left_columns;
  uint32_t right_columns;
  int32_t variant;  // 0 not given, 1 normal, 2 bold, 3 italic, 4 bold-italic
  uint8_t colour[3];
  char16_t open_fence;
  char16_t close_fence;
  int32_t stretchy;  // 0 not given, 1 false, 2 true
  MathBox box;
  int32_t first_child;
  int32_t next_sibling;
  int32_t child_count;
  int32_t sibling_position;
};

struct MathRenderer;

struct MathLayout {
  MathRenderer* renderer;
  int32_t* stack;
  int32_t stack_capacity;
  int32_t depth;
  MathNode* nodes;
  int32_t node_capacity;
  int32_t node_count;
  int32_t last_closed;  // the node whose end tag came last: the open node's last child
  int32_t drawn;    // start tags seen by the drawing pass
  int32_t failure;  // status that replaces the parser's code of a refusal
};

struct MathRenderer {
  XmlParser parser;
  char16_t* buffer;
  int32_t buffer_units;
  uint8_t utf8;
  XmlMemorySource source;
  MathMeasureFn measure;
  MathDrawTextFn draw_text;
  MathPolylineFn polyline;
  MathPolylineFn curve;  // may be null: chains are then flattened
  void* draw_user;
  MathAllocateFn allocate;
  MathFreeFn free;
  void* alloc_user;
  double units_per_point;
  double units_per_pixel;
  double em0;
  double em1;
  uint8_t debug_boxes;
  uint8_t debug_origins;
  MathLayout* layout;
};

// Statuses of the engine beyond the XML parser's codes.
inline constexpr int kMathNoData = 25;
inline constexpr int kMathNoMemory = 29;

extern const XmlEntity kMathEntityTable[];
inline constexpr int kMathEntityCount = 151;

MathRenderer* InitMathRenderer(MathRenderer* renderer, uint8_t utf8);
void SetMathDrawingCallbacks(MathRenderer* renderer, MathMeasureFn measure, MathDrawTextFn draw_text,
                             MathPolylineFn polyline, MathPolylineFn curve, void* user);
void SetMathAllocator(MathRenderer* renderer, MathAllocateFn allocate, MathFreeFn free, void* user);
void SetMathUnits(MathRenderer* renderer, double units_per_point, double units_per_pixel);
// `length` in bytes (UTF-8) or units (UTF-16). On success *out (when given)
// points at node 0's box until the layout is freed.
int LayoutMathML(MathRenderer* renderer, const void* text, int32_t length, MathBox** out);
// Draws at the root box's x and y, then frees the layout.
int DrawMathLayout(MathRenderer* renderer);
void FreeMathLayout(MathRenderer* renderer);

// Element and attribute parsing.
int32_t ParseMathElementName(const char16_t* name, int32_t length);
double ParseMathLength(const MathRenderer* renderer, const char16_t* text, int32_t level,
                       double reference);
bool ParseMathColor(const char16_t* value, uint8_t colour[3]);
void ParseColumnAlign(const char16_t* value, uint32_t* left, uint32_t* right);

}  // namespace oxe
