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

int Num2listBuiltin(InterpContext* ctx, BuiltinCall call);       // 297
int Num2cellBuiltin(InterpContext* ctx, BuiltinCall call);       // 298
int List2numBuiltin(InterpContext* ctx, BuiltinCall call);              // 299
int IslistBuiltin(InterpContext* ctx, BuiltinCall call);      // 300 (0), 301 iscell (1)
int ReplistBuiltin(InterpContext* ctx, BuiltinCall call);               // 302
int StructBuiltin(InterpContext* ctx, BuiltinCall call);         // 303
int StructarrayBuiltin(InterpContext* ctx, BuiltinCall call);    // 304
int Struct2cellBuiltin(InterpContext* ctx, BuiltinCall call);           // 305
int Cell2structBuiltin(InterpContext* ctx, BuiltinCall call);    // 306
int IsstructBuiltin(InterpContext* ctx, BuiltinCall call);              // 307
int IsfieldBuiltin(InterpContext* ctx, BuiltinCall call);               // 308
int GetfieldBuiltin(InterpContext* ctx, BuiltinCall call);              // 309
int SetfieldBuiltin(InterpContext* ctx, BuiltinCall call);              // 310
int RmfieldBuiltin(InterpContext* ctx, BuiltinCall call);               // 311
int FieldnamesBuiltin(InterpContext* ctx, BuiltinCall call);            // 312
int OrderfieldsBuiltin(InterpContext* ctx, BuiltinCall call);  // 313

// The order of orderfields: the names of fields a and b (0-based) of the
// structure that `userData` (a FieldNameOrder) designates, compared byte by
// byte as signed bytes, a prefix first; 0 when a name cannot be read.
struct FieldNameOrder {
  InterpContext* ctx;
  int depth;
};
int CompareFieldNames(int a, int b, void* userData);

}  // namespace oxe
