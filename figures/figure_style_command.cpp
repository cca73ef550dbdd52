// defaultstyle and figurestyle: one named entry of a figure style table,
// read as an options structure and replaced by a style or a font.
#include <cstring>

#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/values/lists.h"
#include "engine/options/options.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/frame_commands.h"
#include "figures/styles.h"

namespace oxe {
namespace {

struct StyleEntry {
  bool font = false;
  int index = -1;
};

// The names of the table, compared exactly.
bool FindStyleEntry(const uint16_t* chars, int n, StyleEntry* entry) {
  for (int i = 0; i < kFigureStyleCount; ++i) {
    if (EqualsAsciiWord(chars, n, FigureStyleName(i))) {
      *entry = {false, i};
      return true;
    }
  }
  for (int i = 0; i < kFigureFontCount; ++i) {
    if (EqualsAsciiWord(chars, n, FigureFontName(i))) {
      *entry = {true, i};
      return true;
    }
  }
  return false;
}

// Named properties of the entry's kind join the value (or become one);
// any other named argument is refused with 130. *rest counts the arguments
// after the name.
int GatherNamedProperties(InterpContext* ctx, bool font, int* rest) {
  if (!HasNamedArgs(ctx, *rest)) return kOk;
  const int status = font ? CollectOptionArgs(ctx, rest, -2, true, FontPropertyTable)
                          : MergePlotOptionArgs(ctx, rest);
  if (status != kOk) return status;
  return HasNamedArgs(ctx, *rest) ? kUnknownNamedArg : kOk;
}

}  // namespace

int FigureStyleCommand(InterpContext* ctx, int nargin, int nargout, FigureStyleTable* table) {
  const int nameDepth = ArgDepth(nargin, 0);
  if (!IsString(ctx, nameDepth)) return kWrongTypeBuiltin;
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, nameDepth, &chars, &n)) return status;
  StyleEntry entry;
  if (!FindStyleEntry(chars, n, &entry)) return kUnknownOption;

  int rest = nargin - 1;
  if (const int status = GatherNamedProperties(ctx, entry.font, &rest)) return status;
  if (rest >= 1) {
    // The last argument is the new value.
    if (entry.font) {
      // Read from anything else, the font would silently become the
      // default one.
      if (!IsStruct(ctx, 0)) return kWrongTypeBuiltin;
      FontRecord font;
      if (const int status = ReadFontOptions(ctx, 0, &font)) return status;
      table->fonts[entry.index] = font;
    } else {
      const StyleRecord current = table->styles[entry.index];
      StyleRecord* styles = nullptr;
      int count = 0;
      if (const int status = ReadPlotStyles(ctx, 0, &current, &styles, &count))
        return status;
      // An empty style leaves the entry.
      if (count > 0) table->styles[entry.index] = styles[0];
    }
  }
  DeleteValues(ctx, 0, rest + 1);
  if (nargout == 0) return kOk;
  if (nargout < 0 && nargin > 1) return PushVoid(ctx);
  return entry.font ? FontToOptions(ctx, &table->fonts[entry.index])
                    : StyleToOptions(ctx, &table->styles[entry.index]);
}

}  // namespace oxe
