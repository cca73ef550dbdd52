// Formatted input: the scanning engine that turns a format and 16-bit input
// characters into numbers or character codes, and the builtins that read text
// with it (sscanf, fscanf) or read whole lines (fgetl, fgets).
#pragma once

#include <cstdint>

namespace oxe {

struct BuiltinCall;
struct InterpContext;

struct ScanOutcome {
  int stored = 0;         // values stored (character codes or numbers)
  int count = 0;          // conversions completed, suppressed ones included
  int consumed = 0;       // input characters consumed
  bool numeric = false;   // some numeric conversion completed
};

// The work area of a scan of `inputLength` characters, in 8-byte units: the
// values it stores (never more than the characters it consumes), then the
// characters of the number being read.
constexpr int64_t ScanAreaUnits(int64_t inputLength) { return inputLength + inputLength / 8 + 1; }

// Scans `input` with `format`, reusing the format while input remains, and
// stores the values at the start of `area` (ScanAreaUnits(inputLength)
// units). The scan ends at the first mismatch, at the end of the input, or
// after a whole pass over the format that consumed nothing. Every stored
// value consumed at least one input character, so the values never
// outnumber the input.
ScanOutcome ScanText(const uint16_t* input, int inputLength, const uint16_t* format,
                     int formatLength, uint64_t* area);

// Pushes a scan's results for `outputs` outputs (first on top): the values
// (a character row when only c and s conversions stored some, else a real
// column, 0-by-0 when none), the count, the characters consumed. `values`
// are the scan's stored values, in memory the pushes leave alone. Nothing is
// left pushed on a refusal.
int PushScanResults(InterpContext* ctx, const ScanOutcome& scan, const double* values,
                    int outputs);

int SscanfBuiltin(InterpContext* ctx, BuiltinCall call);  // sscanf
int FscanfBuiltin(InterpContext* ctx, BuiltinCall call);  // fscanf
// 51 fgetl (removeLineEnd 1) and 52 fgets (0). Answers 502 with a resume
// marker above its line buffer when the descriptor has to wait; the repeated
// instruction continues where the first call stopped.
int FgetlBuiltin(InterpContext* ctx, BuiltinCall call);

}  // namespace oxe
