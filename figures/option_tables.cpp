// The option tables of figure styles and fonts, the gathering of named plot
// properties into a plot-options argument, and the builtin plotset.
#include "engine/values/lists.h"
#include "engine/options/options.h"
#include "engine/status.h"
#include "engine/values/values.h"
#include "figures/styles.h"

namespace oxe {

// Merging, plotset and the recognition of plot-options structures all search this one table, so a
// name added here also makes structures with that field count as plot options; it affects a style
// once ReadStyleElement reads it too. The kOptionEnd row stays last.
const OptionDef PlotPropertyTable[] = {
    {"ArrowEnd", kOptionBool, 0, {{0}}},
    {"ArrowStart", kOptionBool, 0, {{0}}},
    {"Color", kOptionEmpty, 0, {}},
    {"Fill", kOptionBool, 0, {{0}}},
    {"FillColor", kOptionEmpty, 0, {}},
    {"LineStyle", kOptionChars0, 0, {}},
    {"LineWidth", kOptionEmpty, 0, {}},
    {"Marker", kOptionChars0, 0, {}},
    {"MarkerEdgeColor", kOptionEmpty, 0, {}},
    {"MarkerFaceColor", kOptionEmpty, 0, {}},
    {"Size", kOptionEmpty, 0, {}},
    {"Stairs", kOptionBool, 0, {{0}}},
    {"Stems", kOptionBool, 0, {{0}}},
    {"", kOptionEnd, 0, {}},
};

const OptionDef FontPropertyTable[] = {
    {"Font", kOptionChars0, 0, {}},
    {"Size", kOptionEmpty, 0, {}},
    {"Bold", kOptionBool, 0, {{0}}},
    {"Italic", kOptionBool, 0, {{0}}},
    {"Underline", kOptionBool, 0, {{0}}},
    {"Outline", kOptionBool, 1, {{0}}},
    {"Color", kOptionEmpty, 0, {}},
    {"", kOptionEnd, 0, {}},
};

int MergePlotOptionArgs(InterpContext* ctx, int* count) {
  // Keeps EntryAtDepth from reaching under the bottom of the stack; the product is 64-bit so that
  // a huge count cannot wrap.
  if (count == nullptr || *count < 0 || int64_t{kEntryWords} * *count > ctx->typeTop)
    return kIllegal;
  for (int depth = 0; depth < *count; ++depth) {
    const ValueEntry* e = EntryAtDepth(ctx, depth);
    const bool structure =
        e->flags == VAL_LIST && (e->aux == LIST_STRUCT || e->aux == LIST_STRUCT_ARRAY);
    // IsPlotOptionsArg accepts strings and lists as well, but the merge target has to be a
    // structure. The search starts at depth 0, so the topmost match wins.
    if (!structure || !IsPlotOptionsArg(ctx, depth)) continue;
    if (e->aux == LIST_STRUCT_ARRAY) {
      ListShape shape;
      // Named properties are not spread over several structures: they stay in place, and
      // GatherPlotProperties then answers kUnknownNamedArg.
      if (GetListShapeArg(ctx, depth, 's', &shape) == kOk && shape.numel > 1) return kOk;
    }
    return CollectOptionArgs(ctx, count, depth, true, PlotPropertyTable);
  }
  return CollectOptionArgs(ctx, count, -1, true, PlotPropertyTable);
}

int plotset(InterpContext* ctx, int nargin, int, intptr_t) {
  return BuildOptionStruct(ctx, nargin, PlotPropertyTable);
}

}  // namespace oxe
