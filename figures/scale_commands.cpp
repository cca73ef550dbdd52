// scale, altscale, daspect and scalefactor: the scale of a subplot as a
// "draw" handler asks for it.
#include <cstring>

#include "base/convert.h"
#include "base/strings.h"
#include "engine/arguments/args.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "figures/display_list.h"
#include "figures/frame_commands.h"
#include "figures/plot_memory.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_transforms.h"
#include "figures/subplot_zoom.h"

namespace oxe {
namespace {

struct ScaleKind {
  const char* keyword;
  uint32_t flags;
  uint32_t mask;  // the scale flags the user may change from the menus
};

// Compared exactly, case-sensitive.
const ScaleKind ScaleKindTable[] = {
    {"equal", ScaleEqual, 0},
    {"pixel", ScalePixel, 0},
    {"linlin", 0, 0},
    {"linlog", ScaleLogY, ScaleLogY},
    {"loglin", ScaleLogX, ScaleLogX},
    {"loglog", ScaleLogX | ScaleLogY, ScaleLogX | ScaleLogY},
    {"lindb", ScaleDbY, ScaleDbY | ScaleLogY},
    {"logdb", ScaleLogX | ScaleDbY, ScaleUserChangeable},
};

const ScaleKind* FindScaleKind(const uint16_t* chars, int n) {
  for (const ScaleKind& kind : ScaleKindTable)
    if (EqualsAsciiWord(chars, n, kind.keyword)) return &kind;
  return nullptr;
}

// The scale flags of a numeric scale code: its bits 0x1, 0x40, 0x80, 0x1000
// and 0x400000 stand for log x, log y, dB y, equal and pixel; a mask takes
// only the first three.
uint32_t ScaleFlagsOfCode(double value, bool asMask) {
  const int64_t e = DoubleToInt64(value);
  uint32_t flags = 0;
  if (e & 0x1) flags |= ScaleLogX;
  if (e & 0x40) flags |= ScaleLogY;
  if (e & 0x80) flags |= ScaleDbY;
  if (asMask) return flags;
  if (e & 0x1000) flags |= ScaleEqual;
  if (e & 0x400000) flags |= ScalePixel;
  return flags;
}

struct ScaleRequest {
  uint32_t flags = 0;
  uint32_t mask = 0;
  bool lock = false;
  int limitCount = 0;  // 0, 2, 4 or 6
  double limits[6] = {};
};

// The kind given as text: a keyword, "lock", or a keyword whose flags count
// with the mask of a second keyword beginning with 'l' (linlin/loglog).
int ReadScaleText(InterpContext* ctx, int depth, ScaleRequest* r) {
  uint16_t* chars = nullptr;
  int n = 0;
  if (const int status = GetStringArg(ctx, depth, &chars, &n)) return status;
  if (EqualsAsciiWord(chars, n, "lock")) {
    r->lock = true;
    return kOk;
  }
  if (const ScaleKind* kind = FindScaleKind(chars, n)) {
    r->flags = kind->flags;
    r->mask = kind->mask;
    return kOk;
  }
  for (int slash = 0; slash < n; ++slash) {
    if (chars[slash] != '/') continue;
    const ScaleKind* first = FindScaleKind(chars, slash);
    const int rest = n - slash - 1;
    const ScaleKind* second = rest > 0 && chars[slash + 1] == 'l'
                                  ? FindScaleKind(chars + slash + 1, rest)
                                  : nullptr;
    if (first == nullptr || second == nullptr) break;
    r->flags = first->flags;
    r->mask = second->mask;
    return kOk;
  }
  return kUnknownOption;
}

int ReadScaleRequest(InterpContext* ctx, int nargin, ScaleRequest* r) {
  for (int k = 0; k < nargin; ++k) {
    const int depth = ArgDepth(nargin, k);
    if (k == 0 && IsString(ctx, depth)) {
      if (const int status = ReadScaleText(ctx, depth, r)) return status;
      continue;
    }
    int ndims = 0, numel = 0;
    int32_t dims[16];
    double* re = nullptr;
    // A string after the first input is no number either: 45.
    if (const int status = GetDoubleArrayArg(ctx, depth, &ndims, dims, &numel, &re, nullptr))
      return status;
    if (numel == 1) {
      if (k >= 2) return kBadArg;
      if (k == 0) r->flags = ScaleFlagsOfCode(re[0], false);
      else r->mask = ScaleFlagsOfCode(re[0], true);
    } else if (numel == 2 || numel == 4 || numel == 6) {
      if (k != nargin - 1) return kBadArg;
      r->limitCount = numel;
      std::memcpy(r->limits, re, sizeof(double) * numel);
    } else {
      return kBadArg;
    }
  }
  return kOk;
}

// With "lock", limits that the user has already fixed otherwise are left
// alone: the user's zoom stays.
bool LockKeepsUserZoom(const SubplotRecord* s, const ScaleRequest& r) {
  const bool fixed = r.limitCount == 2 ? XAxisLocked(s) : AxesLocked(s);
  if (!fixed) return false;
  const int yAxis = r.limitCount == 6 ? static_cast<int>(AxisY) : DataYAxis(s);
  const int axes[3] = {AxisX, yAxis, AxisZ};
  for (int i = 0; i < r.limitCount / 2; ++i) {
    if (r.limits[2 * i] != s->currentMin[axes[i]] || r.limits[2 * i + 1] != s->currentMax[axes[i]])
      return true;
  }
  return false;
}

void ApplyScaleRequest(SubplotRecord* s, const ScaleRequest& r, int nargin) {
  const double* l = r.limits;
  const double yMin = r.limitCount >= 4 ? l[2] : 0, yMax = r.limitCount >= 4 ? l[3] : 0;
  if (r.limitCount == 0) {
    SetScaleCommandFlags(s, r.mask, r.flags);
    if (r.lock && nargin == 1 && s->scaleValid && !s->drawn) LockAxes(s);
  } else if (r.lock) {
    if (LockKeepsUserZoom(s, r)) return;
    UnlockAxes(s);
    if (r.limitCount == 6) {
      MarkSubplot3D(s, true);
      SetAxisLimitsXYZ(s, l[0], l[1], l[2], l[3], l[4], l[5]);
    } else {
      SetAxisLimits(s, l[0], l[1], yMin, yMax);
    }
  } else if (r.limitCount == 6) {
    SetScaleCommandFlags(s, r.mask, r.flags);
    MarkSubplot3D(s, true);
    ApplyScaleLimits(s, l[0], l[1], l[2], l[3], l[4], l[5]);
  } else if (IsSubplot3D(s)) {
    SetAxisLimits(s, l[0], l[1], yMin, yMax);
  } else {
    SetScaleCommandFlags(s, r.mask, r.flags);
    ApplyScaleLimits(s, l[0], l[1], yMin, yMax, 0, 0);
  }
}

// "lin", "log" or "db" for x, then for y.
void ScaleKindText(const SubplotRecord* s, char* text) {
  const uint32_t f = s->scaleFlags;
  const char* x = (f & ScaleDbX) ? "db" : (f & ScaleLogX) ? "log" : "lin";
  const char* y = (f & ScaleDbY) ? "db" : (f & ScaleLogY) ? "log" : "lin";
  std::strcpy(text, x);
  std::strcat(text, y);
}

// The limits of a 3-D subplot, else the visible ranges of the axes that
// follow a command or the user (state above 1).
int PushVisibleLimits(InterpContext* ctx, const SubplotRecord* s) {
  double v[6];
  int n = 0;
  if (IsSubplot3D(s)) {
    GetAxisLimits(s, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    n = 6;
  } else {
    if (s->axisState[AxisX] > AxisAutomatic) {
      GetVisibleXRange(s, &v[n], &v[n + 1]);
      n += 2;
    }
    if (s->axisState[AxisY] > AxisAutomatic) {
      GetVisibleYRange(s, &v[n], &v[n + 1]);
      n += 2;
    }
  }
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, n > 0 ? 1 : 0, n, &re, nullptr)) return status;
  if (n > 0) std::memcpy(re, v, sizeof(double) * n);
  return kOk;
}

int ScaleQuery(InterpContext* ctx, int nargout, const SubplotRecord* s) {
  if (nargout == 0) return kOk;
  if (nargout >= 2) {
    char kind[8];
    ScaleKindText(s, kind);
    if (const int status = PushByteString(ctx, -1, kind)) return status;
  }
  if (const int status = PushVisibleLimits(ctx, s)) {
    if (nargout >= 2) DeleteValues(ctx, 0, 1);
    return status;
  }
  return kOk;
}

// A data aspect or tick factors given as a double array; 45 from the
// getter is answered 46.
int ReadFactorArg(InterpContext* ctx, int* numel, double* values, int most) {
  int ndims = 0;
  int32_t dims[16];
  double* re = nullptr;
  if (const int status = GetDoubleArrayArg(ctx, 0, &ndims, dims, numel, &re, nullptr))
    return status == kWrongType ? kWrongTypeBuiltin : status;
  if (*numel <= most) std::memcpy(values, re, sizeof(double) * *numel);
  return kOk;
}

int PushTriple(InterpContext* ctx, const double* v) {
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, 1, 3, &re, nullptr)) return status;
  std::memcpy(re, v, 3 * sizeof(double));
  return kOk;
}

// The result of daspect and scalefactor: the void value for a statement
// that set something, else the current three values.
int FactorResult(InterpContext* ctx, int nargin, int nargout, const double* current) {
  if (nargout == 0) return kOk;
  if (nargout < 0 && nargin > 0) return PushVoid(ctx);
  return PushTriple(ctx, current);
}

}  // namespace

int ScaleCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot,
                 const PlotWindow& window) {
  if (const int status = RefuseObjectArgs(ctx, nargin)) return status;
  if (nargin > 0)
    if (const int status = BeginFigureObjects(window, subplot)) return status;
  if (nargin == 0) return ScaleQuery(ctx, nargout < 0 ? 1 : nargout, subplot);
  if (nargout > 0) return kTooManyArgin;
  ScaleRequest request;
  if (const int status = ReadScaleRequest(ctx, nargin, &request)) return status;
  ApplyScaleRequest(subplot, request, nargin);
  DeleteValues(ctx, 0, nargin);
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

int AltScaleCommand(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window) {
  uint8_t flag = 0;
  if (const int status = GetBoolArg(ctx, 0, &flag))
    return status == kWrongType || status == kNonScalarArg ? kWrongTypeBuiltin : status;
  const int64_t marker = *window.fill == 0 ? kSubplotMarkerSlots : 0;
  if (const int status = CheckPlotRoom(window, marker + 5)) return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  SetDataToAltY(subplot, flag != 0);
  // A false flag leaves an axis already shown: its tick labels keep their room.
  if (flag) SetAltYAxisShown(subplot, true);
  double* object = window.base + *window.fill;
  object[0] = kAltScaleObjectType;
  object[1] = -1;
  object[2] = -1;
  object[3] = 1;
  object[4] = flag ? 1 : 0;
  *window.fill += 5;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int DataAspectCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot) {
  if (nargin > 0) {
    int numel = 0;
    double aspect[3];
    if (const int status = ReadFactorArg(ctx, &numel, aspect, 3)) return status;
    if (numel != 0 && numel != 3) return kBadSize;
    SetSubplotDataAspect(subplot, numel == 0 ? nullptr : aspect);
    DeleteValues(ctx, 0, 1);
  }
  double current[3];
  GetSubplotDataAspect(subplot, current);
  return FactorResult(ctx, nargin, nargout, current);
}

int ScaleFactorCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* subplot) {
  if (nargin > 0) {
    int numel = 0;
    double f[3];
    if (const int status = ReadFactorArg(ctx, &numel, f, 3)) return status;
    if (numel < 1 || numel > 3) return kBadSize;
    if (numel == 1) SetSubplotScaleFactors(subplot, f[0], f[0], f[0]);
    else SetSubplotScaleFactors(subplot, f[0], f[1], numel == 3 ? f[2] : 1);
    DeleteValues(ctx, 0, 1);
  }
  double current[3];
  GetSubplotScaleFactors(subplot, &current[0], &current[1], &current[2]);
  return FactorResult(ctx, nargin, nargout, current);
}

}  // namespace oxe
