// MathMLTemplateTable: the MathML of every node, found by node kind and the
// character of the node's text; the first matching row wins.
#include <array>
#include <cstdint>
#include <iterator>

#include "typeset/tex/mathml_writer.h"
#include "typeset/tex/tex_converter.h"

namespace oxe {
namespace {

// Holds the patterns that turn a TeX node into MathML and prepares them at compile time for the
// walk in WriteTexTree. All of it derives from kRows: kPlans holds the patterns cut into literal
// runs around one place, and kIndex leads from a kind and a text to a row number. The walk copies
// the runs for a plain node, and expands the row's own patterns when the node has a font
// attribute, a colour of its own or little room left. Row numbers tie the three tables together,
// so they must keep the same order.
constexpr int kAnyKind = -1;
// Differs from kAnyKind and from every masked kind, so the closing row matches no node.
constexpr int kEndOfTable = -2;

// The operator is written in the begin step, so it stands ahead of the node's children inside the
// same mrow. The entity literal takes the u prefix of its neighbours when they are joined.
#define OXE_LARGE_OPERATOR(code, entity) \
  {kTexLargeOperator, code, u"<mrow%c><mo>&" entity ";</mo>", u"</mrow>", nullptr, nullptr, nullptr, nullptr}
// One code gives two rows. As kTexSpaceBefore the space is written once, ahead of the children; as
// kTexSpaceBetween it is the separator, so three children get two spaces.
#define OXE_SPACING(code, width)                                                                   \
  {kTexSpaceBefore, code, u"<mrow><mspace width=\"" width "\"/>", u"</mrow>", nullptr, nullptr,   \
   nullptr, nullptr},                                                                              \
  {kTexSpaceBetween, code, u"<mrow>", u"</mrow>", nullptr, nullptr,                                \
   u"<mspace width=\"" width "\"/>", nullptr}
// The accent is part of the end pattern because mover expects its base first, and the base is the
// child written in between.
#define OXE_ACCENT(code, closing) \
  {kAnyKind, code, u"<mover%c>", closing u"</mover>", nullptr, nullptr, nullptr, nullptr}
#define OXE_WRAPPER(code, open, close) \
  {kAnyKind, code, open, close, nullptr, nullptr, nullptr, nullptr}

// Order decides the match. Within a kind, the rows with a character must precede the row with
// character 0, which takes any text: were the plain kTexInfix row above the 0xE000 one, a
// matrix-like mtable would become an mrow. Kinds with such a catch-all row never reach the
// kAnyKind rows further down, while kTexArray stands after them, so a matching single code wins
// over its %B and %E.
constexpr MathMLTemplateRow kRows[] = {
    {kTexIdentifier, 0, u"<mi%f%c>$</mi>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexNumber, 0, u"<mn%f%c>$</mn>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexStructure, kTexCodeEmpty, u"<none/>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexText, 0, u"<mtext%f%c>$</mtext>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexPrefix, 0, u"<mrow%c><mo>$</mo>", u"</mrow>", nullptr, nullptr, nullptr, nullptr},
    {kTexInfix, kTexCodeInvisibleTimes, u"<mrow%c>", u"</mrow>", nullptr, nullptr, u"<mo>&it;</mo>", nullptr},
    {kTexInfix, kTexCodeApply, u"<mrow%c>", u"</mrow>", nullptr, nullptr, u"<mo>&af;</mo>", nullptr},
    {kTexInfix, 0xE00D, u"<mfrac%c>", u"</mfrac>", nullptr, nullptr, nullptr, nullptr},
    {kTexInfix, 0xE000, u"<mtable%c>", u"</mtable>", u"<mtr><mtd>", u"</mtd></mtr>", nullptr, nullptr},
    {kTexInfix, 0, u"<mrow%c>", u"</mrow>", nullptr, nullptr, u"<mo>$</mo>", nullptr},
    {kTexRelation, 0, u"<mrow%c>", u"</mrow>", nullptr, nullptr, u"<mo>$</mo>", nullptr},
    {kTexFunction, 0, u"<mrow%c><mi>$</mi><mo>&af;</mo>", u"</mrow>", nullptr, nullptr, nullptr, nullptr},
    {kTexScriptedFunction, 0, u"<mi%c>$</mi>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexFenced, 0, u"<mrow%c>", u"</mrow>", nullptr, nullptr, nullptr, nullptr},
    {kTexFence, 0, u"<mo stretchy=\"false\"%c>$</mo>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexLeftRight, 0, u"<mrow%c>", u"</mrow>", nullptr, nullptr, nullptr, nullptr},
    {kTexLeftRightFence, '<', u"<mo%c>&lang;</mo>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexLeftRightFence, '>', u"<mo%c>&rang;</mo>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexLeftRightFence, '/', u"<mo%c stretchy=\"true\">/</mo>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexLeftRightFence, '\\', u"<mo stretchy=\"true\"%c>\\</mo>", nullptr, nullptr, nullptr, nullptr, nullptr},
    {kTexLeftRightFence, 0, u"<mo%c>$</mo>", nullptr, nullptr, nullptr, nullptr, nullptr},
    OXE_LARGE_OPERATOR(0x220F, "prod"),
    OXE_LARGE_OPERATOR(0x2210, "coprod"),
    OXE_LARGE_OPERATOR(0x2211, "sum"),
    OXE_LARGE_OPERATOR(0x222B, "int"),
    OXE_LARGE_OPERATOR(0x222C, "Int"),
    OXE_LARGE_OPERATOR(0x222D, "iiint"),
    OXE_LARGE_OPERATOR(0x2A0C, "iiiint"),
    OXE_LARGE_OPERATOR(0x222E, "oint"),
    OXE_LARGE_OPERATOR(0x222F, "Conint"),
    OXE_LARGE_OPERATOR(0x22C0, "bigwedge"),
    OXE_LARGE_OPERATOR(0x22C1, "bigvee"),
    OXE_LARGE_OPERATOR(0x22C2, "bigcap"),
    OXE_LARGE_OPERATOR(0x22C3, "bigcup"),
    OXE_LARGE_OPERATOR(0x2A00, "bigodot"),
    OXE_LARGE_OPERATOR(0x2A01, "bigoplus"),
    OXE_LARGE_OPERATOR(0x2A02, "bigotimes"),
    OXE_LARGE_OPERATOR(0x2A04, "biguplus"),
    OXE_LARGE_OPERATOR(0x2A06, "bigsqcup"),
    OXE_SPACING(0xE05E, u"0.17em"),
    OXE_SPACING(0xE05F, u"-0.17em"),
    OXE_SPACING(0xE060, u"0.22em"),
    OXE_SPACING(0xE061, u"0.28em"),
    OXE_SPACING(0xE062, u"1em"),
    OXE_SPACING(0xE063, u"2em"),
    OXE_SPACING(0xE064, u"0.22em"),
    OXE_ACCENT(0xE03E, u"<mo>\u00B4</mo>"),
    OXE_ACCENT(0xE03F, u"<mo stretchy=\"false\">&OverBar;</mo>"),
    OXE_ACCENT(0xE040, u"<mo>&breve;</mo>"),
    OXE_ACCENT(0xE041, u"<mo stretchy=\"false\">&caron;</mo>"),
    OXE_ACCENT(0xE042, u"<mo>&TripleDot;</mo>"),
    OXE_ACCENT(0xE043, u"<mo>&DoubleDot;</mo>"),
    OXE_ACCENT(0xE044, u"<mo>&dot;</mo>"),
    OXE_ACCENT(0xE045, u"<mo>`</mo>"),
    OXE_ACCENT(0xE046, u"<mo stretchy=\"false\">^</mo>"),
    OXE_ACCENT(0xE047, u"<mo>&OverBar;</mo>"),
    OXE_ACCENT(0xE049, u"<mo stretchy=\"false\">~</mo>"),
    OXE_WRAPPER(0xE04A, u"<munder%c>", u"<mo>&UnderBar;</mo></munder>"),
    OXE_ACCENT(0xE04B, u"<mo>&RightArrow;</mo>"),
    OXE_ACCENT(0xE04C, u"<mo>^</mo>"),
    OXE_ACCENT(0xE04D, u"<mo>~</mo>"),
    OXE_WRAPPER(0xE048, u"<msqrt%c>", u"</msqrt>"),
    OXE_WRAPPER(0xE011, u"<mroot%c>", u"</mroot>"),
    OXE_WRAPPER(kTexCodeSup, u"<msup%c>", u"</msup>"),
    OXE_WRAPPER(kTexCodeSub, u"<msub%c>", u"</msub>"),
    OXE_WRAPPER(kTexCodeSubSup, u"<msubsup%c>", u"</msubsup>"),
    OXE_WRAPPER(kTexCodeOver, u"<mover%c>", u"</mover>"),
    OXE_WRAPPER(kTexCodeUnder, u"<munder%c>", u"</munder>"),
    OXE_WRAPPER(kTexCodeUnderOver, u"<munderover%c>", u"</munderover>"),
    OXE_WRAPPER(0xE009, u"<mtable%c>", u"</mtable>"),
    OXE_WRAPPER(kTexCodeRow, u"<mtr%c>", u"</mtr>"),
    OXE_WRAPPER(kTexCodeCell, u"<mtd%c>", u"</mtd>"),
    OXE_WRAPPER(0xE00E, u"<mfenced%c><mtable>", u"</mtable></mfenced>"),
    OXE_WRAPPER(0xE002, u"<mfenced open=\"[\" close=\"]\"%c><mtable>", u"</mtable></mfenced>"),
    OXE_WRAPPER(0xE003, u"<mfenced open=\"{\" close=\"}\"%c><mtable>", u"</mtable></mfenced>"),
    OXE_WRAPPER(0xE014, u"<mfenced open=\"|\" close=\"|\"%c><mtable>", u"</mtable></mfenced>"),
    OXE_WRAPPER(0xE015, u"<mfenced open=\"&Vert;\" close=\"&Vert;\"%c><mtable>", u"</mtable></mfenced>"),
    {kTexArray, 0, u"%B", u"%E", nullptr, nullptr, nullptr, &WriteMtableTag},
    {kEndOfTable, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Counts the expanded rows, where each OXE_SPACING gives two. Adjust the number when adding or
// removing a row.
static_assert(sizeof(kRows) / sizeof(kRows[0]) == 85 + 1, "85 rows and the end");

// Units of a pattern with every '%' letter at its longest: the attributes
// (" mathcolor=\"fuchsia\"", " mathvariant=\"italic\"") 21 and 22, the
// mtable start tag with four column alignments 50.
constexpr int32_t PatternBound(const char16_t* pattern) {
  // The letter after '%' still counts as one unit, so "<mi%f%c>$</mi>" gives 3 + 65 + 65 + 7 =
  // 140. A '$' counts as one only, since the writer reserves six units per text unit on top of
  // this bound.
  int32_t units = 0;
  for (; pattern != nullptr && *pattern != u'\0'; ++pattern) units += *pattern == u'%' ? 64 : 1;
  return units;
}
// Null counts as no text, like an empty pattern.
constexpr int TextCount(const char16_t* pattern) {
  int count = 0;
  for (; pattern != nullptr && *pattern != u'\0'; ++pattern) count += *pattern == u'$' ? 1 : 0;
  return count;
}
// Checks what the planned path relies on, since it copies runs without testing the room for each
// unit.
constexpr bool StepsFitTheirBound() {
  for (const MathMLTemplateRow& row : kRows) {
    // Separator and childBegin are added up because a later child gets both in one step.
    if (PatternBound(row.begin) > kMathMLStepUnits || PatternBound(row.end) > kMathMLStepUnits ||
        PatternBound(row.childEnd) > kMathMLStepUnits ||
        PatternBound(row.separator) + PatternBound(row.childBegin) > kMathMLStepUnits)
      return false;
    // The room kept for the text covers one copy of it, each unit at its longest escape of six
    // units (&quot;), so a step may hold only one '$'.
    if (TextCount(row.begin) > 1 || TextCount(row.end) > 1 || TextCount(row.childEnd) > 1 ||
        TextCount(row.separator) + TextCount(row.childBegin) > 1)
      return false;
  }
  return true;
}
static_assert(StepsFitTheirBound(), "a template step longer than kMathMLStepUnits");

// The pattern as a node without font and in its parent's colour writes
// it: "%c" and "%f" write nothing then, and the literal runs around them
// join. A step has one place at most: patterns joined in a step must not
// bring a second one.
constexpr void TakeApart(const char16_t* pattern, MathMLStepPlan& step) {
  if (pattern == nullptr) return;
  for (int at = 0; pattern[at] != u'\0'; ++at) {
    const char16_t c = pattern[at];
    char16_t place = 0;
    if (c == u'$') {
      place = u'$';
    } else if (c == u'%' && pattern[at + 1] != u'\0') {
      ++at;
      if (pattern[at] == u'c' || pattern[at] == u'f') continue;
      // Any other letter, such as the B and E of the kTexArray row, is kept as the place and later
      // passed to the row's callback.
      place = pattern[at];
    }
    if (place != 0) {
      // Reached while kPlans is evaluated, a throw is not a constant expression and so stops the
      // build.
      if (step.place != 0) throw "a template step with two places";
      step.place = place;
      continue;
    }
    // A '%' that ends the pattern is a plain unit.
    const int units = step.headLength + step.tailLength;
    // PutRun reads whole blocks of eight units, even for an empty run. This keeps eight units
    // behind the last stored one, so such a read stays within the pattern's bound.
    if (units + 8 >= kMathMLPatternUnits) throw "a pattern longer than kMathMLPatternUnits";
    step.units[units] = c;
    // Until a place is found units belong to the head, afterwards to the tail.
    ++(step.place == 0 ? step.headLength : step.tailLength);
  }
}

constexpr MathMLRowPlan PlanRow(const MathMLTemplateRow& row) {
  MathMLRowPlan plan{};
  // Keeps the address, so the row must be an element of kRows and not a copy.
  plan.row = &row;
  TakeApart(row.begin, plan.step[kTexStepBegin]);
  TakeApart(row.childBegin, plan.step[kTexStepBeforeChild]);
  TakeApart(row.childEnd, plan.step[kTexStepAfterChild]);
  TakeApart(row.end, plan.step[kTexStepEnd]);
  // The separator goes in first, as it is written ahead of childBegin; the first child uses the
  // kTexStepBeforeChild plan, which has no separator.
  TakeApart(row.separator, plan.step[kMathMLLaterChildBegin]);
  TakeApart(row.childBegin, plan.step[kMathMLLaterChildBegin]);
  // One bit per step, which CallWriter tests to skip steps without a pattern. A separator alone
  // also sets the before-child bit, so the first child then runs a step that writes nothing.
  plan.writingSteps = static_cast<uint8_t>((row.begin != nullptr) << kTexStepBegin |
                                           (row.separator != nullptr || row.childBegin != nullptr)
                                               << kTexStepBeforeChild |
                                           (row.childEnd != nullptr) << kTexStepAfterChild |
                                           (row.end != nullptr) << kTexStepEnd);
  return plan;
}

// The end row is planned too, which keeps plan r belonging to row r.
constexpr std::array<MathMLRowPlan, std::size(kRows)> PlanRows() {
  std::array<MathMLRowPlan, std::size(kRows)> plans{};
  for (size_t r = 0; r < std::size(kRows); ++r) plans[r] = PlanRow(kRows[r]);
  return plans;
}
constexpr std::array<MathMLRowPlan, std::size(kRows)> kPlans = PlanRows();

#undef OXE_LARGE_OPERATOR
#undef OXE_SPACING
#undef OXE_ACCENT
#undef OXE_WRAPPER

// The index FindMathMLRowPlan reads: per kind, the first matching row of
// each single private-use code and of any other text.
constexpr int kCodeSlots = kMathMLCodeSlots;
constexpr int16_t kNoRow = -1;
// Marks texts whose row depends on a character outside the code slots, so that the rows have to be
// compared one by one.
constexpr int16_t kScan = kMathMLScanRows;
// One entry for every value the mask lets through, so a masked kind is always a valid index.
constexpr int kKinds = kTexKindMask + 1;
constexpr int kRowCount = static_cast<int>(std::size(kRows)) - 1;

using KindIndex = MathMLKindIndex;

constexpr bool RowFits(const MathMLTemplateRow& row, int kind) { return row.key == kind || row.key == kAnyKind; }

// Repeats the first-match rule of ScanMathMLRowPlans ahead of time; the two must agree on which
// row wins.
constexpr std::array<KindIndex, kKinds> BuildIndex() {
  std::array<KindIndex, kKinds> index{};
  for (int kind = 0; kind < kKinds; ++kind) {
    for (int slot = 0; slot < kCodeSlots; ++slot) {
      index[kind].code[slot] = kNoRow;
      for (int r = 0; r < kRowCount; ++r)
        if (RowFits(kRows[r], kind) && (kRows[r].character == 0 || kRows[r].character == 0xE000 + slot)) {
          index[kind].code[slot] = static_cast<int16_t>(r);
          break;
        }
    }
    // For texts that are not a single code of the slots, including empty and longer ones.
    index[kind].other = kNoRow;
    for (int r = 0; r < kRowCount; ++r) {
      // Rows with a slot code fall through both tests below, since such a text cannot match them.
      if (!RowFits(kRows[r], kind)) continue;
      if (kRows[r].character == 0) {
        index[kind].other = static_cast<int16_t>(r);
        break;
      }
      if (kRows[r].character < 0xE000 || kRows[r].character >= 0xE000 + kCodeSlots) {
        // For kTexLeftRightFence the first fitting row is '<', so its texts are scanned; kTexFence
        // meets its catch-all row at once and needs no scan.
        index[kind].other = kScan;
        break;
      }
    }
  }
  return index;
}
constexpr std::array<KindIndex, kKinds> kIndex = BuildIndex();

}  // namespace

const MathMLTemplateRow* MathMLTemplateTable() { return kRows; }

// A const at namespace scope is local to its file unless declared extern.
extern const MathMLKindIndex* const kMathMLKindIndex = kIndex.data();
extern const MathMLRowPlan* const kMathMLRowPlans = kPlans.data();

// Compares in table order and looks at text[0] only when the length is 1, so an empty text can
// match just a catch-all row. Null means no row fits, which the default writer reports as
// kTexConversionError.
const MathMLRowPlan* ScanMathMLRowPlans(int kind, const uint16_t* text, int textLength) {
  for (int r = 0; r < kRowCount; ++r) {
    if (!RowFits(kRows[r], kind)) continue;
    if (kRows[r].character == 0 || (textLength == 1 && text[0] == kRows[r].character)) return &kPlans[r];
  }
  return nullptr;
}

// Goes through the plan lookup, so WriteTexNodeMathML and the planned walk choose the same row.
const MathMLTemplateRow* FindMathMLTemplateRow(int kind, const uint16_t* text, int textLength) {
  const MathMLRowPlan* plan = FindMathMLRowPlan(kind, text, textLength);
  return plan != nullptr ? plan->row : nullptr;
}

}  // namespace oxe
