// The layout pass: tokens are measured as their text arrives, and each
// element places its children inside its box when its end tag closes it, so
// that boxes are built bottom-up without recursion. Positions are relative
// to the parent's origin until the drawing pass makes them absolute.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "typeset/mathml/math_passes.h"

namespace oxe {
namespace {

// A large operator's size in terms of a measured letter: height and width are factors on that
// letter's box, and skew is a fraction of the width after scaling.
struct LargeOperatorShape {
  char letter;
  double height;
  double width;
  double skew;
};

bool IsLargeOperator(char16_t c) {
  return c == 0x220F || c == 0x2210 || c == 0x2211 || (c >= 0x222B && c <= 0x222F) || c == 0x2232 ||
         c == 0x2233 || (c >= 0x2295 && c <= 0x2297) || (c >= 0x22C0 && c <= 0x22C3) ||
         (c >= 0x2A00 && c <= 0x2A02) || c == 0x2A04 || c == 0x2A0C || c == 0x2A3F;
}

// Integrals are sized from a capital I, the rest from a capital S. The negative skew stands for
// the slant: it draws lower scripts and limits to the left.
LargeOperatorShape LargeOperatorShapeOf(char16_t c) {
  if (c == 0x222B || c == 0x222E) return {'I', 2.4, 1.8, -0.32};
  if (c == 0x222C || c == 0x222D || c == 0x222F || c == 0x2232 || c == 0x2233 || c == 0x2A0C)
    return {'I', 2.4, 2.4, -0.24};
  return {'S', 1.6, 1.2, 0};
}

bool IsVerticalFence(char16_t c, int32_t stretchy) {
  switch (c) {
    case u'(': case u')': case u'[': case u']': case u'{': case u'|': case u'}': case 0x2016:
    case 0x2308: case 0x2309: case 0x230A: case 0x230B: case 0x27E8: case 0x27E9:
      return true;
    case u'/': case u'<': case u'>': case u'\\':
      // These four are also ordinary operators, so they become fences just when stretchy is 2;
      // otherwise they are measured as text.
      return stretchy == 2;
    default:
      return false;
  }
}

bool IsAccent(char16_t c) {
  return c == u'^' || c == u'~' || c == 0x02C7 || c == 0x02D8 || c == 0x203E || c == 0x2190 ||
         c == 0x2192 || c == 0x2194 || c == 0x23B4 || c == 0x23B5 || (c >= 0x23DC && c <= 0x23DF);
}

// Marks that need less height: LayOutOperator gives them 0.05 em either side of the baseline,
// where the other accents get 0.15.
bool IsThinAccent(char16_t c) {
  return c == u'_' || c == 0x00A8 || c == 0x02D9 || c == 0x20DB || c == 0x20DC;
}

// Measures a UTF-16 text in the renderer's encoding; false when the UTF-8
// copy cannot be obtained (the layout then ends with a memory error).
bool MeasureText(MathLayout* layout, const char16_t* text, int32_t length, int32_t level, uint8_t italic,
                 uint8_t bold, MathBox* box) {
  MathRenderer* r = layout->renderer;
  if (!r->utf8) {
    r->measure(text, length, level, italic, bold, box, r->draw_user);
    return true;
  }
  int32_t bytes = 0;
  char* copy = CopyMathTextUtf8(r, text, length, &bytes);
  if (copy == nullptr) {
    layout->failure = kMathNoMemory;
    return false;
  }
  r->measure(copy, bytes, level, italic, bold, box, r->draw_user);
  ReleaseMathText(r, copy);
  return true;
}

bool LayOutOperator(MathLayout* layout, MathNode* node, const char16_t* text, int32_t length) {
  MathRenderer* r = layout->renderer;
  const double em = MathEm(r, node->level);
  const bool deep = node->level != 0;
  char16_t one = 0;
  if (length == 1) {
    // The drawing pass applies the same replacement, so the character measured is the one drawn.
    // The local must outlive text, which now points to it.
    one = MathOperatorReplacement(text[0]);
    text = &one;
  }
  // The last argument says whether the operator comes first among its siblings, which is what can
  // set a leading sign apart from one between two operands.
  node->operator_class = ClassifyMathOperator(text, length, node->sibling_position == 0);
  switch (node->operator_class) {
    case kMathOrdinary: case kMathDot:
      node->left_space += 0.1 * em;
      node->right_space += 0.1 * em;
      break;
    case kMathSeparator:
      node->right_space += (deep ? 0.1 : 0.2) * em;
      break;
    case kMathRelation:
      // With em 10 a relation gets 5 on both sides at level 0 and 2 at deeper levels, so that
      // scripts stay tight.
      node->left_space += (deep ? 0.2 : 0.5) * em;
      node->right_space += (deep ? 0.2 : 0.5) * em;
      break;
    case kMathPrefixSign:
      node->right_space += 0.1 * em;
      break;
    case kMathInfixSign:
      node->left_space += (deep ? 0.1 : 0.3) * em;
      node->right_space += (deep ? 0.1 : 0.3) * em;
      break;
    case kMathInvisibleComma: case kMathInvisibleTimes:
      node->left_space += 0.025 * em;
      node->right_space += 0.025 * em;
      // With no length left, the single-character branches below are skipped and an empty text is
      // measured, so the operator takes up little more than its spaces.
      length = 0;
      break;
    case kMathApplyFunction:
      length = 0;
      break;
    default:
      break;
  }
  if (length == 1) {
    const char16_t c = text[0];
    if (IsVerticalFence(c, node->stretchy)) {
      node->flags |= kMathFenceFlag;
      MeasureMathLetter(r, 'M', node->level, &node->box);
      // A provisional size from the height of an M; LayoutMathRow later stretches the fence to the
      // height of its row.
      node->box.width = MathFenceWidth(em, node->box.upper - node->box.lower);
      return true;
    }
    if (IsAccent(c) || IsThinAccent(c)) {
      const double half = IsAccent(c) ? 0.15 : 0.05;
      node->flags |= kMathAccentFlag;
      MeasureMathLetter(r, 'x', node->level, &node->box);
      // The x supplies a width alone; its height is replaced by a band around the baseline, where
      // DrawMathAccent centres the mark.
      node->box.lower = -half * em;
      node->box.upper = half * em;
      return true;
    }
    if (IsLargeOperator(c)) {
      const LargeOperatorShape shape = LargeOperatorShapeOf(c);
      node->flags |= kMathLargeOpFlag;
      MeasureMathLetter(r, shape.letter, node->level, &node->box);
      // Centres the symbol on the baseline. For an S 10 high with em 10, 1.6 / 2 * 10 gives 8 up
      // and down, and the margin below makes that 9. The extra height adds 1 more when the element
      // closes, which the drawing pass takes off again.
      node->box.upper = shape.height / 2 * node->box.upper;
      node->box.lower = -node->box.upper;
      node->box.width = shape.width * node->box.width;
      node->extra_height += 0.1 * em;
      node->extra_depth += 0.1 * em;
      node->box.upper += 0.1 * em;
      node->box.lower -= 0.1 * em;
      node->skew += shape.skew * node->box.width;
      return true;
    }
  }
  return MeasureText(layout, text, length, node->level, 0, 0, &node->box);
}

// Null when the node has fewer than n + 1 children; callers check child_count first.
MathNode* Child(MathLayout* layout, const MathNode* node, int32_t n) {
  int32_t i = node->first_child;
  while (n-- > 0 && i >= 0) i = layout->nodes[i].next_sibling;
  return i >= 0 ? &layout->nodes[i] : nullptr;
}

void OffsetMathChildren(MathLayout* layout, MathNode* node, double dx, double dy) {
  for (int32_t i = node->first_child; i >= 0; i = layout->nodes[i].next_sibling) {
    layout->nodes[i].box.x += dx;
    layout->nodes[i].box.y += dy;
  }
}

void LayoutMathRow(MathLayout* layout, MathNode* node) {
  MathRenderer* r = layout->renderer;
  const double em = MathEm(r, node->level);
  const double gap = 0.05 * em;
  MathBox& box = node->box;
  // An empty row still gets at least the height of an M at level 0, and its width is left alone.
  if (node->first_child < 0) {
    MathBox m{};
    MeasureMathLetter(r, 'M', 0, &m);
    box.upper = std::max(box.upper, m.upper);
    box.lower = std::min(box.lower, m.lower);
    return;
  }
  for (int32_t i = node->first_child; i >= 0; i = layout->nodes[i].next_sibling) {
    box.upper = std::max(box.upper, layout->nodes[i].box.upper);
    box.lower = std::min(box.lower, layout->nodes[i].box.lower);
  }
  // Needs the row's full extent, hence the separate loop. The new width replaces one that already
  // included the fence's spaces, so they are added again.
  for (int32_t i = node->first_child; i >= 0; i = layout->nodes[i].next_sibling) {
    MathNode& c = layout->nodes[i];
    if ((c.flags & kMathFenceFlag) == 0) continue;
    c.box.lower = box.lower;
    c.box.upper = box.upper;
    c.box.width = MathFenceWidth(em, box.upper - box.lower) + c.left_space + c.right_space;
  }
  double p = box.width;
  const double relation_drop = (node->level == 0 ? 0.5 : 0.3) * em;
  for (int32_t i = node->first_child; i >= 0; i = layout->nodes[i].next_sibling) {
    MathNode& c = layout->nodes[i];
    const bool edge = c.sibling_position == 0 || c.next_sibling < 0;
    // A relation at either end has nothing to be set apart from. At level 0 with em 10 both its
    // spaces drop from 5 to 0, x goes back by 5 and the width shrinks by 10. The space fields must
    // change too, since the drawing pass subtracts them from the width.
    if (c.operator_class == kMathRelation && edge) {
      c.left_space -= relation_drop;
      c.right_space -= relation_drop;
      c.box.x -= 0.5 * em;
      c.box.width -= em;
    }
    box.width += c.box.width + (c.next_sibling >= 0 ? gap : 0);
    // The last child's skew becomes the row's, as scripts attach at that end.
    node->skew = c.skew;
  }
  for (int32_t i = node->first_child; i >= 0; i = layout->nodes[i].next_sibling) {
    MathNode& c = layout->nodes[i];
    // Added rather than assigned, because x may already hold the child's own left space.
    c.box.x += p;
    p += c.box.width + gap;
  }
}

void LayoutMathTable(MathLayout* layout, MathNode* table) {
  MathRenderer* r = layout->renderer;
  const double em = MathEm(r, table->level);
  int32_t rows = 0, columns = 0;
  double widest = 0;
  for (int32_t ri = table->first_child; ri >= 0; ri = layout->nodes[ri].next_sibling) {
    MathNode& row = layout->nodes[ri];
    if (row.kind != kMathTr) continue;
    ++rows;
    int32_t cells = 0;
    for (int32_t ci = row.first_child; ci >= 0; ci = layout->nodes[ci].next_sibling) {
      const MathNode& cell = layout->nodes[ci];
      if (cell.kind != kMathTd) continue;
      ++cells;
      row.box.upper = std::max(row.box.upper, cell.box.upper);
      row.box.lower = std::min(row.box.lower, cell.box.lower);
      widest = std::max(widest, cell.box.width);
    }
    columns = std::max(columns, cells);
  }
  // The per-column widths are a refinement: if the allocation fails, column_width falls back to
  // the widest cell for all columns and the table is still laid out.
  auto* widths = columns > 0 ? static_cast<double*>(r->allocate(sizeof(double) * static_cast<size_t>(columns),
                                                                r->alloc_user))
                             : nullptr;
  if (widths != nullptr) {
    std::memset(widths, 0, sizeof(double) * static_cast<size_t>(columns));
    for (int32_t ri = table->first_child; ri >= 0; ri = layout->nodes[ri].next_sibling) {
      const MathNode& row = layout->nodes[ri];
      if (row.kind != kMathTr) continue;
      int32_t column = 0;
      for (int32_t ci = row.first_child; ci >= 0; ci = layout->nodes[ci].next_sibling) {
        const MathNode& cell = layout->nodes[ci];
        if (cell.kind != kMathTd) continue;
        widths[column] = std::max(widths[column], cell.box.width);
        ++column;
      }
    }
  }
  auto column_width = [&](int32_t j) { return widths != nullptr ? widths[j] : widest; };
  double height = 0;
  for (int32_t ri = table->first_child; ri >= 0; ri = layout->nodes[ri].next_sibling) {
    const MathNode& row = layout->nodes[ri];
    if (row.kind == kMathTr) height += row.box.upper - row.box.lower;
  }
  // An empty table has no gaps, rather than a negative height.
  if (rows > 1) height += (rows - 1) * 0.3 * em;
  // The table is centred on the baseline, and t is the top of the next row. With em 10 and rows 10
  // and 6 high the height is 19: the first row runs from 9.5 to -0.5 and the second from -3.5 to
  // -9.5.
  double t = height / 2;
  for (int32_t ri = table->first_child; ri >= 0; ri = layout->nodes[ri].next_sibling) {
    const MathNode& row = layout->nodes[ri];
    if (row.kind != kMathTr) continue;
    const double baseline = t - row.box.upper;
    double x = 0;
    int32_t column = 0;
    for (int32_t ci = row.first_child; ci >= 0; ci = layout->nodes[ci].next_sibling) {
      MathNode& cell = layout->nodes[ci];
      if (cell.kind != kMathTd) continue;
      const double w = column_width(column);
      const double slack = w - cell.box.width;
      double offset = slack / 2;
      // Alignment bits exist for the first four columns, the lowest bit being column 0, so a left
      // mask of 5 covers columns 0 and 2. Left wins if both bits are set, and the default is
      // centred.
      if (column < 4 && (table->left_columns >> column & 1u)) offset = 0;
      else if (column < 4 && (table->right_columns >> column & 1u)) offset = slack;
      cell.box.x += x + offset;
      cell.box.y += baseline;
      x += w + em;
      ++column;
    }
    t = baseline + row.box.lower - 0.3 * em;
  }
  double width = 0;
  for (int32_t j = 0; j < columns; ++j) width += column_width(j);
  if (columns > 1) width += (columns - 1) * em;
  // Must follow the last call of column_width, which reads the array.
  if (widths != nullptr) r->free(widths, r->alloc_user);
  table->box.width = width;
  table->box.lower = -height / 2;
  table->box.upper = height / 2;
}

bool LayoutFraction(MathLayout* layout, MathNode* node, double em) {
  if (node->child_count != 2) return false;
  MathNode* num = Child(layout, node, 0);
  MathNode* den = Child(layout, node, 1);
  // Both parts keep 0.2 em from the bar at height 0. With em 10 and a numerator from -3 to 7, the
  // box reaches 12 and the numerator moves up by 5, putting its bottom at 2.
  node->box.upper = 0.2 * em + (num->box.upper - num->box.lower);
  node->box.lower = (den->box.lower - den->box.upper) - 0.2 * em;
  if (num->box.width <= den->box.width) {
    node->box.width = den->box.width;
    num->box.x += (den->box.width - num->box.width) / 2;
  } else {
    node->box.width = num->box.width;
    den->box.x += (num->box.width - den->box.width) / 2;
  }
  num->box.y += 0.2 * em - num->box.lower;
  den->box.y -= 0.2 * em + den->box.upper;
  return true;
}

bool LayoutRoot(MathLayout* layout, MathNode* node, double em) {
  if (node->child_count != 2) return false;
  MathNode* base = Child(layout, node, 0);
  MathNode* index = Child(layout, node, 1);
  const double h = base->box.upper - base->box.lower;
  // The radical sign needs 0.5 * h before the base. A narrow index fits over its left part,
  // starting 0.3 * h before the base; a wider one starts at 0 and pushes the base right. At an
  // index width of exactly 0.3 * h both rules put the base at 0.5 * h.
  if (index->box.width < 0.3 * h) {
    base->box.x += 0.5 * h;
    index->box.x = base->box.x - 0.3 * h;
  } else {
    base->box.x += 0.2 * h + index->box.width;
    index->box.x = 0;
  }
  node->box.width = base->box.x + base->box.width;
  node->box.lower = base->box.lower;
  // Puts the bottom of the index at half the height of the base.
  index->box.y = base->box.lower + 0.5 * h - index->box.lower;
  node->box.upper = base->box.upper + 0.2 * em;
  return true;
}

// The children of a base with a script below it, above it or both: the kind
// `upper_only` has no lower script, `lower_only` no upper one. No base when
// the node has not as many children as its scripts want.
struct ScriptedChildren {
  MathNode* base = nullptr;
  MathNode* lower = nullptr;
  MathNode* upper = nullptr;
};

ScriptedChildren ScriptedChildrenOf(MathLayout* layout, const MathNode* node, int32_t upper_only,
                                    int32_t lower_only) {
  const bool has_lower = node->kind != upper_only;
  const bool has_upper = node->kind != lower_only;
  // Kinds with both scripts need exactly three children and the others two. The upper script is
  // child 2 after a lower one and child 1 without it.
  if (node->child_count != (has_lower && has_upper ? 3 : 2)) return {};
  return {Child(layout, node, 0), has_lower ? Child(layout, node, 1) : nullptr,
          has_upper ? Child(layout, node, has_lower ? 2 : 1) : nullptr};
}

bool LayoutScripts(MathLayout* layout, MathNode* node) {
  const auto [base, sub, sup] = ScriptedChildrenOf(layout, node, kMathSup, kMathSub);
  if (base == nullptr) return false;
  const double k = base->skew;
  MathBox& box = node->box;
  box.width = base->box.width;
  box.lower = base->box.lower;
  box.upper = base->box.upper;
  // The scripts share one column, so the wider one counts, with the lower moved by the skew. With
  // a lower script 6 wide, an upper one 5 wide and a skew of -2, the comparison is 5 against 4 and
  // the width grows by 5.
  if (sub != nullptr && (sup == nullptr || sup->box.width < sub->box.width + k))
    box.width += sub->box.width + k;
  else
    box.width += sup->box.width;
  if (sub != nullptr) {
    sub->box.x += base->box.width + k;
    const double span = sub->box.lower - sub->box.upper;
    // Span is minus the script's height. A script 5 high on a base reaching down to -8 is aligned
    // with the base's bottom; on a base reaching to -2 it would stick out above the baseline, so
    // its top is put at 0 and the box extends to -5.
    if (span <= box.lower)
      sub->box.y -= sub->box.upper;
    else
      sub->box.y += box.lower - sub->box.lower;
    box.lower = std::min(box.lower, span);
  }
  if (sup != nullptr) {
    sup->box.x += base->box.width;
    // The script's baseline sits at the top of the base, but is raised where its descent would
    // otherwise cross the baseline of the base.
    sup->box.y = base->box.upper + sup->box.lower >= 0 ? base->box.upper : -sup->box.lower;
    box.upper = sup->box.y + sup->box.upper;
  }
  return true;
}

bool LayoutLimits(MathLayout* layout, MathNode* node, double em) {
  const auto [base, under, over] = ScriptedChildrenOf(layout, node, kMathOver, kMathUnder);
  if (base == nullptr) return false;
  const double k = base->skew;
  double w = base->box.width;
  if (under != nullptr) w = std::max(w, std::fabs(k) + under->box.width);
  if (over != nullptr) w = std::max(w, std::fabs(k) + over->box.width);
  node->box.width = w;
  base->box.x += (w - base->box.width) / 2;
  MathNode* scripts[2] = {under, over};
  for (int s = 0; s < 2; ++s) {
    MathNode* script = scripts[s];
    if (script == nullptr || !(script->box.width < w)) continue;
    // An accent grows to the width of the base before it is centred, so that a brace or bar covers
    // all of it.
    if ((script->flags & kMathAccentFlag) && script->box.width < base->box.width)
      script->box.width = base->box.width;
    // The skew is applied in opposite directions: for an integral, where it is negative, the upper
    // limit moves right and the lower one left.
    script->box.x += (w - script->box.width) / 2 + (s == 1 ? -k : k);
  }
  node->box.lower = base->box.lower;
  node->box.upper = base->box.upper;
  // The gap never drops below 2 units, which keeps limits apart at small sizes.
  const double gap = std::max(0.1 * em, 2.0);
  if (under != nullptr) {
    node->box.lower += under->box.lower - under->box.upper - gap;
    under->box.y += base->box.lower - under->box.upper - gap;
  }
  if (over != nullptr) {
    node->box.upper = base->box.upper + over->box.upper - over->box.lower + gap;
    over->box.y += base->box.upper - over->box.lower + gap;
  }
  // The reverse case, such as an arrow with a long label: the base stretches to the label. A base
  // 8 wide under one 20 wide was centred at 6, so that is undone before the width becomes 20.
  if ((base->flags & kMathAccentFlag) && base->box.width < w) {
    base->box.x -= (w - base->box.width) / 2;
    base->box.width = w;
  }
  return true;
}

int32_t KindBelowTop(const MathLayout* layout) {
  // The closing element is still on top of the stack here, so its parent is the entry below.
  return layout->depth >= 2 ? layout->nodes[layout->stack[layout->depth - 2]].kind : kMathUnknown - 1;
}

}  // namespace

bool OnMathCharacters(const char16_t* text, int32_t length, void* user) {
  auto* layout = static_cast<MathLayout*>(user);
  TrimMathText(&text, &length, false);
  // Outside the root element just text that trims to nothing is accepted.
  if (layout->depth == 0) return length == 0;
  MathNode* node = &layout->nodes[layout->stack[layout->depth - 1]];
  uint8_t italic = 0, bold = 0;
  switch (node->kind) {
    case kMathMi:
      italic = length == 1;
      ApplyMathVariant(node->variant, &italic, &bold);
      return MeasureText(layout, text, length, node->level, italic, bold, &node->box);
    case kMathMn: case kMathText: case kMathMs:
      ApplyMathVariant(node->variant, &italic, &bold);
      return MeasureText(layout, text, length, node->level, italic, bold, &node->box);
    case kMathMo:
      return LayOutOperator(layout, node, text, length);
    default:
      return false;
  }
}

bool OnMathEndElement(const char16_t* name, int32_t length, bool, void* user) {
  auto* layout = static_cast<MathLayout*>(user);
  if (layout->depth == 0) return false;
  MathNode* node = &layout->nodes[layout->stack[layout->depth - 1]];
  if (ParseMathElementName(name, length) != node->kind) return false;
  const double em = MathEm(layout->renderer, node->level);
  bool accepted = true;
  switch (node->kind) {
    case kMathMath:
      accepted = node->child_count > 0;
      if (accepted) LayoutMathRow(layout, node);
      break;
    case kMathRow: case kMathPhantom: case kMathError:
      LayoutMathRow(layout, node);
      break;
    case kMathTd:
      accepted = KindBelowTop(layout) == kMathTr;
      if (accepted) LayoutMathRow(layout, node);
      break;
    case kMathTr:
      // A row only checks its parent: its cells cannot be placed until the table knows the widths
      // of all columns, so LayoutMathTable does it.
      accepted = KindBelowTop(layout) == kMathTable;
      break;
    case kMathTable:
      LayoutMathTable(layout, node);
      break;
    case kMathFenced: {
      LayoutMathRow(layout, node);
      // Room for one fence with 0.4 em around it, reserved only on a side that has one. The fences
      // are not nodes; the drawing pass puts them into this space.
      const double d = MathFenceWidth(em, 0) + 0.4 * em;
      if (node->open_fence != 0) {
        OffsetMathChildren(layout, node, d, 0);
        node->box.width += d;
      }
      if (node->close_fence != 0) node->box.width += d;
      break;
    }
    case kMathFrac:
      accepted = LayoutFraction(layout, node, em);
      break;
    case kMathSqrt: {
      accepted = node->child_count > 0;
      if (!accepted) break;
      LayoutMathRow(layout, node);
      const double h = node->box.upper - node->box.lower;
      // Makes room for the sign, half as wide as the content is high, and then for the bar above
      // it.
      OffsetMathChildren(layout, node, 0.5 * h, 0);
      node->box.width += 0.5 * h;
      node->box.upper += 0.2 * em;
      break;
    }
    case kMathRoot:
      accepted = LayoutRoot(layout, node, em);
      break;
    case kMathSub: case kMathSup: case kMathSubSup:
      accepted = LayoutScripts(layout, node);
      break;
    case kMathOver: case kMathUnder: case kMathUnderOver:
      accepted = LayoutLimits(layout, node, em);
      break;
    default:
      break;
  }
  if (!accepted) return false;
  // Spacing goes on after the content is placed, so the parent sees the full box. A negative left
  // space narrows the box without moving it.
  if (node->left_space > 0) node->box.x += node->left_space;
  node->box.width += node->left_space + node->right_space;
  node->box.lower -= node->extra_depth;
  node->box.upper += node->extra_height;
  // Popping comes last because KindBelowTop relies on the node still being on the stack; a refused
  // element stays there.
  layout->last_closed = layout->stack[--layout->depth];
  return true;
}

}  // namespace oxe
