#include "engine/api.h"

#include "engine/context.h"
#include "engine/extensions.h"
#include "engine/identifiers.h"
#include "engine/status.h"
#include "engine/user_break.h"
#include "textio/fd.h"

namespace oxe {
namespace {

// Stand-ins for slots whose operations are not part of this build. Calling a
// slot through another signature is how the table has always been used by
// extension modules: the stand-ins read no argument but the first.
int AnswerNotSupported(InterpContext*) { return kNotSupported; }
intptr_t AnswerNothing(InterpContext*) { return 0; }

template <typename F>
ApiFn Slot(F* function) {
  return reinterpret_cast<ApiFn>(function);
}

struct Binding {
  int slot;
  ApiFn function;
};

// The wired slots. Later subsystems add theirs here.
const Binding kBuiltSlots[] = {
    {kApiGetEngineVersion, Slot(&GetEngineVersion)},
    {kApiFindIdentifier, Slot(&FindIdentifier)},
    {kApiInternIdentifier, Slot(&InternIdentifier)},
    {kApiGetIdentifierText, Slot(&GetIdentifierText)},
    {kApiWriteToFd, Slot(&WriteToFd)},
    {kApiWriteNewlineToFd, Slot(&WriteNewlineToFd)},
    {kApiFindExtensionRecord, Slot(&FindExtensionRecord)},
    {kApiGetExtensionRecordByIndex, Slot(&GetExtensionRecordByIndex)},
    {kApiCallHookByKey, Slot(&CallHookByKey)},
    {kApiGetExtensionStorage, Slot(&GetExtensionStorage)},
    {kApiPollUserBreak, Slot(&PollUserBreak)},
};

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

const char* GetEngineVersion() { return "OXE 6.1"; }

bool IsApiSlotBuilt(int slot) {
  for (const Binding& b : kBuiltSlots)
    if (b.slot == slot) return true;
  return false;
}

void InstallEngineApi(InterpContext* ctx) {
  for (int i = 0; i < kApiSlotCount; ++i) {
    if (i == kApiReserved75) {
      ctx->api.slot[i] = nullptr;
      continue;
    }
    ctx->api.slot[i] = AnswersValue(i) ? Slot(&AnswerNothing) : Slot(&AnswerNotSupported);
  }
  for (const Binding& b : kBuiltSlots) ctx->api.slot[b.slot] = b.function;
}

}  // namespace oxe
