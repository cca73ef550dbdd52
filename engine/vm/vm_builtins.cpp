// The builtin opcodes: each runs its family's function with the selector of
// its row and the counts the instruction carries; and the two builtins the
// engine implements itself, the conversions to real and integer types.
#include "engine/code/builtin_table.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/status.h"

namespace oxe {

// Empty until the library floor fills it: every builtin is then called.
constinit RealScalarKernelTable realScalarKernels{};
constinit RealScalarBinaryKernelTable realScalarBinaryKernels{};
constinit RealVectorReductionTable realVectorReductions{};
constinit ShapeQueryTable shapeQueries{};
constinit FrameCountTable frameCounts{};
constinit RealScalarPredicateTable realScalarPredicates{};
constinit RealScalarTestTable realScalarTests{};
constinit RealJoinForm realJoin{};
constinit RangeSubscriptForm rangeSubscript{};
constinit RealTransposeForm realTranspose{}, realConjugateTranspose{};
constinit ArrayArithmeticTable arrayArithmetic{};

int CallBuiltinOpcode(InterpContext* ctx, int opcode, int n, int m, int key) {
  const BuiltinOpcode& row = kBuiltinOpcodes.of[opcode];
  // The slot of BuiltinFamily::none stays empty.
  const BuiltinFunction fn = builtinFunctionTable[row.family];
  if (fn == nullptr) return kNotSupported;
  return fn(ctx, BuiltinCall{n, m, row.selector, row.variant, key});
}

int RealBuiltin(InterpContext* ctx, BuiltinCall) {
  return AsBuiltinStatus(DropImaginaryPart(ctx));
}

int IntegerTypeBuiltin(InterpContext* ctx, BuiltinCall call) {
  return AsBuiltinStatus(ConvertArgToInteger(ctx, 0, call.selector, call.variant != 0, false));
}

}  // namespace oxe
