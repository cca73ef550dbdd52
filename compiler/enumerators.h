// Read-only walks over the vocabulary of the language: the reserved
// keywords, every callable function name with the library it belongs to,
// and the operators with their function names and precedence. Name
// completion, which, iskeyword and info use them.
#pragma once

namespace oxe {

struct InterpContext;

// The keyword after `previous` in the reserved-word list ("break" for null),
// or null after the last one. `previous` must be an entry this function
// returned: it is recognised by its address, not its text, so that feeding
// back an equal text from elsewhere ends the walk.
const char* GetKeyword(const char* previous);
// Whether `text` (length bytes) is a reserved word, compared exactly.
bool IsKeyword(const char* text, int length);

// The n-th callable name (from 0): the core builtins in table order, then
// the records of the registered tables whose names begin with a letter or
// '_'. *library receives the library the name belongs to ("OXE" for the
// core builtins and for records before their table's first group marker)
// and *safe whether that group is a safe ("!") one (the core builtins are).
// Null past the last name. Both out pointers may be null. A core builtin's
// name fills at most kBuiltinNameBytes and lacks its NUL when it fills them.
const char* NextFunctionName(InterpContext* ctx, int n, const char** library, bool* safe);

// Operator categories reported by NextOperator.
enum OperatorCategory : int { kCategoryPrefix = 1, kCategoryInfix = 2, kCategoryPostfix = 3,
                              kCategorySpecial = 4 };

// The symbol of operator row n (from 0), or null past the last row, with its
// function name (null for "?", "||" and "&&"), category and precedence.
// Every out pointer may be null.
const char* NextOperator(InterpContext* ctx, int n, const char** functionName, int* category,
                         int* precedence);

}  // namespace oxe
