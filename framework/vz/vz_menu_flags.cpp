// The generated function `_menuFlags`: one row per menu, import and export
// item with its enable and checkmark flag expressions, which the menu code
// calls with the values of the application's variables.
//
// The text is assembled in the largest free region of plot memory. Its
// declaration line is padded to 4096 characters; a longer one (many
// variables) is kept whole, so that the function is made all the same.
#include <cstdio>
#include <cstring>

#include "figures/plot_memory.h"
#include "framework/framework_hooks.h"
#include "framework/variables/name_table.h"
#include "framework/text_buffer.h"
#include "framework/variables/variable_store.h"
#include "framework/variables/instance_variables.h"
#include "framework/vz/vz_parse_state.h"

namespace oxe {
namespace {

constexpr int32_t kDeclarationBytes = 4096;
// Plot memory this small has no scratch memory to give.
constexpr int64_t kLeastScratchPlotMemory = 8192;

void AddDeclaration(VzParse& p, TextBuffer& out) {
  out.Add("function (_M,_I,_E)=_menuFlags(");
  bool any = false;
  ForEachAppVariableName(p, [&](const char* name, int32_t length) {
    if (any) out.Add(",");
    out.Add(name, length);
    any = true;
    return 0;
  });
  out.Add(any ? ",_xdatatype,_param)" : "_xdatatype,_param)");
  while (!out.overflow && out.length < kDeclarationBytes) out.Add(" ");
}

void AddBody(VzParse& p, TextBuffer& out) {
  const char* text = p.cursor.text;
  char open = '\0';
  bool seen[3] = {false, false, false};
  const char kinds[3] = {'M', 'I', 'E'};
  // One matrix per kind, in the order the kinds first appear.
  for (int first = 0; first < p.menuItemCount; ++first) {
    const char kind = p.menuItems[first].kind;
    const int k = kind == 'M' ? 0 : kind == 'I' ? 1 : 2;
    if (seen[k]) continue;
    seen[k] = true;
    out.Add(open == '\0' ? ";_" : "];\n_");
    out.Add(&kind, 1);
    out.Add("=[");
    open = kind;
    bool firstRow = true;
    for (int i = first; i < p.menuItemCount; ++i) {
      const MenuFlagItem& item = p.menuItems[i];
      if (item.kind != kind) continue;
      if (!firstRow) out.Add("\n");
      firstRow = false;
      if (item.enableLength > 0) out.Add(text + item.enableAt, item.enableLength);
      else out.Add("1");
      if (kind == 'M') {
        out.Add(",");
        if (item.checkLength > 0) out.Add(text + item.checkAt, item.checkLength);
        else out.Add("0");
      }
    }
  }
  if (open != '\0') out.Add("];\n");
  for (int k = 0; k < 3; ++k)
    if (!seen[k]) {
      out.Add("_");
      out.Add(&kinds[k], 1);
      out.Add("=[];\n");
    }
}

}  // namespace

int AddMenuFlagItem(VzParse& p, char kind, const VzSpan& enable, const VzSpan& check) {
  if (p.menuItemCount >= kMaxMenuFlagItems) {
    // The message says which limit it was: more memory would not help.
    char reason[64];
    std::snprintf(reason, sizeof reason, "menus too long, more than %d items", kMaxMenuFlagItems);
    ExplainFrameworkFailure(p.ctx, kPlotOverflow, reason);
    return kPlotOverflow;
  }
  const char* text = p.cursor.text;
  p.menuItems[p.menuItemCount++] = MenuFlagItem{kind, static_cast<int32_t>(enable.text - text), enable.length,
                                                static_cast<int32_t>(check.text - text), check.length};
  return 0;
}

int CompileMenuFlags(VzParse& p) {
  if (!p.flagSeen) return 0;
  FrameworkContext* ctx = p.ctx;
  double* pm = FrameworkPlotMemory(ctx);
  if (int64_t{PlotMemorySlots(ctx)} * 8 <= kLeastScratchPlotMemory) return kPlotOverflow;
  int32_t data = 0;
  int64_t bytes = 0;
  GetLargestFreePlotBlock(pm, &data, &bytes);
  if (bytes <= 0) return kPlotOverflow;
  TextBuffer out{reinterpret_cast<char*>(PlotSlot(pm, data)), bytes};
  AddDeclaration(p, out);
  AddBody(p, out);
  if (out.overflow) return kPlotOverflow;
  return CompileIntoLibrary(p, out.bytes, static_cast<int32_t>(out.length), 1);
}

}  // namespace oxe
