/*
 * Writes the common head of a curve object, widens a subplot's bounds and pushes results for the
 * curve generators. Writing a header neither checks room nor advances the fill index; the
 * generator does both.
 */
#include "figures/response_objects.h"

#include "engine/values/push.h"
#include "engine/status.h"
#include "figures/styles.h"
#include "figures/subplot_transforms.h"

namespace oxe {

void WriteCurveHeader(double* list, int32_t start, int type, double id, double lineIndex,
                      const StyleRecord* style, int32_t length) {
  double* o = list + start;
  o[0] = type;
  o[1] = id;
  o[2] = lineIndex;
  o[3] = length;
  WriteObjectStyle(list, start, style, false);
}

void WidenBounds(SubplotRecord* subplot, const double* x, const double* y, int32_t n,
                 const StyleRecord* style) {
  if (!subplot) return;
  AccumulateDataBounds(subplot, x, y, nullptr, n);
  if (style && (style->flags & StyleStems)) IncludeBaselineInBounds(subplot, false, true, false);
}

int PushColumns(InterpContext* ctx, const double* data, int32_t n, int32_t columns,
                int64_t stride) {
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, n, columns, &re, nullptr)) return status;
  if (!re) return kOk;
  // Curves lie one after another, stride values apart, while the matrix is stored row by row: with
  // 2 columns and stride 5, data[6] becomes re[3].
  for (int32_t r = 0; r < n; ++r)
    for (int32_t c = 0; c < columns; ++c) re[int64_t{r} * columns + c] = data[c * stride + r];
  return kOk;
}

int EndAppending(InterpContext* ctx, int nargout) {
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

}  // namespace oxe
