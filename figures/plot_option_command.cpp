// plotoption: the display options of a subplot (frame, margin, labels,
// legend and its corner, grids, ticks, the 3-D fill) by keyword.
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/frame_commands.h"
#include "figures/subplot_record.h"

namespace oxe {
namespace {

enum class OptionAction : uint8_t {
  Bits,        // set the bits, or clear them with "no"
  CameraFill,  // the camera's fill flag, likewise
  Corner,      // the legend corner; no "no" form
  Grid,        // a grid style; the options become fixed
  FullGrid,    // the full grid style; no "no" form
};

struct PlotOptionKeyword {
  const char* keyword;
  OptionAction action;
  uint32_t bits;  // the bits, the corner, or the grid style when on
};

constexpr uint32_t kLegendCornerBits = 0xC00000;
constexpr uint32_t kGridNone = 0x10000;
constexpr uint32_t kGridBasic = 0x20000;
constexpr uint32_t kGridFull = 0x40000;

// Compared exactly, case-sensitive; the prefix "no" turns an option off.
const PlotOptionKeyword PlotOptionKeywordTable[] = {
    {"frame", OptionAction::Bits, OptionFrame},
    {"margin", OptionAction::Bits, OptionMargin},
    {"label", OptionAction::Bits, OptionLabel},
    {"legend", OptionAction::Bits, OptionLegend},
    {"fill3d", OptionAction::CameraFill, CameraFill},
    {"trlegend", OptionAction::Corner, 0},
    {"tllegend", OptionAction::Corner, 0x400000},
    {"brlegend", OptionAction::Corner, 0x800000},
    {"bllegend", OptionAction::Corner, 0xC00000},
    {"xgrid", OptionAction::Bits, 0x4},
    {"ygrid", OptionAction::Bits, 0x80},
    {"xygrid", OptionAction::Bits, 0x84},
    {"xticks", OptionAction::Bits, 0x2},
    {"yticks", OptionAction::Bits, 0x40},
    {"xyticks", OptionAction::Bits, 0x42},
    {"grid", OptionAction::Grid, kGridBasic},
    {"fullgrid", OptionAction::FullGrid, kGridFull},
};

const PlotOptionKeyword* FindPlotOption(const uint16_t* chars, int n) {
  for (const PlotOptionKeyword& k : PlotOptionKeywordTable) {
    if (std::strlen(k.keyword) != static_cast<size_t>(n)) continue;
    int i = 0;
    while (i < n && chars[i] == static_cast<unsigned char>(k.keyword[i])) ++i;
    if (i == n) return &k;
  }
  return nullptr;
}

int ApplyPlotOption(InterpContext* ctx, int depth, SubplotRecord* s) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &n)) return status;
  const bool off = n > 1 && chars[0] == 'n' && chars[1] == 'o';
  if (off) {
    chars += 2;
    n -= 2;
  }
  const PlotOptionKeyword* k = FindPlotOption(chars, n);
  if (k == nullptr) return kUnknownOption;
  switch (k->action) {
    case OptionAction::Bits:
      SetSubplotOptionFlags(s, off ? 0 : k->bits, k->bits);
      return kOk;
    case OptionAction::CameraFill:
      if (off) s->cameraFlags &= ~k->bits;
      else s->cameraFlags |= k->bits;
      return kOk;
    case OptionAction::Corner:
      if (off) return kUnknownOption;
      SetSubplotOptionFlags(s, k->bits, kLegendCornerBits);
      return kOk;
    case OptionAction::Grid:
    case OptionAction::FullGrid:
      if (off && k->action == OptionAction::FullGrid) return kUnknownOption;
      SetSubplotOptionFlags(s, off ? kGridNone : k->bits, OptionGridStyle);
      MarkPlotOptionsSet(s);
      return kOk;
  }
  return kUnknownOption;
}

}  // namespace

int PlotOptionCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot) {
  if (const int status = CheckArgSignature(ctx, nargin, "[S+")) return status;
  // Once the subplot has been drawn its options are the user's.
  if (!subplot->drawn) {
    for (int k = 0; k < nargin; ++k)
      if (const int status = ApplyPlotOption(ctx, ArgDepth(nargin, k), subplot)) return status;
  }
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

}  // namespace oxe
