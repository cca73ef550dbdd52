// Engine operations that live in other parts of the system, reached through
// one table of function pointers so that the loop can be built and tested
// without them: indexing and references, calls by name and of function
// values, class dispatch, extension calls, tasks, the literals and displays
// whose values other parts build, and the compiler's work the engine asks
// for on its cold paths. The builtin opcodes have their own table
// (builtin_table.h).
//
// The library floor fills the table; tests put stand-ins in and take them
// out again. An entry left empty makes its instruction fail with 1000 "Not
// supported".
#pragma once

#include <cstdint>

namespace oxe {

struct InterpContext;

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
  // Calls.
  int (*CallFunctionByName)(InterpContext* ctx, const char* name, int library, int nargin,
                            int nargout, bool userFunctionsOnly, bool builtinsOnly,
                            bool saveSegment);  // 341
  // The call-by-name instruction: the name by its identifier.
  int (*CallFunctionById)(InterpContext* ctx, int nameId, int library, int nargin, int nargout);
  // The function value below count - 1 arguments called with them.
  int (*CallFunctionValue)(InterpContext* ctx, bool builtinsOnly, int library, int count,
                           int nargout, bool saveSegment);
  // The function given by a builtin's argument called on the top nargin
  // values (engine API slot 2).
  int (*CallFunctionArg)(InterpContext* ctx, int argIndex, int nargin, int nargout,
                         bool resumeBuiltin);
  // An extension instruction (opcode 342 and 357 + g) with its counts; the
  // position after the instruction is stored before it is called.
  int (*CallExtensionInstruction)(InterpContext* ctx, int opcode, int nargin, int nargout);
  // Class-method dispatch after instruction `instruction` failed with
  // `status`: answers the status that stands (0 when handled); sets *reload
  // when the execution position changed and the loop must read it again.
  int (*DispatchToClassMethod)(InterpContext* ctx, const int16_t* instruction, int status,
                               bool* reload);
  // Errors and warnings raised by their instructions and by assert.
  int (*ErrorBuiltin)(InterpContext* ctx, int nargin, bool isWarning);             // 346, 347, 355
  int (*rethrow)(InterpContext* ctx, int nargin);                                  // 348
  // lasterr (349, selector 'l'), lasterror (350, 'L') and 351 ('M').
  int (*LastError)(InterpContext* ctx, int nargout, char selector);
  // Literals whose values the constructors build: an integer scalar of
  // `size` bytes from one operand word (21-26, 29, 30), and a range (33).
  int (*PushIntegerLiteral)(InterpContext* ctx, int size, int isUnsigned, int value);
  int (*PushRangeLiteral)(InterpContext* ctx, double start, double end, double step, int single);
  // The display of a named result (100-102).
  int (*DisplayNamedResult)(InterpContext* ctx, int variable, bool showObjects, bool pop);
  // The top n values formatted as sprintf does, the deepest being the
  // format, and turned into bytes (*bytes valid until the next push): the
  // message of error and warning.
  int (*FormatPrintf)(InterpContext* ctx, int n, bool convertNewlines, uint8_t** bytes,
                      int* length);
  // The display of the top value on fd (an object whose class has no disp
  // method is shown as a structure would be).
  int (*DisplayValue)(InterpContext* ctx, int fd, bool pop);
  // The compiler's services: the arity of a function by name and eval text
  // for the host (engine API slots 1 and 7), dropping a function's compiled
  // code (clear -f), and a function's source text for the lines the
  // debugger shows.
  int (*LookupFunction)(InterpContext* ctx, const char* name, const char* className, int library,
                        bool searchUsed, int* nin, int* nout, uint8_t* varargin,
                        uint8_t* namedargin, uint8_t* varargout);
  int (*PrepareEvalText)(InterpContext* ctx, const char* text, int length, int* resultCount);
  void (*DeleteFunctionCode)(InterpContext* ctx, int index);
  int (*GetFunctionSourceText)(InterpContext* ctx, int index, char* buffer, int bufferSize,
                               int* length, int* firstLine);
  // Cooperative tasks (task 0 the main program, -1 the scheduler's choice).
  void* (*SwitchTask)(InterpContext* ctx, int task);
  void (*EndTask)(InterpContext* ctx, int task);
  // Adds `seconds` to the running task's slice and total time; true when
  // its slice is over.
  bool (*ChargeTaskTime)(InterpContext* ctx, double seconds);
  // Code compiled into the program: positions of segment kind 5 are byte
  // offsets from its first word.
  const int16_t* staticCode;
  int staticCodeWords;
};

// The table: code addresses only, shared by every context of the process;
// nothing in it refers into a memory block. Empty until the library floor
// fills it (InstallBuiltinLibrary).
extern VmServiceFunctions vmServiceTable;

inline VmServiceFunctions& VmServices() { return vmServiceTable; }

}  // namespace oxe
