/*
 * Carries out the commands for a subplot's lights, material, sensors and camera. Inputs are
 * addressed by depth on the interpreter's value stack, depth 0 being the last one. The light,
 * material and sensor commands check their inputs, append an object of header plus doubles at the
 * list's fill position and then move fill past it. The camera commands change the subplot record
 * instead; those that can also be queried let AnswerFor decide what to push. Most commands delete
 * their inputs at the end, while pan, orbit, roll and zoom consume theirs by popping.
 */
#include "figures/scene_commands.h"

#include <cmath>
#include <cstring>

#include "engine/arguments/args.h"
#include "engine/arguments/conversions.h"
#include "engine/values/push.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "figures/display_list.h"
#include "figures/object_types.h"
#include "figures/subplot_camera.h"
#include "figures/subplot_record.h"
#include "figures/subplot_scale.h"

namespace oxe {
namespace {

// The material command keeps room for more parameters than it writes.
constexpr int kMaterialRoom = 15;
constexpr int kMaterialParameters = 5;

// Plain doubles of any shape (characters, integers and logicals refused:
// 45 from the getter is answered 46).
int ReadDoubles(InterpContext* ctx, int depth, const double** values, int* count) {
  int rows = 0, columns = 0;
  double* re = nullptr;
  const int status = GetRealMatrixArg(ctx, depth, &rows, &columns, &re, nullptr);
  // A wrong type leaves the outputs unset, so callers must test the status before they use them.
  if (status == kWrongType) return kWrongTypeBuiltin;
  *values = re;
  *count = rows * columns;
  return status;
}

// The text argument compared with a word, exactly.
bool TextIs(const uint16_t* chars, int length, const char* word) {
  const int size = static_cast<int>(std::strlen(word));
  // Equal lengths are required before the loop, so a prefix does not match ("per" is not
  // "perspective") and the loop stays inside chars, which is bounded by length and not by a
  // terminator.
  if (size != length) return false;
  for (int k = 0; k < size; ++k)
    if (chars[k] != static_cast<uint8_t>(word[k])) return false;
  return true;
}

int PushRow(InterpContext* ctx, const double v[3]) {
  double* re = nullptr;
  if (const int status = PushMatrix(ctx, 1, 3, &re, nullptr)) return status;
  re[0] = v[0];
  re[1] = v[1];
  re[2] = v[2];
  return kOk;
}

int PushText(InterpContext* ctx, const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  uint16_t* chars = nullptr;
  if (const int status = PushString(ctx, length, &chars)) return status;
  // The cast through uint8_t keeps a char above 127 from becoming negative before it widens to 16
  // bits. The terminator is not copied.
  for (int k = 0; k < length; ++k) chars[k] = static_cast<uint8_t>(text[k]);
  return kOk;
}

// What the read forms answer: the value with one output asked for, or
// without inputs and an unspecified count; void for an unspecified count
// after an input.
enum class Answer { Value, Void, Nothing };
// A negative nargout means the caller gave no output count. With it, no input answers Value and
// one input answers Void; nargout 1 answers Value even after a set, and nargout 0 answers Nothing.
Answer AnswerFor(int nargin, int nargout) {
  if (nargout == 1 || (nargin == 0 && nargout < 0)) return Answer::Value;
  if (nargout < 0) return Answer::Void;
  return Answer::Nothing;
}

// A real scalar popped after the signature was checked.
double PopScalar(InterpContext* ctx) {
  // The pop's status is dropped, so this relies on the caller's signature check; a failed pop that
  // leaves v alone would read as 0.
  double v = 0;
  PopRealScalar(ctx, &v);
  return v;
}

}  // namespace

// Inputs are azimuths, elevations and optionally colours, so the colours sit at depth 0 when there
// are three. The two angle arrays must have equal counts, one entry per light. All inputs are
// checked before the display list is touched.
int LightAngleCommand(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                      const PlotWindow& window) {
  if (const int status = CheckArgSignature(ctx, nargin, "[RRR")) return status;
  if (nargin < 2) return kWrongTypeBuiltin;
  const double* colours = nullptr;
  int colourRows = 0;
  if (nargin == 3) {
    int columns = 0;
    double* re = nullptr;
    if (const int status = GetRealMatrixArg(ctx, 0, &colourRows, &columns, &re, nullptr))
      return status == kWrongType ? kWrongTypeBuiltin : status;
    // A colour matrix without rows passes whatever its column count and later counts as no colours
    // given.
    if (colourRows > 0 && columns != 3) return kBadSize;
    for (int64_t k = 0; k < int64_t{colourRows} * columns; ++k)
      if (!(re[k] >= 0 && re[k] <= 1)) return kOutOfRangeArg;
    colours = colourRows > 0 ? re : nullptr;
  }
  const double* elevations = nullptr;
  const double* azimuths = nullptr;
  int lights = 0, azimuthCount = 0;
  if (const int status = ReadDoubles(ctx, ArgDepth(nargin, 1), &elevations, &lights))
    return status;
  // A single colour row serves all lights; only several rows have to match the lights one to one.
  if (colourRows > 1 && lights != colourRows) return kIncompatibleSize;
  if (const int status = ReadDoubles(ctx, ArgDepth(nargin, 0), &azimuths, &azimuthCount))
    return status;
  if (azimuthCount != lights) return kIncompatibleSize;

  // This must precede the use of fill below: an empty list first receives a subplot marker, which
  // shifts the write position.
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // Six doubles per light, three for direction and three for colour: two lights give a length of
  // 12.
  const int64_t length = 6 * int64_t{lights};
  if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length)) return status;
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kLightsType, -1, -1, length);
  for (int i = 0; i < lights; ++i) {
    double* light = object + kObjectHeaderSlots + 6 * i;
    const double a = azimuths[i], e = elevations[i];
    // A unit vector from angles in radians: azimuth 0 with elevation 0 gives (1, 0, 0), and an
    // elevation of pi/2 gives (0, 0, 1) up to rounding.
    light[0] = std::cos(a) * std::cos(e);
    light[1] = std::sin(a) * std::cos(e);
    light[2] = std::sin(e);
    // Colours lie row by row, three doubles each, so light 2 of several rows starts at offset 6.
    // Without colours a light gets 1, 1, 1.
    const double* rgb = colours ? colours + 3 * (colourRows > 1 ? i : 0) : nullptr;
    for (int k = 0; k < 3; ++k) light[3 + k] = rgb ? rgb[k] : 1.0;
  }
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  // The inputs go only now, after the loop has read the arrays through their pointers.
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

int MaterialCommand(InterpContext* ctx, SubplotRecord* subplot, const PlotWindow& window) {
  if (const int status = CheckArgSignature(ctx, 1, "R")) return status;
  const double* p = nullptr;
  int count = 0;
  if (const int status = ReadDoubles(ctx, 0, &p, &count)) return status;
  // One to five values are accepted; the rest are filled in below.
  if (count < 1 || count > kMaterialParameters) return kBadSize;
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  if (const int status = CheckPlotRoom(window, kMaterialRoom)) return status;
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kMaterialType, -1, -1, kMaterialParameters);
  // Defaults apply by position: an input of {0.5, 0.6} is stored as 0.5, 0.6, 1, 3, 1.
  const double defaults[kMaterialParameters] = {0, 0.8, 1, 3, 1};
  for (int k = 0; k < kMaterialParameters; ++k)
    object[kObjectHeaderSlots + k] = k < count ? p[k] : defaults[k];
  // Only the written slots are the object's: a walk by lengths meets
  // nothing unwritten.
  *window.fill += kObjectHeaderSlots + kMaterialParameters;
  DeleteValues(ctx, 0, 1);
  return kOk;
}

namespace {

// The kind letter and value count of a sensor part; 108 or 21.
int ReadSensorPart(InterpContext* ctx, int kindDepth, int* kind, const double** values,
                   int* count) {
  uint16_t* chars = nullptr;
  int length = 0;
  if (const int status = GetStringArg(ctx, kindDepth, &chars, &length)) return status;
  // Only the first letter is tested, so a longer word starting with 'p' or 's' passes. The length
  // test comes first because chars[0] needs a character.
  if (length == 0 || (chars[0] != 'p' && chars[0] != 's')) return kUnknownOption;
  *kind = chars[0];
  // The values are the input right after the kind, hence one depth less.
  if (const int status = ReadDoubles(ctx, kindDepth - 1, values, count)) return status;
  if (*count != (*kind == 'p' ? 6 : 3)) return kBadSize;
  return kOk;
}

}  // namespace

// Appends one part but leaves the inputs on the stack, so that the caller's depths stay valid for
// a second part; the caller deletes them.
int AppendSensorPart(InterpContext* ctx, int kindDepth, double id, int part,
                     SubplotRecord* subplot, const PlotWindow& window) {
  int kind = 0, count = 0;
  const double* values = nullptr;
  if (const int status = ReadSensorPart(ctx, kindDepth, &kind, &values, &count)) return status;
  if (const int status = BeginFigureObjects(window, subplot)) return status;
  // The kind and part slots come before the values: 8 slots for 'p', 5 for 's'.
  const int64_t length = 2 + count;
  if (const int status = CheckPlotRoom(window, kObjectHeaderSlots + length)) return status;
  double* object = window.base + *window.fill;
  WriteObjectHeader(object, kSensorType, id, 0, length);
  // The fixed indices 4 to 6 count on a header of four slots; the kind is stored as its character
  // code.
  object[4] = kind;
  object[5] = part;
  std::memcpy(object + 6, values, sizeof(double) * count);
  *window.fill += static_cast<int32_t>(kObjectHeaderSlots + length);
  return kOk;
}

// Takes kind, values and id, or two kind and values pairs followed by the id, which is thus at
// depth 0 in both forms. A lone part is numbered 3, a pair 1 and 2, and a pair shares the id.
int Sensor3Command(InterpContext* ctx, int nargin, SubplotRecord* subplot,
                   const PlotWindow& window) {
  if (nargin != 3 && nargin != 5) return kWrongTypeBuiltin;
  if (const int status = CheckArgSignature(ctx, nargin, nargin == 3 ? "Sai" : "SaSai"))
    return status;
  double id = 0;
  if (const int status = GetRealScalarArg(ctx, 0, &id)) return status;
  if (nargin == 5) {
    // Both parts are checked, and room made for both, before either is
    // appended: a refused command leaves the list as it was.
    int kind = 0, count = 0;
    const double* values = nullptr;
    if (const int status = ReadSensorPart(ctx, ArgDepth(nargin, 0), &kind, &values, &count))
      return status;
    int kind2 = 0, count2 = 0;
    if (const int status = ReadSensorPart(ctx, ArgDepth(nargin, 2), &kind2, &values, &count2))
      return status;
    // An empty list also needs room for the subplot marker that goes in before the first part.
    const int64_t marker = *window.fill == 0 ? kSubplotMarkerSlots : 0;
    // The 4 is two slots, kind and part, for each of the two objects. A 'p' with an 's' needs 4 +
    // 6 + 3 = 13 slots besides the headers.
    if (const int status = CheckPlotRoom(window, marker + 2 * kObjectHeaderSlots + 4 + count + count2))
      return status;
  }
  if (const int status =
          AppendSensorPart(ctx, ArgDepth(nargin, 0), id, nargin == 5 ? 1 : 3, subplot, window))
    return status;
  if (nargin == 5)
    if (const int status = AppendSensorPart(ctx, ArgDepth(nargin, 2), id, 2, subplot, window))
      return status;
  DeleteValues(ctx, 0, nargin);
  return kOk;
}

// The letter selects both the automatic flag and the vector: 'p' position, 't' target, anything
// else the up vector. The three selections by letter in this function must agree.
int CameraVectorCommand(InterpContext* ctx, char letter, int nargin, int nargout,
                        SubplotRecord* s) {
  const uint32_t flag = letter == 'p' ? CameraAutoViewPoint : letter == 't' ? CameraAutoTarget
                                                                            : CameraAutoUp;
  // Points into the subplot record, so the answer at the end shows the vector as the setter and
  // layout left it.
  double* vector = letter == 'p' ? s->cameraPosition : letter == 't' ? s->cameraTarget
                                                                     : s->upVector;
  if (nargin == 1) {
    if (IsString(ctx, 0)) {
      uint16_t* chars = nullptr;
      int length = 0;
      if (const int status = GetStringArg(ctx, 0, &chars, &length)) return status;
      if (TextIs(chars, length, "auto")) {
        s->cameraFlags |= flag;
        ComputeSubplotLayout(s);
      } else if (TextIs(chars, length, "manual")) {
        // The layout runs once with the automatic flag on before the flag is cleared, so manual
        // mode starts from the vector that layout leaves. Clearing the flag first would skip that
        // automatic pass.
        s->cameraFlags |= flag;
        ComputeSubplotLayout(s);
        s->cameraFlags &= ~flag;
      } else {
        return kUnknownOption;
      }
    } else {
            const double* v = nullptr;
      int count = 0;
      if (const int status = ReadDoubles(ctx, 0, &v, &count)) return status;
      if (count != 3) return kBadSize;
      switch (letter) {
        case 'p': SetCameraPosition(s, v[0], v[1], v[2]); break;
        case 't': SetCameraTarget(s, v[0], v[1], v[2]); break;
        default: SetCameraUpVector(s, v[0], v[1], v[2]); break;
      }
    }
    ComputeSubplotLayout(s);
    DeleteValues(ctx, 0, 1);
  }
  switch (AnswerFor(nargin, nargout)) {
    case Answer::Value: return PushRow(ctx, vector);
    case Answer::Void: return PushVoid(ctx);
    default: return kOk;
  }
}

// ReadDoubles does the type check here, so no signature is needed; any shape with exactly three
// values will do.
int CamDollyCommand(InterpContext* ctx, SubplotRecord* s) {
    const double* v = nullptr;
  int count = 0;
  if (const int status = ReadDoubles(ctx, 0, &v, &count)) return status;
  if (count != 3) return kBadSize;
  const double move[3] = {v[0], v[1], v[2]};
  MoveCamera(s, move, false);
  DeleteValues(ctx, 0, 1);
  return kOk;
}

int CamPanCommand(InterpContext* ctx, SubplotRecord* s) {
  if (const int status = CheckArgSignature(ctx, 2, "rr")) return status;
  // The last input is on top of the stack, so v is popped before h; swapping these lines would
  // swap the two directions.
  const double v = PopScalar(ctx);
  const double h = PopScalar(ctx);
  PanCamera(s, h, v);
  return kOk;
}

int CamOrbitCommand(InterpContext* ctx, int nargin, SubplotRecord* s) {
  if (const int status = CheckArgSignature(ctx, nargin, "r[r")) return status;
  // With one input v stays 0 and the only pop is the one for h.
  const double v = nargin == 2 ? PopScalar(ctx) : 0;
  const double h = PopScalar(ctx);
  OrbitCamera(s, h, v);
  return kOk;
}

int CamRollCommand(InterpContext* ctx, SubplotRecord* s) {
  if (const int status = CheckArgSignature(ctx, 1, "r")) return status;
  RollCamera(s, PopScalar(ctx));
  return kOk;
}

int CamZoomCommand(InterpContext* ctx, SubplotRecord* s) {
  if (const int status = CheckArgSignature(ctx, 1, "r")) return status;
  ZoomCamera(s, PopScalar(ctx));
  return kOk;
}

int CamViewAngleCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* s) {
  if (nargin == 1) {
    if (const int status = CheckArgSignature(ctx, 1, "R")) return status;
    double degrees = 0;
    const int status = GetRealScalarArg(ctx, 0, &degrees);
    if (status != kOk) return status == kWrongType ? kWrongTypeBuiltin : status;
    // The angle is already copied into degrees, so the input can go before the setter runs.
    DeleteValues(ctx, 0, 1);
    SetCameraViewAngle(s, degrees);
  }
  switch (AnswerFor(nargin, nargout)) {
    // Reads the angle back from the subplot and does not echo the input.
    case Answer::Value: return PushRealScalar(ctx, GetCameraViewAngle(s));
    case Answer::Void: return PushVoid(ctx);
    default: return kOk;
  }
}

int CamProjCommand(InterpContext* ctx, int nargin, int nargout, SubplotRecord* s) {
  if (nargin == 1) {
    if (const int status = CheckArgSignature(ctx, 1, "S")) return status;
    uint16_t* chars = nullptr;
    int length = 0;
    if (const int status = GetStringArg(ctx, 0, &chars, &length)) return status;
    // Only the one-letter form or the full word counts, case-sensitive: "ortho" is refused and
    // leaves the projection unchanged.
    if (TextIs(chars, length, "o") || TextIs(chars, length, "orthographic")) {
      SetOrthographic(s, true);
    } else if (TextIs(chars, length, "p") || TextIs(chars, length, "perspective")) {
      SetOrthographic(s, false);
    } else {
      return kUnknownOption;
    }
    DeleteValues(ctx, 0, 1);
  }
  switch (AnswerFor(nargin, nargout)) {
    case Answer::Value: return PushText(ctx, s->orthographic ? "orthographic" : "perspective");
    case Answer::Void: return PushVoid(ctx);
    default: return kOk;
  }
}

}  // namespace oxe
