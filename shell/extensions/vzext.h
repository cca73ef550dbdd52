/* The interface between the runtime and its extension libraries.

   An extension is a shared object in the folder "VZRuntimeExt" beside the
   runtime's executable; an application names it with an `extension`
   statement, and the runtime loads every file of the folder whose name is
   that name, optionally followed by '.' and more (vzdemo.so, vzdemo.v2.so).

   Protocol 2 (the simple one): export
     int  InstallFn(ExtensionApi *api, ExtensionFunctionInfo **entries);
     void ShutdownFn(ExtensionApi *api);                  (optional)
   InstallFn hands over an array of entries and answers their number. Each
   function receives a fresh ExtensionApi per call, reads its arguments and
   pushes its results through the callbacks, and answers 1 (done), 0
   (failed: the status is in api->error) or 2 (read one line of input and
   call me again with the line as an extra last argument).

   Protocol 1 (the engine's own): export
     int  GetOXEExtensionsVersion(void);                  (answers 60000)
     void InstallOXEExtensions(void *ctx, int code, ExtFunctionRecord **table);
     void ShutdownOXEExtensions(void *ctx);               (optional)
   The table ends with a record whose name is empty; its functions are
   called as builtins (ctx, nargin, nargout, selector) and work on the
   value stack through the EngineApi at the head of the context.

   Everything here is plain C with natural 64-bit layouts. */
#ifndef VIZIMATH_VZEXT_H
#define VIZIMATH_VZEXT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VZEXT_API_VERSION 62
#define VZEXT_PROTOCOL1_VERSION 60000

/* ---- Protocol 1 ------------------------------------------------------- */

/* The interpreter context: opaque, but it begins with the EngineApi. */
typedef struct VzInterp VzInterp;

typedef int (*ExtRecordFn)(VzInterp *ctx, int nargin, int nargout, intptr_t selector);

/* Counts: 0..63 exact limits, 64 ('@') any number. The class word is 0 for a
   plain function, n > 0 for a method of the library's class n, -n for its
   constructor (-127..127). */
typedef struct ExtFunctionRecord {
  ExtRecordFn function;
  intptr_t selector;
  int32_t classWord;
  char name[32];
  uint8_t minInputs;
  uint8_t maxInputs;
  uint8_t minOutputs;
  uint8_t maxOutputs;
} ExtFunctionRecord;

/* The engine API: 129 slots, each called with the context first. Slot 75 is
   reserved. A value's depth counts from the top of the value stack (0). */
enum {
  VZ_API_GetEngineVersion = 0, VZ_API_LookupFunction, VZ_API_CallFunctionArg,
  VZ_API_FindExtensionRecord, VZ_API_GetExtensionRecordByIndex, VZ_API_CallExtensionFunction,
  VZ_API_CallFunctionByName, VZ_API_PrepareEvalText, VZ_API_IsSafeCode, VZ_API_AbortCall,
  VZ_API_ClearErrorLocation, VZ_API_ExecuteBytecode, VZ_API_RaiseErrorById, VZ_API_IsInFunction,
  VZ_API_PollUserBreak, VZ_API_GetStackMark, VZ_API_UnwindFrames, VZ_API_GetExecPosition,
  VZ_API_SetExecPosition, VZ_API_FindIdentifier, VZ_API_InternIdentifier,
  VZ_API_GetIdentifierText, VZ_API_CheckArgSignature, VZ_API_PushRealScalar, VZ_API_PushInf,
  VZ_API_PushNaN, VZ_API_PushLogicalScalar, VZ_API_PushComplexScalar, VZ_API_PushEmptyMatrix,
  VZ_API_PushVoid, VZ_API_PushNamedArgMarker, VZ_API_PushResumeMarker, VZ_API_GetResumeMarker,
  VZ_API_PushMatrix, VZ_API_PushDoubleArray, VZ_API_PushSingleArray, VZ_API_PushIntegerArray,
  VZ_API_PushCharArray, VZ_API_PushString, VZ_API_PushLogicalArray, VZ_API_PopRealMatrix,
  VZ_API_PopRealScalar, VZ_API_PopComplexScalar, VZ_API_GetIntScalarArg, VZ_API_PopIntScalar,
  VZ_API_PopBool, VZ_API_PopCondition, VZ_API_GetRealMatrixArg, VZ_API_GetRealScalarArg,
  VZ_API_GetBoolArg, VZ_API_GetArraySize, VZ_API_GetDoubleArrayArg, VZ_API_GetSingleArrayArg,
  VZ_API_GetIntegerArrayArg, VZ_API_ConvertArgsToCommonType, VZ_API_GetElementwiseArgs,
  VZ_API_DropImaginaryPart, VZ_API_MakeTopComplex, VZ_API_IsString, VZ_API_IsLogical,
  VZ_API_IsNull, VZ_API_ConvertArgToFloat, VZ_API_ConvertArgToInteger,
  VZ_API_ConvertArgToLogical, VZ_API_PushByteString, VZ_API_PushWideString,
  VZ_API_ReserveByteStringBuffer, VZ_API_CommitByteStringBuffer,
  VZ_API_ReserveWideStringBuffer, VZ_API_CommitWideStringBuffer, VZ_API_ReserveUtf8Buffer,
  VZ_API_CommitUtf8Buffer, VZ_API_PushUtf8String, VZ_API_PopByteString,
  VZ_API_GetByteStringArg, VZ_API_Reserved75, VZ_API_GetByteStringInPlace,
  VZ_API_ConvertArgToByteString, VZ_API_GetScratchSpace, VZ_API_GetFreeDataSpace,
  VZ_API_DeleteValues, VZ_API_RollValues, VZ_API_ReverseValues, VZ_API_DuplicateValues,
  VZ_API_TransposeTop, VZ_API_MakeList, VZ_API_PushNull, VZ_API_PushEmptyList,
  VZ_API_PushEmptyStruct, VZ_API_GetListArg, VZ_API_PushCellArray, VZ_API_ReshapeTop,
  VZ_API_SetListDims, VZ_API_ListToStructArray, VZ_API_IsListOrCell, VZ_API_IsStruct,
  VZ_API_IsObject, VZ_API_GetCellShapeArg, VZ_API_PushListElement, VZ_API_PushStructField,
  VZ_API_ExpandList, VZ_API_GetStructFieldId, VZ_API_HasNamedArgs, VZ_API_FindNamedArg,
  VZ_API_GetNamedRealScalar, VZ_API_GetNamedIntScalar, VZ_API_GetValueCopySize,
  VZ_API_CopyValueOut, VZ_API_PushValueCopy, VZ_API_BuildOptionStruct,
  VZ_API_CollectOptionArgs, VZ_API_PushOptionValue, VZ_API_PopRealScalarOrDefault,
  VZ_API_GetRealOption, VZ_API_GetBoolOption, VZ_API_WriteToFd, VZ_API_WriteNumberToFd,
  VZ_API_WriteNewlineToFd, VZ_API_SetFdBuffering, VZ_API_IoControlFd, VZ_API_ReadFromFd,
  VZ_API_AllocateFds, VZ_API_PushObject, VZ_API_GetObjectArg, VZ_API_CallHookByKey,
  VZ_API_GetExtensionStorage, VZ_API_GetDeferredCallPoster, VZ_API_GetDeferredCallSize,
  VZ_API_PackDeferredCall,
  VZ_API_SLOT_COUNT
};

typedef struct EngineApi {
  void (*slot[VZ_API_SLOT_COUNT])(void);
} EngineApi;

/* The signatures of the slots the examples use; the others follow the
   engine's declarations of the same names. */
typedef int (*VzGetRealScalarArgFn)(VzInterp *ctx, int depth, double *x);
typedef int (*VzPushRealScalarFn)(VzInterp *ctx, double x);
typedef void (*VzDeleteValuesFn)(VzInterp *ctx, int keep, int count);

#define VZ_ENGINE_API(ctx) ((const EngineApi *)(const void *)(ctx))
#define VZ_SLOT(ctx, type, number) ((type)VZ_ENGINE_API(ctx)->slot[number])

/* ---- Protocol 2 ------------------------------------------------------- */

typedef struct ExtensionApi ExtensionApi;

typedef int (*ExtensionFunction)(ExtensionApi *api, int nargin, int nargout);

/* A name starting with '<' is a method of the library's class (the '<' is
   not part of the name). Names are NUL-terminated within their 32 bytes. */
typedef struct ExtensionFunctionInfo {
  char name[32];
  ExtensionFunction function;
  int32_t minInputs;
  int32_t maxInputs;
  int32_t minOutputs;
  int32_t maxOutputs;
} ExtensionFunctionInfo;

/* Deprecated: the former names of the two types above, kept so that an
   extension written against them still compiles. The layout is the same. */
typedef ExtensionFunction DllFunction;
typedef ExtensionFunctionInfo DllFunctionInfo;

/* kind: 0 other, 1 numeric, character or logical array, 2 list,
   3 structure, 4 structure array. */
typedef struct ExtValueRef {
  int32_t kind;
  const void *header;
  const void *data;
} ExtValueRef;

/* Array kinds of ExtGetArrayArg / ExtPushArray / ExtGetRefArray. */
enum {
  VZ_KIND_SIGNED = 0, VZ_KIND_UNSIGNED = 1, VZ_KIND_REAL = 2, VZ_KIND_COMPLEX = 3,
  VZ_KIND_CHAR = 4, VZ_KIND_LOGICAL = 5, VZ_KIND_NULL = 6
};

/* Callbacks answer 1 for success and 0 for failure (the status in
   api->error), unless said otherwise. Arguments are numbered 1..nargin. */
struct ExtensionApi {
  int32_t version;  /* 62 */
  int32_t version2; /* 62 */
  int (*ExtGetRealMatrix)(ExtensionApi *, int k, int *rows, int *columns, double **re, double **im);
  int (*ExtGetString)(ExtensionApi *, int k, char **text, int *length);
  int (*ExtPushRealMatrix)(ExtensionApi *, int rows, int columns, double **re, double **im);
  int (*ExtReserveString)(ExtensionApi *, int length, char **buffer);
  int (*ExtCommitString)(ExtensionApi *);
  void *(*ExtAllocScratch)(ExtensionApi *, int bytes);
  int (*ExtPrintLine)(ExtensionApi *, const char *text); /* 0 when written */
  int (*ExtGetArrayArg)(ExtensionApi *, int k, int *ndims, int32_t *dims, int *elementSize, int *kind,
                        void **data);
  int (*ExtPushArray)(ExtensionApi *, int ndims, int32_t *dims, int elementSize, int kind, void **data);
  int (*ExtGetValueRef)(ExtensionApi *, int k, ExtValueRef *ref);
  int (*ExtGetRefArray)(ExtensionApi *, const ExtValueRef *ref, int *ndims, int32_t *dims, int *elementSize,
                        int *kind, void **data);
  int (*ExtGetRefCount)(ExtensionApi *, const ExtValueRef *ref, int *count);
  int (*ExtGetRefElement)(ExtensionApi *, const ExtValueRef *ref, int index, ExtValueRef *element);
  int (*ExtGetRefFieldName)(ExtensionApi *, const ExtValueRef *ref, int index, char name[32]);
  int (*ExtGetRefField)(ExtensionApi *, const ExtValueRef *ref, const char *name, ExtValueRef *field);
  int (*ExtGetRefArrayField)(ExtensionApi *, const ExtValueRef *ref, int index, const char *name,
                             ExtValueRef *field);
  int (*ExtPushNull)(ExtensionApi *);
  int (*ExtPushEmptyList)(ExtensionApi *);
  int (*ExtAppendToList)(ExtensionApi *);
  int (*ExtPushEmptyStruct)(ExtensionApi *);
  int (*ExtAppendField)(ExtensionApi *, const char *name);
  int (*ExtMakeStructArray)(ExtensionApi *, int ndims, const int32_t *dims);
  int (*ExtWriteText)(ExtensionApi *, int fd, const char *text, int length, int lineMode);
  int (*ExtRaiseError)(ExtensionApi *, const char *identifier, const char *message);
  int (*ExtGetScalar)(ExtensionApi *, int k, double *re, double *im);
  int (*ExtPushObject)(ExtensionApi *, int bytes, void **data);
  int (*ExtGetObject)(ExtensionApi *, int k, int *bytes, void **data);
  int (*ExtApplyOptionArgs)(ExtensionApi *, int n);
  int (*ExtPushScalar)(ExtensionApi *, double re, double im);
  int (*ExtPushLogical)(ExtensionApi *, int value);
  int (*ExtCheckBreak)(ExtensionApi *);
  int (*ExtGetDeferredCallSize)(ExtensionApi *, int k, int n, int *bytes);
  int (*ExtPackDeferredCall)(ExtensionApi *, int k, int n, void *buffer);
  int (*ExtReverseResults)(ExtensionApi *);
  void *context;     /* the interpreter context */
  int32_t nargin;
  int32_t nargout;   /* may be negative: one result, or none */
  int32_t pushed;    /* results pushed so far */
  int32_t error;     /* status of the last failing callback */
  int32_t stringLength; /* bytes of the open string buffer, -1 none */
  char *scratchBase;
  int32_t scratchSize;
};

#ifdef __cplusplus
}
#endif

#endif
