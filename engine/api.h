// The engine API table: 129 function slots at the head of every interpreter
// context. Extension modules are built against the slot numbers, so a slot is
// never moved, removed or reused; slot 75 is reserved and stays empty.
//
// Every function takes the context first. Most return a status; the few that
// answer a pointer, a truth value or a count say so where they are declared.
// A slot whose operation is not part of this build answers 1000 "Not
// supported" (status-returning slots) or a zero/null result (the others).
#pragma once

namespace oxe {

struct InterpContext;

enum ApiSlot : int {
  kApiGetEngineVersion = 0,
  kApiLookupFunction = 1,
  kApiCallFunctionArg = 2,
  kApiFindExtensionRecord = 3,
  kApiGetExtensionRecordByIndex = 4,
  kApiCallExtensionFunction = 5,
  kApiCallFunctionByName = 6,
  kApiPrepareEvalText = 7,
  kApiIsSafeCode = 8,
  kApiAbortCall = 9,
  kApiClearErrorLocation = 10,
  kApiExecuteBytecode = 11,
  kApiRaiseErrorById = 12,
  kApiIsInFunction = 13,
  kApiPollUserBreak = 14,
  kApiGetStackMark = 15,
  kApiUnwindFrames = 16,
  kApiGetExecPosition = 17,
  kApiSetExecPosition = 18,
  kApiFindIdentifier = 19,
  kApiInternIdentifier = 20,
  kApiGetIdentifierText = 21,
  kApiCheckArgSignature = 22,
  kApiPushRealScalar = 23,
  kApiPushInf = 24,
  kApiPushNaN = 25,
  kApiPushLogicalScalar = 26,
  kApiPushComplexScalar = 27,
  kApiPushEmptyMatrix = 28,
  kApiPushVoid = 29,
  kApiPushNamedArgMarker = 30,
  kApiPushResumeMarker = 31,
  kApiGetResumeMarker = 32,
  kApiPushMatrix = 33,
  kApiPushDoubleArray = 34,
  kApiPushSingleArray = 35,
  kApiPushIntegerArray = 36,
  kApiPushCharArray = 37,
  kApiPushString = 38,
  kApiPushLogicalArray = 39,
  kApiPopRealMatrix = 40,
  kApiPopRealScalar = 41,
  kApiPopComplexScalar = 42,
  kApiGetIntScalarArg = 43,
  kApiPopIntScalar = 44,
  kApiPopBool = 45,
  kApiPopCondition = 46,
  kApiGetRealMatrixArg = 47,
  kApiGetRealScalarArg = 48,
  kApiGetBoolArg = 49,
  kApiGetArraySize = 50,
  kApiGetDoubleArrayArg = 51,
  kApiGetSingleArrayArg = 52,
  kApiGetIntegerArrayArg = 53,
  kApiConvertArgsToCommonType = 54,
  kApiGetElementwiseArgs = 55,
  kApiDropImaginaryPart = 56,
  kApiMakeTopComplex = 57,
  kApiIsString = 58,
  kApiIsLogical = 59,
  kApiIsNull = 60,
  kApiConvertArgToFloat = 61,
  kApiConvertArgToInteger = 62,
  kApiConvertArgToLogical = 63,
  kApiPushByteString = 64,
  kApiPushWideString = 65,
  kApiReserveByteStringBuffer = 66,
  kApiCommitByteStringBuffer = 67,
  kApiReserveWideStringBuffer = 68,
  kApiCommitWideStringBuffer = 69,
  kApiReserveUtf8Buffer = 70,
  kApiCommitUtf8Buffer = 71,
  kApiPushUtf8String = 72,
  kApiPopByteString = 73,
  kApiGetByteStringArg = 74,
  kApiReserved75 = 75,  // never assigned
  kApiGetByteStringInPlace = 76,
  kApiConvertArgToByteString = 77,
  kApiGetScratchSpace = 78,
  kApiGetFreeDataSpace = 79,
  kApiDeleteValues = 80,
  kApiRollValues = 81,
  kApiReverseValues = 82,
  kApiDuplicateValues = 83,
  kApiTransposeTop = 84,
  kApiMakeList = 85,
  kApiPushNull = 86,
  kApiPushEmptyList = 87,
  kApiPushEmptyStruct = 88,
  kApiGetListArg = 89,
  kApiPushCellArray = 90,
  kApiReshapeTop = 91,
  kApiSetListDims = 92,
  kApiListToStructArray = 93,
  kApiIsListOrCell = 94,
  kApiIsStruct = 95,
  kApiIsObject = 96,
  kApiGetCellShapeArg = 97,
  kApiPushListElement = 98,
  kApiPushStructField = 99,
  kApiExpandList = 100,
  kApiGetStructFieldId = 101,
  kApiHasNamedArgs = 102,
  kApiFindNamedArg = 103,
  kApiGetNamedRealScalar = 104,
  kApiGetNamedIntScalar = 105,
  kApiGetValueCopySize = 106,
  kApiCopyValueOut = 107,
  kApiPushValueCopy = 108,
  kApiBuildOptionStruct = 109,
  kApiCollectOptionArgs = 110,
  kApiPushOptionValue = 111,
  kApiPopRealScalarOrDefault = 112,
  kApiGetRealOption = 113,
  kApiGetBoolOption = 114,
  kApiWriteToFd = 115,
  kApiWriteNumberToFd = 116,
  kApiWriteNewlineToFd = 117,
  kApiSetFdBuffering = 118,
  kApiIoControlFd = 119,
  kApiReadFromFd = 120,
  kApiAllocateFds = 121,
  kApiPushObject = 122,
  kApiGetObjectArg = 123,
  kApiCallHookByKey = 124,
  kApiGetExtensionStorage = 125,
  kApiGetDeferredCallPoster = 126,
  kApiGetDeferredCallSize = 127,
  kApiPackDeferredCall = 128,
  kApiSlotCount = 129,
};

using ApiFn = void (*)();  // a slot; cast to the slot's own signature to call it

struct EngineApi {
  ApiFn slot[kApiSlotCount];
};

// Fills every slot but 75. Called by InitEngine.
void InstallEngineApi(InterpContext* ctx);

// Slot 0: the version text; the only slot that ignores the context.
const char* GetEngineVersion();

// True when the slot is wired to its operation in this build.
bool IsApiSlotBuilt(int slot);

}  // namespace oxe
