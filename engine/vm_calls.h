// What the virtual machine calls in other parts of the system, reached
// through two tables of function pointers so that the loop can be built and
// tested before those parts are: the core builtin families, which the
// builtin opcodes call with their selectors and counts, and the engine
// operations that live in their own parts (indexing, references, calls by
// name, class dispatch, extension calls, tasks).
//
// The tables start filled, in vm_calls.cpp, with what is built; tests put
// stand-ins in and take them out again. An entry left empty makes its
// instruction fail with 1000 "Not supported".
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

using Builtin0 = int (*)(InterpContext* ctx);
using Builtin1 = int (*)(InterpContext* ctx, int a);
using Builtin2 = int (*)(InterpContext* ctx, int a, int b);
using Builtin3 = int (*)(InterpContext* ctx, int a, int b, int c);
using Builtin4 = int (*)(InterpContext* ctx, int a, int b, int c, int d);
// Families told apart by a selector letter, with or without a count.
using BuiltinSel = int (*)(InterpContext* ctx, char selector);
using BuiltinSel1 = int (*)(InterpContext* ctx, char selector, int a);
using RangeLiteralFn = int (*)(InterpContext* ctx, double start, double end, double step,
                               int single);

// The builtin families, named as their functions are. The comments give the
// arguments after the context and the opcodes that call each: n is the
// instruction's input count, m its output count, key the library key of the
// current frame; a quoted letter is passed as its character code.
struct CoreBuiltinFunctions {
  // Constants and constructors.
  BuiltinSel1 Inf;                 // (sel, n): 'i' 6, 'n' 7, 'm' 8, 'M' 9, 'f' 10
  Builtin1 eps;                    // (n): 11
  BuiltinSel1 true_;               // (sel, n): 't' 13, 'f' 14
  Builtin3 PushIntegerLiteral;     // (size, unsigned, value): 21-26, 29, 30
  RangeLiteralFn PushRangeLiteral; // 33
  Builtin2 horzcat;                // (count, direction): 2 horzcat 67, 1 vertcat 68, -1 cat 69
  Builtin0 structmerge;            // 70
  Builtin1 AssembleMatrixLiteral;  // (count): 71
  Builtin1 JoinListWithValues;     // (n): 73
  Builtin1 join;                   // (n): 74
  BuiltinSel1 zeros;               // (sel, n): 'c' 75, 'z' 84, 'o' 85, 'e' 86, 'r' 87, 'n' 88
  Builtin1 randi;                  // (n): 89
  Builtin0 magic;                  // 90
  Builtin1 colon;                  // (n): 91
  Builtin1 sub2ind;                // (n): 92
  Builtin1 ind2sub;                // (m): 93
  // Sizes and shapes.
  Builtin0 ndims;                  // 76
  Builtin2 size;                   // (n, m): 77
  Builtin1 length;                 // (0 length 78, 1 numel 79)
  Builtin1 reshape;                // (n) reshape 80; (-1) squeeze 81
  Builtin1 permute;                // (0 permute 82, 1 ipermute 83)
  Builtin2 deal;                   // (n, m): 124
  // Reductions, grids, products.
  BuiltinSel1 sum;                 // (sel, n): 's' 189, 'p' 190, 'm' 191, 'd' 192, 'v' 193,
                                   //   't' 194, 'M' 195, 'e' 196, 'k' 197
  Builtin1 cov;                    // (n): 198
  Builtin2 cumsum;                 // (0 cumsum 199, 1 cumprod 200; n)
  Builtin1 diag;                   // (n): 201
  BuiltinSel1 tril;                // ('l' 202, 'u' 203; n)
  Builtin1 repmat;                 // (n): 204
  Builtin3 ndgrid;                 // (n, m, 0 ndgrid 205 / 1 meshgrid 206)
  Builtin2 linspace;               // (n, 0 linspace 207 / 1 logspace 208)
  Builtin0 trace;                  // 209
  Builtin1 diff;                   // (n): 210
  Builtin0 kron;                   // 211
  Builtin3 min;                    // (0 min 284, 1 max 285; n, m)
  Builtin1 cross;                  // (n): 286
  Builtin1 dot;                    // (n): 287
  Builtin2 find;                   // (n, m): 288
  Builtin0 nnz;                    // 289
  // One or two inputs taken from the stack.
  Builtin0 uplus, uminus, conj, complex, imag, abs, angle, sign;  // 126-129, 131-134
  Builtin0 ctranspose, transpose, fliplr, ismember, roundn, atan2;  // 135-137, 147, 152, 178
  Builtin0 det, mtimes, mrdivide, mldivide, addpol, mpower, inv;  // 188, 252-254, 264, 265, 268
  Builtin0 ischar, double_, single, isnumeric, isfloat, isinteger;  // 212, 215, 216, 225-227
  Builtin0 isscalar, swapbytes, strfind, strrep, isempty, islogical;  // 228, 233, 244, 246, 290, 291
  Builtin0 list2num, replist, struct2cell, isstruct, isfield;  // 299, 302, 305, 307, 308
  Builtin0 getfield, setfield, rmfield, fieldnames, fun2str, isfun;  // 309-312, 328, 329
  // Families with a selector or a count.
  Builtin1 flipud;                 // (1 flipud 138, 0 flipdim 139)
  Builtin1 rot90;                  // (n): 140
  Builtin2 sort;                   // (n, m): 141
  Builtin1 unique, union_, intersect, setdiff, setxor;  // (m): 142-146
  BuiltinSel fix;                  // (sel): 't' 148, 'f' 149, 'c' 150, 'r' 151
  BuiltinSel exp;                  // (sel): 'e' 153, 'E' 154, 'l' 155, '1' 156, 'L' 157,
                                   //   '2' 158, 's' 186
  BuiltinSel reallog;              // ('l' 159, 's' 187)
  BuiltinSel1 sin;                 // (sel, reciprocal): 160-165, 172-177, 185
  BuiltinSel1 sinh;                // (sel, reciprocal): 166-171, 179-184
  BuiltinSel plus;                 // (sel): '+' 250, '-' 251, '*' 255, '/' 256, '\\' 257,
                                   //   '%' 258, 'o' 259, '^' 266, 'r' 267
  Builtin1 conv, conv2;            // (n): 260, 261
  Builtin1 deconv;                 // (m): 262
  Builtin2 filter;                 // (n, m): 263
  Builtin1 setstr;                 // (1) setstr 213; (n) char 214
  Builtin1 cast;                   // (0 cast 234, 1 typecast 235)
  BuiltinSel isvector;             // (sel): 'v' 229, 'c' 230, 'r' 231, 'm' 232
  BuiltinSel isletter;             // (sel): 'l' 236, 'd' 238, 's' 239
  BuiltinSel upper;                // (sel): 'u' 240, 'l' 241
  Builtin2 strcmp;                 // (0 strcmp 242, 1 strcmpi 243; n)
  Builtin1 strmatch;               // (n): 245
  Builtin1 deblank;                // (0 deblank 247, 1 strtrim 248)
  Builtin2 strtok;                 // (n, m): 249
  BuiltinSel eq;                   // (sel): '=' 269, '~' 270, '<' 274, '>' 275, 'L' 276, 'G' 277
  Builtin1 same;                   // (0 same 271, 1 unsame 272)
  Builtin1 isequal;                // (n): 273
  BuiltinSel and_;                 // (sel): '&' 278, '|' 279, '^' 280
  Builtin1 not_;                   // (1 not 281, 0 logical 292)
  Builtin2 any;                    // (0 any 282, 1 all 283; n)
  BuiltinSel isfinite;             // (sel): 'f' 293, 'i' 294, 'n' 295
  Builtin1 num2list, num2cell;     // (n): 297, 298
  Builtin1 islist;                 // (0 islist 300, 1 iscell 301)
  Builtin1 struct_, structarray;   // (n): 303, 304
  Builtin1 cell2struct;            // (n): 306
  Builtin2 orderfields;            // (n, m): 313
  // Calls that may enter new code.
  Builtin2 eval;                   // (key, m): 322
  Builtin4 feval;                  // (builtin only, key, n, m): 323, 324, 343, deferred calls
  Builtin1 str2fun;                // (key) 326; (library operand) 327
  // Text, data and I/O.
  Builtin1 disp;                   // (n): 44, and (1) for each shown element of 101
  Builtin2 rat;                    // (n, m): 45
  Builtin1 format;                 // (n): 46
  Builtin1 sprintf;                // (n): 47
  Builtin2 fprintf;                // (n, m): 48
  Builtin1 sscanf;                 // (m): 49
  Builtin2 fscanf;                 // (n, m): 50
  Builtin2 fgetl;                  // (n, 1 fgetl 51 / 0 fgets 52)
  Builtin3 fread;                  // (0 fread 53 / 1 sread 54; n, m)
  BuiltinSel1 fwrite;              // ('f' 55, 's' 56, 'b' 57; n)
  Builtin0 fclose;                 // 58
  Builtin2 redirect;               // (n, m): 59
  Builtin0 fflush;                 // 60
  Builtin2 fseek;                  // (n, m) fseek 61; (1, 0) frewind 62
  Builtin0 ftell;                  // 63
  Builtin0 feof;                   // 64
  Builtin1 clc;                    // (n): 65
  Builtin1 variables;              // (15): 125
  Builtin3 DisplayNamedResult;     // (variable, 0, 1): 100, 101, 102
};

// Engine operations built in their own parts.
struct VmServiceFunctions {
  // Indexed reading and assignment, references.
  int (*ReadField)(InterpContext* ctx, int field, int classKey);                   // 106
  int (*ReadDynamicField)(InterpContext* ctx, int classKey);                       // 107
  int (*ReadIndexed)(InterpContext* ctx, int n, int mask, bool callable, int key,
                     int nargout); // 108
  int (*StepIntoElement)(InterpContext* ctx, bool fieldMode, int n, int mask,
                         int field);  // 109, 110
  int (*StepIntoDynamicField)(InterpContext* ctx, int n, int mask);                // 111
  int (*PushIndexEnd)(InterpContext* ctx, bool end, int depth, int k, int n);      // 112, 113
  int (*PushMatrixRowCol)(InterpContext* ctx, bool column, int depth, int n);      // 114, 115
  int (*PushReference)(InterpContext* ctx, int variable, bool create);             // 116, 117
  int (*ResolveReference)(InterpContext* ctx);                                     // 118
  int (*ReadIndexedThroughReference)(InterpContext* ctx, int n, int mask, int nargout,
                                     int key);  // 119
  int (*StoreThroughReference)(InterpContext* ctx);                                // 120
  int (*IndexedAssignThroughReference)(InterpContext* ctx, int n, int mask);       // 121
  int (*subsref)(InterpContext* ctx);                                              // 97
  int (*subsasgn)(InterpContext* ctx);                                             // 99
  // Calls.
  int (*CallFunctionByName)(InterpContext* ctx, const char* name, int library, int nargin,
                            int nargout, bool userFunctionsOnly, bool builtinsOnly,
                            bool saveSegment);  // 341
  // The call-by-name instruction: the name by its identifier.
  int (*CallFunctionById)(InterpContext* ctx, int nameId, int library, int nargin, int nargout);
  int (*PushFunctionArgCount)(InterpContext* ctx, int library, int which);         // 122, 123
  // The function value below count - 1 arguments called with them.
  int (*CallFunctionValue)(InterpContext* ctx, bool builtinsOnly, int library, int count,
                           int nargout, bool saveSegment);
  // An extension instruction (opcode 342 and 357 + g) with its counts; the
  // position after the instruction is stored before it is called.
  int (*CallExtensionInstruction)(InterpContext* ctx, int opcode, int nargin, int nargout);
  // Class-method dispatch after instruction `instruction` failed with
  // `status`: answers the status that stands (0 when handled); sets *reload
  // when the execution position changed and the loop must read it again.
  int (*DispatchToClassMethod)(InterpContext* ctx, const int16_t* instruction, int status,
                               bool* reload);
  // Builtins of the engine and the code manager.
  int (*class_)(InterpContext* ctx, int n);                                        // 314
  int (*isobject)(InterpContext* ctx);                                             // 315
  int (*isa)(InterpContext* ctx);                                                  // 316
  int (*methods)(InterpContext* ctx, int m);                                       // 317
  int (*superclasses)(InterpContext* ctx);                                         // 318
  int (*inferiorto)(InterpContext* ctx, int n);                                    // 319
  int (*superiorto)(InterpContext* ctx, int n);                                    // 320
  int (*isnull)(InterpContext* ctx);                                               // 321
  int (*exist)(InterpContext* ctx, int library, int n);                            // 296
  int (*inline_)(InterpContext* ctx, int library, int n);                          // 325
  int (*ErrorBuiltin)(InterpContext* ctx, int nargin, bool isWarning);             // 346, 347, 355
  int (*rethrow)(InterpContext* ctx, int nargin);                                  // 348
  // Cooperative tasks (task 0 the main program, -1 the scheduler's choice).
  void* (*SwitchTask)(InterpContext* ctx, int task);
  void (*EndTask)(InterpContext* ctx, int task);
  // Adds `seconds` to the running task's slice and total time; true when
  // its slice is over.
  bool (*ChargeTaskTime)(InterpContext* ctx, double seconds);
  // Descriptor control requests (code 5 flushes).
  int (*IoControlFd)(InterpContext* ctx, int fd, int code, int value, int* result,
                     uint8_t* flag);
  // Code compiled into the program: positions of segment kind 5 are byte
  // offsets from its first word.
  const int16_t* staticCode;
  int staticCodeWords;
};

// The two tables: code addresses only, shared by every context of the
// process; nothing in them refers into a memory block.
extern CoreBuiltinFunctions coreBuiltinTable;
extern VmServiceFunctions vmServiceTable;

inline CoreBuiltinFunctions& CoreBuiltins() { return coreBuiltinTable; }
inline VmServiceFunctions& VmServices() { return vmServiceTable; }

}  // namespace oxe
