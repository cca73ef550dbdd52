#include "engine/api.h"

#include "engine/arguments/args.h"
#include "engine/context.h"
#include "engine/arguments/conversions.h"
#include "engine/tasks/deferred_calls.h"
#include "engine/errors/errors.h"
#include "engine/extensions/extensions.h"
#include "engine/frames/frames.h"
#include "engine/code/identifiers.h"
#include "engine/values/lists.h"
#include "engine/options/options.h"
#include "engine/values/transpose.h"
#include "engine/values/push.h"
#include "engine/code/safe_code.h"
#include "engine/values/stack_ops.h"
#include "engine/status.h"
#include "engine/values/text_args.h"
#include "engine/tasks/user_break.h"
#include "engine/images/value_image.h"
#include "engine/vm/vm.h"
#include "engine/descriptors/fd.h"
#include "engine/vm/vm_calls.h"

namespace oxe {
namespace {

// Stand-ins for slots whose operations are not part of this build. Calling a
// slot through another signature is how the table has always been used by
// extension modules: the stand-ins read no argument but the first.
int AnswerNotSupported(InterpContext*) { return kNotSupported; }
// The result is pointer-wide so that one function can serve slots read as a pointer, a truth value
// or a count: the caller sees null, false or 0. A status code returned from such a slot would be
// taken for a pointer or for true.
intptr_t AnswerNothing(InterpContext*) { return 0; }

// Erases a function's type so that pointers of different signatures fit in one table. F is deduced
// from each argument, so the compiler checks no binding against the signature its callers use:
// changing the parameters of a bound function still compiles here. Callers have to convert the
// pointer back to the right type before the call.
template <typename F>
ApiFn Slot(F* function) {
  // A null pointer stays null through the cast, which is what lets ServiceSlot pass on an empty
  // service entry and its callers test for it.
  return reinterpret_cast<ApiFn>(function);
}

// One fixed pairing of a table slot with its implementation. If two bindings named the same slot,
// the later one in the array would win, since installing writes them in order.
struct Binding {
  // Used directly as an index into the context's table with no range check, so it must lie in 0 to
  // kApiSlotCount - 1.
  int slot;
  ApiFn function;
};

// The wired slots. Later subsystems add theirs here.
const Binding kBuiltSlots[] = {
    {kApiGetEngineVersion, Slot(&GetEngineVersion)},
    {kApiClearErrorLocation, Slot(&ClearErrorLocation)},
    {kApiRaiseErrorById, Slot(&RaiseErrorById)},
    {kApiFindIdentifier, Slot(&FindIdentifier)},
    {kApiInternIdentifier, Slot(&InternIdentifier)},
    {kApiGetIdentifierText, Slot(&GetIdentifierText)},
    {kApiWriteToFd, Slot(&WriteToFd)},
    {kApiWriteNumberToFd, Slot(&WriteNumberToFd)},
    {kApiWriteNewlineToFd, Slot(&WriteNewlineToFd)},
    {kApiSetFdBuffering, Slot(&SetFdBuffering)},
    {kApiIoControlFd, Slot(&IoControlFd)},
    {kApiReadFromFd, Slot(&ReadFromFd)},
    {kApiAllocateFds, Slot(&AllocateFds)},
    {kApiFindExtensionRecord, Slot(&FindExtensionRecord)},
    {kApiGetExtensionRecordByIndex, Slot(&GetExtensionRecordByIndex)},
    {kApiCallExtensionFunction, Slot(&CallExtensionFunction)},
    {kApiCallHookByKey, Slot(&CallHookByKey)},
    {kApiGetExtensionStorage, Slot(&GetExtensionStorage)},
    {kApiPollUserBreak, Slot(&PollUserBreak)},
    {kApiPushRealScalar, Slot(&PushRealScalar)},
    {kApiPushInf, Slot(&PushInf)},
    {kApiPushNaN, Slot(&PushNaN)},
    {kApiPushLogicalScalar, Slot(&PushLogicalScalar)},
    {kApiPushComplexScalar, Slot(&PushComplexScalar)},
    {kApiPushEmptyMatrix, Slot(&PushEmptyMatrix)},
    {kApiPushVoid, Slot(&PushVoid)},
    {kApiPushNamedArgMarker, Slot(&PushNamedArgMarker)},
    {kApiPushResumeMarker, Slot(&PushResumeMarker)},
    {kApiGetResumeMarker, Slot(&GetResumeMarker)},
    {kApiPushMatrix, Slot(&PushMatrix)},
    {kApiPushDoubleArray, Slot(&PushDoubleArray)},
    {kApiPushSingleArray, Slot(&PushSingleArray)},
    {kApiPushIntegerArray, Slot(&PushIntegerArray)},
    {kApiPushCharArray, Slot(&PushCharArray)},
    {kApiPushString, Slot(&PushString)},
    {kApiPushLogicalArray, Slot(&PushLogicalArray)},
    {kApiPopRealMatrix, Slot(&PopRealMatrix)},
    {kApiPopRealScalar, Slot(&PopRealScalar)},
    {kApiPopComplexScalar, Slot(&PopComplexScalar)},
    {kApiGetIntScalarArg, Slot(&GetIntScalarArg)},
    {kApiPopIntScalar, Slot(&PopIntScalar)},
    {kApiPopBool, Slot(&PopBool)},
    {kApiPopCondition, Slot(&PopCondition)},
    {kApiGetRealMatrixArg, Slot(&GetRealMatrixArg)},
    {kApiGetRealScalarArg, Slot(&GetRealScalarArg)},
    {kApiGetBoolArg, Slot(&GetBoolArg)},
    {kApiGetArraySize, Slot(&GetArraySize)},
    {kApiGetDoubleArrayArg, Slot(&GetDoubleArrayArg)},
    {kApiGetSingleArrayArg, Slot(&GetSingleArrayArg)},
    {kApiGetIntegerArrayArg, Slot(&GetIntegerArrayArg)},
    {kApiIsString, Slot(&IsString)},
    {kApiIsLogical, Slot(&IsLogical)},
    {kApiGetScratchSpace, Slot(&GetScratchSpace)},
    {kApiGetFreeDataSpace, Slot(&GetFreeDataSpace)},
    {kApiDeleteValues, Slot(&DeleteValues)},
    {kApiRollValues, Slot(&RollValues)},
    {kApiReverseValues, Slot(&ReverseValues)},
    {kApiDuplicateValues, Slot(&DuplicateValues)},
    {kApiHasNamedArgs, Slot(&HasNamedArgs)},
    {kApiFindNamedArg, Slot(&FindNamedArg)},
    {kApiGetNamedRealScalar, Slot(&GetNamedRealScalar)},
    {kApiGetNamedIntScalar, Slot(&GetNamedIntScalar)},
    {kApiGetValueCopySize, Slot(&GetValueCopySize)},
    {kApiCopyValueOut, Slot(&CopyValueOut)},
    {kApiPushValueCopy, Slot(&PushValueCopy)},
    {kApiGetDeferredCallPoster, Slot(&GetDeferredCallPoster)},
    {kApiGetDeferredCallSize, Slot(&GetDeferredCallSize)},
    {kApiPackDeferredCall, Slot(&PackDeferredCall)},
    {kApiIsNull, Slot(&IsNull)},
    {kApiTransposeTop, Slot(&TransposeTop)},
    {kApiMakeList, Slot(&MakeList)},
    {kApiPushNull, Slot(&PushNull)},
    {kApiPushEmptyList, Slot(&PushEmptyList)},
    {kApiPushEmptyStruct, Slot(&PushEmptyStruct)},
    {kApiGetListArg, Slot(&GetListArg)},
    {kApiPushCellArray, Slot(&PushCellArray)},
    {kApiReshapeTop, Slot(&ReshapeTop)},
    {kApiSetListDims, Slot(&SetListDims)},
    {kApiListToStructArray, Slot(&ListToStructArray)},
    {kApiIsListOrCell, Slot(&IsListOrCell)},
    {kApiIsStruct, Slot(&IsStruct)},
    {kApiIsObject, Slot(&IsObject)},
    {kApiGetCellShapeArg, Slot(&GetCellShapeArg)},
    {kApiPushListElement, Slot(&PushListElement)},
    {kApiPushStructField, Slot(&PushStructField)},
    {kApiExpandList, Slot(&ExpandList)},
    {kApiGetStructFieldId, Slot(&GetStructFieldId)},
    {kApiPushObject, Slot(&PushObject)},
    {kApiGetObjectArg, Slot(&GetObjectArg)},
    {kApiAbortCall, Slot(&AbortCall)},
    {kApiIsInFunction, Slot(&IsInFunction)},
    {kApiGetStackMark, Slot(&GetStackMark)},
    {kApiUnwindFrames, Slot(&UnwindFrames)},
    {kApiGetExecPosition, Slot(&GetExecPosition)},
    {kApiSetExecPosition, Slot(&SetExecPosition)},
    {kApiExecuteBytecode, Slot(&ExecuteBytecode)},
    {kApiIsSafeCode, Slot(&IsSafeCode)},
    {kApiPushByteString, Slot(&PushByteString)},
    {kApiPushWideString, Slot(&PushWideString)},
    {kApiReserveByteStringBuffer, Slot(&ReserveByteStringBuffer)},
    {kApiCommitByteStringBuffer, Slot(&CommitByteStringBuffer)},
    {kApiReserveWideStringBuffer, Slot(&ReserveWideStringBuffer)},
    {kApiCommitWideStringBuffer, Slot(&CommitWideStringBuffer)},
    {kApiReserveUtf8Buffer, Slot(&ReserveUtf8Buffer)},
    {kApiCommitUtf8Buffer, Slot(&CommitUtf8Buffer)},
    {kApiPushUtf8String, Slot(&PushUtf8String)},
    {kApiPopByteString, Slot(&PopByteString)},
    {kApiGetByteStringArg, Slot(&GetByteStringArg)},
    {kApiGetByteStringInPlace, Slot(&GetByteStringInPlace)},
    {kApiConvertArgToByteString, Slot(&ConvertArgToByteString)},
    {kApiCheckArgSignature, Slot(&CheckArgSignature)},
    {kApiConvertArgsToCommonType, Slot(&ConvertArgsToCommonType)},
    {kApiGetElementwiseArgs, Slot(&GetElementwiseArgs)},
    {kApiDropImaginaryPart, Slot(&DropImaginaryPart)},
    {kApiMakeTopComplex, Slot(&MakeTopComplex)},
    {kApiConvertArgToFloat, Slot(&ConvertArgToFloat)},
    {kApiConvertArgToInteger, Slot(&ConvertArgToInteger)},
    {kApiConvertArgToLogical, Slot(&ConvertArgToLogical)},
    {kApiBuildOptionStruct, Slot(&BuildOptionStruct)},
    {kApiCollectOptionArgs, Slot(&CollectOptionArgs)},
    {kApiPushOptionValue, Slot(&PushOptionValue)},
    {kApiPopRealScalarOrDefault, Slot(&PopRealScalarOrDefault)},
    {kApiGetRealOption, Slot(&GetRealOption)},
    {kApiGetBoolOption, Slot(&GetBoolOption)},
};

// The slots whose operations live on the compiler's floor, taken from the
// service table; null while their entry there is empty.
constexpr int kServiceSlots[] = {kApiLookupFunction, kApiCallFunctionArg,
                                 kApiCallFunctionByName, kApiPrepareEvalText};

ApiFn ServiceSlot(int slot) {
  const VmServiceFunctions& services = VmServices();
  switch (slot) {
    case kApiLookupFunction: return Slot(services.LookupFunction);
    case kApiCallFunctionArg: return Slot(services.CallFunctionArg);
    case kApiCallFunctionByName: return Slot(services.CallFunctionByName);
    case kApiPrepareEvalText: return Slot(services.PrepareEvalText);
    // IsApiSlotBuilt passes in any slot without a fixed binding, so slots that are no service must
    // come out as null here.
    default: return nullptr;
  }
}

// Slots that answer a pointer, a truth value, an identifier or a count rather
// than a status: their stand-in answers zero.
bool AnswersValue(int slot) {
  switch (slot) {
    case kApiFindExtensionRecord:
    case kApiGetExtensionRecordByIndex:
    case kApiIsInFunction:
    case kApiFindIdentifier:
    case kApiIsString:
    case kApiIsLogical:
    case kApiIsNull:
    case kApiGetScratchSpace:
    case kApiGetFreeDataSpace:
    case kApiIsListOrCell:
    case kApiIsStruct:
    case kApiIsObject:
    case kApiHasNamedArgs:
    case kApiFindNamedArg:
    case kApiGetValueCopySize:
    case kApiAllocateFds:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The text is a string literal, so it lives as long as the program and the caller must not free or
// change it. Extension modules reach the same function through kApiGetEngineVersion.
const char* GetEngineVersion() { return "OXE 6.1"; }

// Searches the fixed bindings first, then the service table. For a service slot the answer can
// change from false to true once its entry is filled; the reserved slot is in neither place and
// gives false.
bool IsApiSlotBuilt(int slot) {
  for (const Binding& b : kBuiltSlots)
    if (b.slot == slot) return true;
  // This reflects the service table now, not what a context received when its own table was
  // installed.
  return ServiceSlot(slot) != nullptr;
}

// Rewrites the whole table, so it can be run again on the same context. Pointers are copied into
// the context, so a service entry filled in afterwards does not appear in its table until the next
// run.
void InstallEngineApi(InterpContext* ctx) {
  for (int i = 0; i < kApiSlotCount; ++i) {
    if (i == kApiReserved75) {
      ctx->api.slot[i] = nullptr;
      continue;
    }
    ctx->api.slot[i] = AnswersValue(i) ? Slot(&AnswerNothing) : Slot(&AnswerNotSupported);
  }
  for (const Binding& b : kBuiltSlots) ctx->api.slot[b.slot] = b.function;
  for (const int slot : kServiceSlots)
    if (const ApiFn function = ServiceSlot(slot)) ctx->api.slot[slot] = function;
}

}  // namespace oxe
