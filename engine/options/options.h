// engine/options/ is this header and its source alone.
//
// Option tables: how a library function that takes options (a solver, a
// dialog, a font, a plot style) describes them once, statically, and turns
// its caller's arguments into an options structure, or reads single options
// from a structure argument with the table's defaults.
//
// Options arrive as name/value pairs, as named arguments (a marker carrying
// the name, then the value) or as a structure whose fields are option names.
// In an options structure an empty real matrix stands for the default.
//
// Argument indices and positions are depths from the top (0 = the top value).
// A refusal (108 unknown option, 130 unknown named argument, 46 a starting
// value that is neither [] nor a structure, 21 a numeric option that is not a
// scalar, 1 or 3 no room) leaves both stacks as they were.
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

enum OptionType : int32_t {
  kOptionReal = 0,        // real scalar: value[0]
  kOptionPair = 1,        // real row of 2, 3 or 4 elements: value[0..]
  kOptionTriple = 2,
  kOptionQuad = 3,
  kOptionBool = 4,        // logical scalar: value[0] truncated
  kOptionEmpty = 5,       // [] (readers fall back on the caller's default)
  kOptionList = 6,        // empty list
  kOptionChars0 = 7,      // string of 0 to 4 characters whose codes are value[0..]
  kOptionChars1 = 8,
  kOptionChars2 = 9,
  kOptionChars3 = 10,
  kOptionChars4 = 11,
  kOptionText = 12,       // string from `text` (empty when null)
  kOptionNull = 13,       // the null value
  kOptionEnd = 14,        // ends a table; its name is empty
};

// One option. A table is a static array ending with a record of type 14.
struct OptionDef {
  const char* name;  // compared case-sensitively
  int32_t type;      // OptionType
  int32_t hidden;    // non-zero: left out of the default structure, still settable
  union {
    double value[4];
    const char* text;  // type 12
  } fallback;
};

// Index of the first record of that name (hidden ones included), -1 when
// absent. length -1: NUL-terminated.
int FindOption(const OptionDef* table, const char* name, int length);

// Consumes the top n values and leaves one options structure. n even: the
// table's defaults (hidden options left out), then n/2 pairs. n odd: the
// deepest value ([] or a structure) is the start, then (n-1)/2 pairs. A
// pair's name is a string or a named-argument marker; the later of two values
// of one option wins.
int BuildOptionStruct(InterpContext* ctx, int n, const OptionDef* table);

// Gathers the named arguments among the top *count values whose names are
// options into an options structure, at the place of the first options
// argument. position >= 0 names that argument; -1 takes the trailing named
// arguments, -2 also a structure just below them, -3 also an empty matrix
// there, -4 first looks for a structure of options anywhere. With `optional`
// nothing is added when there is nothing to gather. *count follows the
// number of arguments.
int CollectOptionArgs(InterpContext* ctx, int* count, int position, bool optional,
                      const OptionDef* table);

// True for a structure (not an array of them) with at least one field, every
// field an option of the table.
bool IsOptionStructure(InterpContext* ctx, int depth, const OptionDef* table);

// Pushes the option's value from the structure at `index` (unless that is []
// or the field is []), else the table's default. 39 for a name that is not an
// option, 12 for a record of type 14 or above.
int PushOptionValue(InterpContext* ctx, int index, const char* name, const OptionDef* table);
// Pops the top value as a real scalar: [] gives `fallback`; 21 for more than
// one element.
int PopRealScalarOrDefault(InterpContext* ctx, double fallback, double* value);
// The option as a real scalar: an empty value takes the table's default for
// types 0 and 4, the caller's for the others.
int GetRealOption(InterpContext* ctx, int index, const char* name, const OptionDef* table,
                  double fallback, double* value);
// As GetRealOption; true when the number is not 0 (a NaN is false).
int GetBoolOption(InterpContext* ctx, int index, const char* name, const OptionDef* table,
                  uint8_t fallback, uint8_t* value);

}  // namespace oxe
