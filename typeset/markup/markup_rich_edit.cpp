// Markup shown in a styled text control: the style-run conversion, the text
// into the control, and the formats of the runs. A control has no hidden
// text, so a link's target and the "|" after it leave the shown text and
// become the link's target; positions after them move back accordingly.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "typeset/markup/markup_format.h"
#include "typeset/markup/style_runs.h"
#include "typeset/markup/styled_text_control.h"

namespace oxe {
namespace {

// Twips of the paragraph and heading formats.
constexpr int32_t kParagraphIndent = 300;
constexpr int32_t kIndentPerLevel = 600;
constexpr int32_t kScriptOffset = 100;
constexpr int32_t kHeadingHeight = 400;
constexpr int32_t kHeadingStep = 40;

// A link target taken out of the text: [start, end) of the converted text,
// the target being [start, end - 1) before the "|".
struct TakenTarget {
  int start;
  int end;
};

// The text without the taken targets, and positions mapped into it.
class ShownText {
 public:
  ShownText(const char16_t* text, int length, std::vector<TakenTarget> taken)
      : text_(text), length_(length), taken_(std::move(taken)) {
    shown_.reserve(static_cast<size_t>(length));
    takenBefore_.reserve(taken_.size());
    int from = 0, moved = 0;
    for (const TakenTarget& t : taken_) {
      shown_.insert(shown_.end(), text + from, text + t.start);
      from = t.end;
      takenBefore_.push_back(moved);
      moved += t.end - t.start;
    }
    shown_.insert(shown_.end(), text + from, text + length);
  }
  const char16_t* data() const { return shown_.data(); }
  int length() const { return static_cast<int>(shown_.size()); }
  // A position inside a taken target maps to where the target was.
  int Map(int position) const {
    const auto after = std::upper_bound(taken_.begin(), taken_.end(), position,
                                        [](int p, const TakenTarget& t) { return p <= t.start; });
    if (after == taken_.begin()) return position;
    const size_t k = static_cast<size_t>(after - taken_.begin()) - 1;
    const TakenTarget& t = taken_[k];
    return position - takenBefore_[k] - ((position < t.end ? position : t.end) - t.start);
  }
  // The target of a link run: before the first "|" inside it; false when
  // there is none.
  bool TargetOf(const StyleRun& r, const char16_t** target, int* length) const {
    const int end = r.end < length_ ? r.end : length_;
    for (int q = r.start; q < end; ++q)
      if (text_[q] == u'|') {
        *target = text_ + r.start;
        *length = q - r.start;
        return true;
      }
    return false;
  }

 private:
  const char16_t* text_;
  int length_;
  std::vector<TakenTarget> taken_;
  std::vector<int> takenBefore_;  // characters taken out before each target
  std::vector<char16_t> shown_;
};

// The target and "|" of each link run: from its start up to the first "|"
// inside it. Links do not nest, so the targets come in order.
std::vector<TakenTarget> LinkTargets(const StyleRunTable& table, const char16_t* text, int length) {
  std::vector<TakenTarget> taken;
  const StyleRun* runs = StyleRunsOf(&table);
  for (int k = 0; k < table.count; ++k) {
    const StyleRun& r = runs[k];
    if (r.code != kRunLink) continue;
    const int end = r.end < length ? r.end : length;
    for (int q = r.start; q < end; ++q)
      if (text[q] == u'|') {
        taken.push_back(TakenTarget{r.start, q + 1});
        break;
      }
  }
  return taken;
}

void Apply(StyledTextControl* control, int from, int to, const StyledCharFormat& cf, const StyledParaFormat& pf) {
  if (cf.mask == 0 && pf.mask == 0) return;
  control->Select(from, to);
  if (cf.mask != 0) control->SetSelectionCharFormat(cf);
  if (pf.mask != 0) control->SetParagraphFormat(pf);
}

void FormatRuns(StyledTextControl* control, const StyleRunTable& table, const ShownText& text, int start,
                bool links) {
  const StyleRun* runs = StyleRunsOf(&table);
  for (int k = 0; k < table.count; ++k) {
    const StyleRun& r = runs[k];
    StyledCharFormat cf{};
    StyledParaFormat pf{};
    switch (r.code) {
      case kRunBold:
      case kRunTermBold:
      case kRunHeaderBold:
        cf.mask = cf.effects = kCharBold;
        break;
      case kRunItalic: cf.mask = cf.effects = kCharItalic; break;
      case kRunUnderline: cf.mask = cf.effects = kCharUnderline; break;
      case kRunSuperscript:
      case kRunSubscript:
        cf.mask = kCharOffset;
        cf.offsetTwips = r.code == kRunSuperscript ? kScriptOffset : -kScriptOffset;
        break;
      case kRunMonospace:
        cf.mask = kCharFace;
        std::strcpy(cf.face, "Courier");
        break;
      case kRunParagraph:
        pf.mask = kParaIndentBy | kParaOffset;
        pf.indentTwips = kParagraphIndent;
        pf.offsetTwips = -kParagraphIndent;
        break;
      case kRunHeading:
        cf.mask = kCharSize;
        cf.heightTwips = kHeadingHeight - kHeadingStep * r.level;
        if (r.level == 1) {
          pf.mask = kParaAlignment;
          pf.alignment = kParaAlignCenter;
        }
        break;
      case kRunIndented:
        pf.mask = kParaIndentBy | kParaOffset;
        pf.indentTwips = kIndentPerLevel * r.level + kParagraphIndent;
        pf.offsetTwips = -kParagraphIndent;
        break;
      default: break;
    }
    const int from = start + text.Map(r.start);
    const int to = start + text.Map(r.end);
    Apply(control, from, to, cf, pf);
    const char16_t* target = nullptr;
    int targetLength = 0;
    if (r.code == kRunLink && links && text.TargetOf(r, &target, &targetLength)) {
      control->Select(from, to);
      control->SetSelectionLink(target, targetLength);
    }
  }
}

}  // namespace

int ShowMarkupRunsInRichEdit(StyledTextControl* control, const char* text, int64_t length, bool insert,
                             const StyledCharFormat* base, bool links) {
  MarkupFormat format = kMarkupStyleRunFormat;
  format.blockHook = RecordStyleRun;
  if (links) format.linkMiddle = "|";  // a link is written as its target, "|" and its text
  StyleRunConverter converter;
  InitStyleRunConverter(&converter, text, length);
  SetStyleRunFormat(&converter, format);
  SetStyleRunCharPositions(&converter, true);
  const char* plain = nullptr;
  int plainLength = 0;
  int status = ConvertToStyleRuns(&converter, &plain, &plainLength);
  int64_t wideLength = 0;
  char16_t* wide = status == 0 ? MarkupUtf8ToWide(plain, plainLength, &wideLength) : nullptr;
  if (status == 0 && wide == nullptr) status = 1;
  if (status != 0) {
    FreeStyleRunConverter(&converter);
    return status;
  }
  const StyleRunTable& table = *converter.runs;
  const int n = static_cast<int>(wideLength);
  const ShownText shown(wide, n, links ? LinkTargets(table, wide, n) : std::vector<TakenTarget>{});

  int start = 0;
  if (insert) {
    start = control->SelectionStart();
    control->ReplaceSelection(shown.data(), shown.length());
  } else {
    control->SetText(shown.data(), shown.length());
  }
  StyledCharFormat baseFormat{};
  if (base != nullptr)
    baseFormat = *base;
  else
    control->GetDefaultCharFormat(&baseFormat);
  control->Select(start, start + shown.length());
  control->SetSelectionCharFormat(baseFormat);
  FormatRuns(control, table, shown, start, links);
  control->Select(0, 0);

  std::free(wide);
  FreeStyleRunConverter(&converter);
  return 0;
}

int ShowMarkupInRichEdit(StyledTextControl* control, const char16_t* text, int64_t length, bool insert,
                         const StyledCharFormat* base, bool links) {
  int64_t bytes = 0;
  char* utf8 = MarkupWideToUtf8(text, length, &bytes);
  if (utf8 == nullptr) return 1;
  const int status = ShowMarkupRunsInRichEdit(control, utf8, bytes, insert, base, links);
  std::free(utf8);
  return status;
}

}  // namespace oxe
