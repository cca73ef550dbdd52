// The options of the control-design responses (Delay, NegFreq, Offset and
// the hidden Range and tOnly) and their reader for the curve generators.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;
struct OptionDef;

extern const OptionDef kResponseOptions[];

// What a generator reads; every field keeps its neutral value when the
// option was not gathered.
struct ResponseOptionValues {
  double delay = 0.0;
  double offset = 0.0;
  uint8_t negFreq = 0;
  uint8_t tOnly = 0;
  double range[2] = {0.0, 0.0};  // used only when range[1] > range[0]
};

// Reads the options structure at `depth` (-1: none gathered). A non-zero
// Delay of a discrete-time response writes its notice to descriptor 2 and is
// returned all the same. 21 for a Range of neither 0 nor 2 elements; the
// statuses of the option readers otherwise.
int ReadResponseOptions(InterpContext* ctx, int depth, bool discrete, ResponseOptionValues* out);

}  // namespace oxe
