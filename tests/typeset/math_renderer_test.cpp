// The formula engine's C++ surface: attribute parsing, allocation failures,
// refusals of the drawing callbacks, debug drawings and both encodings, on a
// recording device with fixed metrics (n characters: 10 n wide, 20 high,
// 5 deep at script level 0, 0.7 of that deeper).
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "typeset/mathml/math_renderer.h"

namespace oxe {
namespace {

// Runs formulas through layout and drawing and checks what reaches the caller's side. An Engine
// joins a renderer to one recording Device, which serves as text measurer, drawing surface and
// allocator, so a test can bend the metrics, refuse a callback or fail an allocation by setting a
// field before the step it affects. Layout measures and builds the nodes; drawing then appends one
// Call per callback and releases the layout. Boxes and nodes must therefore be read or moved
// between the two steps, and the recorded calls afterwards.
struct Call {
  std::string kind;  // "text", "poly" or "curve"
  std::u16string text;
  // Parallel arrays: point i is (xs[i], ys[i]). A text has one entry in each, its origin.
  std::vector<double> xs, ys;
  // The script level for a text; for a shape, the code the renderer handed over.
  int32_t code = 0;
  bool coloured = false;
  uint8_t colour[3] = {0, 0, 0};
  uint8_t fill = 0;
};

// Allocations are counted; from the `fail_from`-th on (1-based) they fail.
struct Device {
  bool utf8 = true;
  std::vector<Call> calls;
  int refuse_text_at = -1;  // index of the text call that answers 0
  // Counts polygons and curves together from 0. The default -1 matches no call, since the first
  // one has index 0.
  int refuse_poly_at = -1;
  int allocations = 0, frees = 0, fail_from = 1 << 30;
  double m_width = 10;  // of the letter "M" at level 0: the em
  // Blocks handed out and not yet given back; Free looks its argument up here.
  std::vector<void*> live;
};

// Turns callback text into UTF-16 units so that both encodings compare alike. The length counts
// units in UTF-16 but bytes in UTF-8: an alpha arrives as length 1 or 2 and yields one unit either
// way.
std::u16string Units(const void* text, int32_t length, bool utf8) {
  std::u16string out;
  if (!utf8) return std::u16string(static_cast<const char16_t*>(text), static_cast<size_t>(length));
  const auto* b = static_cast<const uint8_t*>(text);
  int64_t position = 0;
  while (position < length) {
    char16_t c = 0;
    // The decoder moves the position forward; the loop has no other step that would end it.
    DecodeXmlUtf8Char(b, length, &position, &c);
    out.push_back(c);
  }
  return out;
}

void Measure(const void* text, int32_t length, int32_t level, uint8_t, uint8_t, MathBox* box, void* user) {
  const auto n = static_cast<double>(Units(text, length, static_cast<Device*>(user)->utf8).size());
  // The factor does not compound: level 2 is measured at 0.7 just like level 1. Two letters in any
  // script are 14 wide, 14 up and 3.5 down.
  const double scale = level == 0 ? 1 : 0.7;
  box->lower = n > 0 ? -5 * scale : 0;
  box->upper = n > 0 ? 20 * scale : 0;
  box->width = 10 * n * scale;
  const auto* d = static_cast<Device*>(user);
  // Only a lone M at level 0 is overridden. In scripts it still measures 7, so changing m_width
  // leaves the script em alone.
  if (level == 0 && Units(text, length, d->utf8) == u"M") box->width = d->m_width;
}

// A null colour leaves `coloured` false with bytes 0, 0, 0, so that flag is what tells "no colour"
// from black. The bytes are copied, so the record does not depend on the renderer's memory, which
// is released after drawing.
void RecordCall(Device* d, Call call, const uint8_t* colour) {
  if (colour != nullptr) {
    call.coloured = true;
    std::memcpy(call.colour, colour, 3);
  }
  d->calls.push_back(std::move(call));
}

// Records the call before deciding the answer, so a refused text is counted among the calls too.
uint8_t DrawText(const void* text, int32_t length, int32_t level, uint8_t, uint8_t, const uint8_t* colour,
                 double x, double y, void* user) {
  auto* d = static_cast<Device*>(user);
  Call c;
  c.kind = "text";
  c.text = Units(text, length, d->utf8);
  c.xs = {x};
  c.ys = {y};
  c.code = level;
  RecordCall(d, c, colour);
  int texts = 0;
  for (const Call& k : d->calls) texts += k.kind == "text";
  // The count includes the call just recorded, hence the minus one: with refuse_text_at 1, the
  // second text makes texts 2, and 2 - 1 matches.
  return texts - 1 == d->refuse_text_at ? 0 : 1;
}

// Shared by Poly and Curve, which differ only in the recorded kind. The n coordinates are copied,
// and the refusal index is compared as in DrawText but over everything that is not a text.
uint8_t Points(const char* kind, const double* xs, const double* ys, int32_t n, int32_t code,
               const uint8_t* colour, uint8_t fill, void* user) {
  auto* d = static_cast<Device*>(user);
  Call c;
  c.kind = kind;
  c.xs.assign(xs, xs + n);
  c.ys.assign(ys, ys + n);
  c.code = code;
  c.fill = fill;
  RecordCall(d, c, colour);
  int polys = 0;
  for (const Call& k : d->calls) polys += k.kind != "text";
  return polys - 1 == d->refuse_poly_at ? 0 : 1;
}

uint8_t Poly(const double* xs, const double* ys, int32_t n, int32_t code, const uint8_t* colour, uint8_t fill,
             void* user) {
  return Points("poly", xs, ys, n, code, colour, fill, user);
}

uint8_t Curve(const double* xs, const double* ys, int32_t n, int32_t code, const uint8_t* colour, uint8_t fill,
              void* user) {
  return Points("curve", xs, ys, n, code, colour, fill, user);
}

void* Allocate(size_t size, void* user) {
  auto* d = static_cast<Device*>(user);
  // Failed requests count as well, so with fail_from 3 two blocks are granted and the third and
  // every later request gets null.
  if (++d->allocations >= d->fail_from) return nullptr;
  void* p = ::operator new(size);
  d->live.push_back(p);
  return p;
}

// Deletes a block only if it is found among the live ones. A second free of the same block, a
// foreign pointer or null ends in a test failure instead of reaching operator delete.
void Free(void* p, void* user) {
  auto* d = static_cast<Device*>(user);
  ++d->frees;
  for (size_t i = 0; i < d->live.size(); ++i)
    if (d->live[i] == p) {
      d->live.erase(d->live.begin() + static_cast<std::ptrdiff_t>(i));
      ::operator delete(p);
      return;
    }
  ADD_FAILURE() << "free of a block not allocated";
}

// The renderer holds the address of `device` and reads the text buffers, so an Engine must stay
// where it was built and not be copied.
struct Engine {
  Device device;
  MathRenderer renderer;
  // Kept as a member because drawing reads the formula's text again through renderer.source; a
  // temporary would be gone by then.
  std::string text8;
  std::u16string text16;

  explicit Engine(bool utf8 = true, bool curves = false) {
    device.utf8 = utf8;
    InitMathRenderer(&renderer, utf8 ? 1 : 0);
    // With a null curve callback the curved shapes arrive as polygons instead, through Poly.
    SetMathDrawingCallbacks(&renderer, &Measure, &DrawText, &Poly, curves ? &Curve : nullptr, &device);
    SetMathAllocator(&renderer, &Allocate, &Free, &device);
  }
  // Releases a layout that was never drawn; after drawing there is none left and the call does
  // nothing. Every test that builds an Engine thus also checks for leaks, even when an ASSERT
  // leaves the test early.
  ~Engine() {
    FreeMathLayout(&renderer);
    EXPECT_TRUE(device.live.empty()) << device.live.size() << " blocks left";
  }
  int Layout(const std::string& text, MathBox** box = nullptr) {
    text8 = text;
    if (device.utf8) return LayoutMathML(&renderer, text8.data(), static_cast<int32_t>(text8.size()), box);
    text16.clear();
    // Widens byte by byte, so a formula run in UTF-16 must be ASCII. The cast through uint8_t
    // keeps a byte such as 0xCE from being sign-extended to 0xFFCE.
    for (char c : text) text16.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    return LayoutMathML(&renderer, text16.data(), static_cast<int32_t>(text16.size()), box);
  }
  // Valid only between a successful Layout and the drawing, which sets renderer.layout to null.
  const MathNode& Node(int i) const { return renderer.layout->nodes[i]; }
};

// Needs an earlier layout on the same Engine, since em lengths rest on widths measured there.
double Length(Engine& e, const char* text, int32_t level = 0) {
  std::u16string wide;
  for (const char* p = text; *p; ++p) wide.push_back(static_cast<char16_t>(*p));
  return ParseMathLength(&e.renderer, wide.c_str(), level, 0);
}

TEST(MathRenderer, StartsWithPointsAsUnitsAndTheEntityTable) {
  MathRenderer r;
  InitMathRenderer(&r, 1);
  EXPECT_EQ(r.units_per_point, 1.0);
  EXPECT_EQ(r.units_per_pixel, 0.72);
  int count = 0;
  std::string upsilon;
  // The table ends at a row with a null name, not at a known size. Names are stored with their
  // ampersand and semicolon.
  while (kMathEntityTable[count].name != nullptr) {
    if (std::strcmp(kMathEntityTable[count].name, "&Upsilon;") == 0) upsilon = kMathEntityTable[count].value;
    ++count;
  }
  EXPECT_EQ(count, 151);
  EXPECT_EQ(upsilon, "\xCF\x92");  // U+03D2
}

TEST(MathRenderer, ParsesLengths) {
  Engine e;
  ASSERT_EQ(e.Layout("<mi>x</mi>"), 0);  // measures the em widths: 10 and 7
  struct Case {
    const char* text;
    int32_t level;
    double expected;
  };
  // Em lengths follow the level: 0.5em is 5 at level 0 and 3.5 at level 1. A plus sign, a
  // percentage and a named space give 0, while letters after a known unit are ignored. Huge
  // numbers are held at 1e6 before the unit applies, so the last case is -1e6 times 12. One
  // centimetre is the rounded 28.3465; the tolerance would refuse 72 / 2.54.
  const Case cases[] = {
      {"0.5em", 0, 5},     {"0.5em", 1, 3.5},   {"-3pt", 0, -3},         {"+3pt", 0, 0},
      {"0em", 0, 0},       {"12", 0, 12},       {".5in", 0, 36},         {"2 px", 0, 1.44},
      {"50%", 0, 0},       {"thinmathspace", 0, 0}, {"-0.17em", 0, -1.7}, {"1ex", 0, 25},
      {"1cm", 0, 28.3465}, {"10mm", 0, 28.3465}, {"1pc", 0, 12},          {"  2ptx", 0, 2},
      {"99999999999999999999999999", 0, 1e6},    {"-99999999999999999999999999pc", 0, -1.2e7},
  };
  for (const Case& c : cases) EXPECT_NEAR(Length(e, c.text, c.level), c.expected, 1e-9) << c.text;
}

TEST(MathRenderer, ParsesColoursAndColumnAlignment) {
  struct ColourCase {
    const char16_t* text;
    bool ok;
    uint8_t rgb[3];
  };
  // A short form doubles each digit: A becomes AA, which is 170. Only three or six digits are
  // accepted, but a digit that is not hexadecimal counts as 0 rather than refusing the colour.
  // Names must be in lower case.
  const ColourCase colours[] = {
      {u"#ABC", true, {170, 187, 204}}, {u"#a0B1c2", true, {160, 177, 194}}, {u"#GG0000", true, {0, 0, 0}},
      {u"#12", false, {}},              {u"#1234", false, {}},                {u"Red", false, {}},
      {u"red", true, {255, 0, 0}},      {u"aqua", true, {0, 255, 255}},       {u"", false, {}},
  };
  for (const ColourCase& c : colours) {
    // Starting values that no accepted case expects, so a parser that reports success without
    // writing is caught, also where black is expected.
    uint8_t rgb[3] = {1, 2, 3};
    EXPECT_EQ(ParseMathColor(c.text, rgb), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::memcmp(rgb, c.rgb, 3), 0);
    }
  }
  struct AlignCase {
    const char16_t* text;
    uint32_t left, right;
  };
  // Bit i of a mask stands for column i: left in columns 0 and 3 gives 1 + 8 = 9, right in column
  // 2 gives 4. The fifth word adds no bit. An unknown word ends the reading, so the "left" after
  // "justify" is lost, and words need no blank between them.
  const AlignCase aligns[] = {
      {u"left right", 1, 2}, {u"left center right left right", 9, 4}, {u"justify left", 0, 0},
      {u"  right", 0, 1},    {u"leftright", 1, 2},                       {nullptr, 0, 0},
  };
  for (const AlignCase& a : aligns) {
    // 99 shows that the masks are overwritten with 0 even for a null text.
    uint32_t left = 99, right = 99;
    ParseColumnAlign(a.text, &left, &right);
    EXPECT_EQ(left, a.left);
    EXPECT_EQ(right, a.right);
  }
  std::u16string name = u"mi";
  // Names match exactly: a prefix or another case gives -1, like an unknown element.
  EXPECT_EQ(ParseMathElementName(name.data(), 2), 4);
  EXPECT_EQ(ParseMathElementName(u"m:mi", 4), -1);
  EXPECT_EQ(ParseMathElementName(u"MI", 2), -1);
  EXPECT_EQ(ParseMathElementName(u"munderover", 10), 23);
}

TEST(MathRenderer, GivesScriptsTheirLevelsInBothEncodings) {
  for (bool utf8 : {true, false}) {
    Engine e(utf8);
    ASSERT_EQ(e.Layout("<mrow><msubsup><mi>a</mi><mi>b</mi><msup><mi>c</mi><mi>d</mi></msup></msubsup>"
                       "<mroot><mi>e</mi><mi>f</mi></mroot><mfrac><mi>g</mi><mi>h</mi></mfrac></mrow>"),
              0);
    // In document order, parents before children. The script b and the whole inner msup are at
    // level 1, and d, a script inside that script, at 2. The index of the root is at 1; both parts
    // of the fraction stay at 0.
    const int expected[] = {0, 0, 0, 1, 1, 1, 2, 0, 0, 1, 0, 0, 0};
    // An ASSERT, because the loop below indexes 13 nodes.
    ASSERT_EQ(e.renderer.layout->node_count, 13);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(e.Node(i).level, expected[i]) << i;
    EXPECT_EQ(e.Node(0).box.upper, e.Node(0).box.upper);  // finite
  }
}

TEST(MathRenderer, ReportsMemoryErrorsThenGrowthFailures) {
  // Four nested rows need no growth; forty do.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "<mrow>";
  deep += "<mi>x</mi>";
  for (int i = 0; i < 40; ++i) deep += "</mrow>";
  struct Case {
    int fail_from;
    int status;
  };
  // Allocation order: layout record, stack, nodes, parser buffer, token
  // copies and growths.
  const Case cases[] = {{1, 29}, {2, 29}, {3, 29}, {4, 29}, {5, 4}, {6, 4}};
  for (const Case& c : cases) {
    Engine e;
    e.device.fail_from = c.fail_from;
    // A non-null address that is not a box, so the check below proves that a failed layout clears
    // the caller's pointer.
    MathBox* box = reinterpret_cast<MathBox*>(&e);
    EXPECT_EQ(e.Layout(deep, &box), c.status) << c.fail_from;
    EXPECT_EQ(box, nullptr);
    FreeMathLayout(&e.renderer);
    EXPECT_TRUE(e.device.live.empty());
    FreeMathLayout(&e.renderer);  // a second time does nothing
  }
  // Here the fifth allocation is a token's copy and gives 29; in the nested rows above it is a
  // growth and gives 4.
  Engine token;
  token.device.fail_from = 5;  // the UTF-8 copy of the token
  EXPECT_EQ(token.Layout("<mi>x</mi>"), 29);
  Engine plenty;
  EXPECT_EQ(plenty.Layout(deep), 0);
  EXPECT_EQ(plenty.renderer.layout->node_count, 41);
}

TEST(MathRenderer, FreesBeforeAnyLayoutAndAfterDrawing) {
  Engine e;
  FreeMathLayout(&e.renderer);
  // Without a layout drawing answers 25, and so does a second drawing, because the first one
  // released the layout.
  EXPECT_EQ(DrawMathLayout(&e.renderer), 25);
  ASSERT_EQ(e.Layout("<mi>x</mi>"), 0);
  EXPECT_EQ(DrawMathLayout(&e.renderer), 0);
  EXPECT_EQ(e.renderer.layout, nullptr);
  EXPECT_TRUE(e.device.live.empty());
  FreeMathLayout(&e.renderer);
  EXPECT_EQ(DrawMathLayout(&e.renderer), 25);
}

TEST(MathRenderer, StopsDrawingWhenACallbackRefuses) {
  struct Case {
    const char* what;
    const char* text;
    int refuse_text, refuse_poly;
    int status;
    size_t calls;
  };
  // The status follows the node, not the callback: a refused fence is a polygon but belongs to a
  // token, so it answers 6 like a text, while the fraction's bar answers 5. The call counts
  // include the refused call: the bar comes after both texts, as the third.
  const Case cases[] = {
      {"first text", "<mrow><mi>a</mi><mi>b</mi></mrow>", 0, -1, 6, 1},
      {"second text", "<mrow><mi>a</mi><mi>b</mi></mrow>", 1, -1, 6, 2},
      {"a fraction bar", "<mfrac><mi>a</mi><mi>b</mi></mfrac>", -1, 0, 5, 3},
      {"a fence token", "<mrow><mo>(</mo><mi>a</mi></mrow>", -1, 0, 6, 1},
  };
  for (const Case& c : cases) {
    Engine e;
    e.device.refuse_text_at = c.refuse_text;
    e.device.refuse_poly_at = c.refuse_poly;
    ASSERT_EQ(e.Layout(c.text), 0) << c.what;
    EXPECT_EQ(DrawMathLayout(&e.renderer), c.status) << c.what;
    EXPECT_EQ(e.device.calls.size(), c.calls) << c.what;
    EXPECT_EQ(e.renderer.layout, nullptr);
    EXPECT_TRUE(e.device.live.empty());
  }
}

TEST(MathRenderer, RefusesATextThatGainedElementsSinceItsLayout) {
  Engine e;
  ASSERT_EQ(e.Layout("<mi>x</mi>         "), 0);
  const char changed[] = "<mrow><a/><b/></mrow>";  // more start tags than nodes
  ASSERT_EQ(std::strlen(changed), e.text8.size() + 2);
  // Leaves 19 characters holding three start tags, against one node in the layout. The length must
  // not change, because only the data pointer of the source is replaced below.
  e.text8.assign(changed, e.text8.size());  // cut to the same length: still more tags
  e.renderer.source.data = e.text8.data();
  EXPECT_EQ(DrawMathLayout(&e.renderer), 5);
  EXPECT_TRUE(e.device.live.empty());
}

TEST(MathRenderer, DrawsNodeBoxesOfPhantomsAndOriginMarks) {
  Engine e;
  ASSERT_EQ(e.Layout("<mrow><mphantom><mi>x</mi></mphantom><mi>y</mi></mrow>"), 0);
  e.renderer.debug_boxes = 1;
  e.renderer.debug_origins = 1;
  ASSERT_EQ(DrawMathLayout(&e.renderer), 0);
  int boxes = 0, baselines = 0, marks = 0, texts = 0;
  // The debug drawings are told apart by the red byte of their colour: 170 for a box, 100 for a
  // baseline, 255 for an origin mark.
  for (const Call& c : e.device.calls) {
    if (c.kind == "text") {
      ++texts;
      // The x inside the phantom must not appear as text, although its box is still drawn.
      EXPECT_EQ(c.text, u"y");
    } else if (c.coloured && c.colour[0] == 170) {
      ++boxes;
      EXPECT_EQ(c.xs.size(), 5u);
      EXPECT_EQ(c.code, 1000);
    } else if (c.coloured && c.colour[0] == 100) {
      ++baselines;
    } else if (c.coloured && c.colour[0] == 255) {
      ++marks;
      EXPECT_DOUBLE_EQ(std::fabs(c.xs[1] - c.xs[0]), 2.5);  // the em / 8 on each side
    }
  }
  EXPECT_EQ(texts, 1);
  EXPECT_EQ(boxes, 4);  // mrow, mphantom, both mi
  EXPECT_EQ(baselines, 4);
  EXPECT_EQ(marks, 2);  // after the drawn token only
}

TEST(MathRenderer, DrawsUtf16TextsAndShapesAtTheRootsPlace) {
  Engine e(false, true);
  MathBox* box = nullptr;
  ASSERT_EQ(e.Layout("<mrow><mi>&alpha;</mi><mo>&sum;</mo></mrow>", &box), 0);
  // The root's box may be moved after layout, and drawing starts from its new place. This has to
  // happen before DrawMathLayout, which releases the layout.
  box->x = 100;
  box->y = 50;
  ASSERT_EQ(DrawMathLayout(&e.renderer), 0);
  ASSERT_EQ(e.device.calls.size(), 2u);
  EXPECT_EQ(e.device.calls[0].text, u"\u03B1");
  EXPECT_EQ(e.device.calls[0].xs[0], 100);
  EXPECT_EQ(e.device.calls[0].ys[0], 50);
  EXPECT_EQ(e.device.calls[1].kind, "poly");  // a sum sign is a filled polygon, not a curve
  EXPECT_EQ(e.device.calls[1].xs.size(), 10u);
  EXPECT_EQ(e.device.calls[1].fill, 1);
}

// An em far wider or narrower than the letters makes signs much wider than
// tall, or of no height at all: every point drawn must still be finite.
TEST(MathRenderer, DrawsFiniteShapesForDegenerateSizes) {
  const char* const formulas[] = {
      "<mo>&int;</mo>",
      "<mo>&Conint;</mo>",
      "<mo>&sum;</mo>",
      "<msqrt><mspace/></msqrt>",
      "<mroot><mspace/><mspace/></mroot>",
      "<munderover><mo>&sum;</mo><mspace/><mspace/></munderover>",
      "<mrow><mo>(</mo><mspace/><mo>}</mo></mrow>",
      "<mover><mspace/><mo>&OverBrace;</mo></mover>",
      "<mover><mspace width=\"1e30em\"/><mo>&RightArrow;</mo></mover>",
  };
  for (double em : {0.0, 1e-9, 1000.0, 1e9}) {
    for (const char* formula : formulas) {
      SCOPED_TRACE(std::string(formula) + " em " + std::to_string(em));
      Engine e;
      // Set before the layout, which is when the em is measured.
      e.device.m_width = em;
      ASSERT_EQ(e.Layout(formula), 0);
      ASSERT_EQ(DrawMathLayout(&e.renderer), 0);
      for (const Call& c : e.device.calls) {
        // 106 is the number of points of an integral sign's outline, so no shape may grow with its
        // size.
        EXPECT_LE(c.xs.size(), 106u);
        for (double v : c.xs) EXPECT_TRUE(std::isfinite(v)) << c.kind;
        for (double v : c.ys) EXPECT_TRUE(std::isfinite(v)) << c.kind;
      }
    }
  }
}

TEST(MathRenderer, DrawsEveryCharacterOfAnEntityInBothEncodings) {
  struct Case {
    const char* text;
    std::u16string drawn;
  };
  const Case cases[] = {
      {"<mi>&true;</mi>", u"true"},
      {"<mn>&NotANumber;</mn>", u"NaN"},
      {"<mi>a&false;b</mi>", u"afalseb"},
      {"<mi>&pi;&nan;</mi>", u"\u03C0NaN"},
  };
  for (bool utf8 : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (utf8 ? " UTF-8" : " UTF-16"));
      Engine e(utf8);
      MathBox* box = nullptr;
      ASSERT_EQ(e.Layout(c.text, &box), 0);
      // Shows that the whole expansion was measured: a pi followed by NaN is 4 characters, so 40.
      EXPECT_EQ(box->width, 10.0 * static_cast<double>(c.drawn.size()));
      ASSERT_EQ(DrawMathLayout(&e.renderer), 0);
      // One call for the whole token, not one for each character or entity.
      ASSERT_EQ(e.device.calls.size(), 1u);
      EXPECT_EQ(e.device.calls[0].text, c.drawn);
    }
  }
}

// A stretched accent stays 0.1 of the script em short of the base at each end: 30 - 2 * 0.7 =
// 28.6. A narrowed one is 0.6 of that em: 0.6 * 7 = 4.2.
TEST(MathRenderer, StretchesAndNarrowsAccents) {
  struct Case {
    const char* what;
    const char* text;
    double width;  // of the drawn accent, along x
  };
  // The base is 30 wide; the script em is 7, so a narrowed accent is 4.2.
  const Case cases[] = {
      {"a hat stretches to the base", "<mover><mi>abc</mi><mo>^</mo></mover>", 30 - 1.4},
      {"a breve is narrowed", "<mover><mi>abc</mi><mo>&breve;</mo></mover>", 4.2},
      {"a stretchy breve is not", "<mover><mi>abc</mi><mo stretchy=\"true\">&breve;</mo></mover>", 30 - 1.4},
      {"a hat that must not stretch", "<mover><mi>abc</mi><mo stretchy=\"false\">^</mo></mover>", 4.2},
  };
  for (const Case& c : cases) {
    Engine e(true, true);
    ASSERT_EQ(e.Layout(c.text), 0) << c.what;
    ASSERT_EQ(DrawMathLayout(&e.renderer), 0);
    ASSERT_EQ(e.device.calls.size(), 2u) << c.what;
    // The base is drawn first, so the accent is the second call.
    const Call& accent = e.device.calls[1];
    double low = 1e9, high = -1e9;
    for (double x : accent.xs) {
      low = std::fmin(low, x);
      high = std::fmax(high, x);
    }
    EXPECT_NEAR(high - low, c.width, 1e-9) << c.what;
  }
}

TEST(MathRenderer, DrawsAFenceOfOneEmOnlyWhenItMustNotStretch) {
  // The row's middle lies at (20 - 5) / 2 = 7.5, and half an em of 40 is 20, which gives 27.5 and
  // -12.5 for the fence that must not stretch.
  struct Case {
    const char* stretchy;
    double top, bottom;
  };
  // An em of 40 is taller than the row (20 up, 5 down): a fence that must
  // not stretch is one em tall, centred on the row's middle; others span it.
  const Case cases[] = {
      {" stretchy=\"false\"", 27.5, -12.5},
      {" stretchy=\"true\"", 20, -5},
      {"", 20, -5},
  };
  for (const Case& c : cases) {
    Engine e(true, true);
    e.device.m_width = 40;
    ASSERT_EQ(e.Layout(std::string("<mrow><mo") + c.stretchy + ">(</mo><mi>a</mi></mrow>"), 0);
    ASSERT_EQ(DrawMathLayout(&e.renderer), 0);
    const Call& fence = e.device.calls[0];
    // Guards the indexes below, which rely on the control points of a curve: point 0 is the
    // fence's top and point 3 its bottom.
    ASSERT_EQ(fence.kind, "curve");
    EXPECT_DOUBLE_EQ(fence.ys[0], c.top) << c.stretchy;
    EXPECT_DOUBLE_EQ(fence.ys[3], c.bottom) << c.stretchy;
  }
}

}  // namespace
}  // namespace oxe
