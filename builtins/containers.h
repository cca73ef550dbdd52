// The builtins that build, test, convert and edit containers: lists, cell
// arrays, structures and structure arrays.
//
// Each builds its result above its arguments from copies of their element
// records and removes the arguments only once the result is complete, so a
// refusal (memory statuses included) leaves the stacks as they were. Field
// names are interned identifiers of 1 to 32 bytes: an empty name is refused
// with 211, a longer one with 212. getfield reads through the same field
// access as s.name.
#pragma once

namespace oxe {

struct BuiltinCall;
struct InterpContext;

int Num2listBuiltin(InterpContext* ctx, BuiltinCall call);
int Num2cellBuiltin(InterpContext* ctx, BuiltinCall call);
int List2numBuiltin(InterpContext* ctx, BuiltinCall call);
int IslistBuiltin(InterpContext* ctx, BuiltinCall call);  // islist (0), iscell (1)
int ReplistBuiltin(InterpContext* ctx, BuiltinCall call);
int StructBuiltin(InterpContext* ctx, BuiltinCall call);
int StructarrayBuiltin(InterpContext* ctx, BuiltinCall call);
int Struct2cellBuiltin(InterpContext* ctx, BuiltinCall call);
int Cell2structBuiltin(InterpContext* ctx, BuiltinCall call);
int IsstructBuiltin(InterpContext* ctx, BuiltinCall call);
int IsfieldBuiltin(InterpContext* ctx, BuiltinCall call);
int GetfieldBuiltin(InterpContext* ctx, BuiltinCall call);
int SetfieldBuiltin(InterpContext* ctx, BuiltinCall call);
int RmfieldBuiltin(InterpContext* ctx, BuiltinCall call);
int FieldnamesBuiltin(InterpContext* ctx, BuiltinCall call);
int OrderfieldsBuiltin(InterpContext* ctx, BuiltinCall call);

// The order of orderfields: the names of fields a and b (0-based) of the
// structure that `userData` (a FieldNameOrder) designates, compared byte by
// byte as signed bytes, a prefix first; 0 when a name cannot be read.
struct FieldNameOrder {
  InterpContext* ctx;
  int depth;
};
int CompareFieldNames(int a, int b, void* userData);

}  // namespace oxe
