// Array arguments, results without a value, and scratch from the block.
#include "engine/arguments/builtin_support.h"

#include <algorithm>
#include <cassert>

#include "engine/arguments/args.h"
#include "engine/values/push.h"
#include "engine/values/values.h"

namespace oxe {

int ReadArrayArg(InterpContext* ctx, int depth, ArrayView* view) {
  const ValueEntry* e = EntryAtDepth(ctx, depth);
  const int status = DescribeArray(e->flags, e->size, e->aux,
                                   static_cast<unsigned char*>(PayloadAtDepth(ctx, depth)), view);
  return status == kOk ? kOk : kWrongType;
}

int ReadDoubleArrayArg(InterpContext* ctx, int depth, DoubleArrayView* view) {
  return GetDoubleArrayArg(ctx, depth, &view->ndims, view->dims, &view->numel, &view->re, &view->im);
}

int EndWithoutResult(InterpContext* ctx, int args, int nargout) {
  DeleteValues(ctx, 0, args);
  return nargout < 0 ? PushVoid(ctx) : kOk;
}

int TakeScratch(InterpContext* ctx, int64_t units, void** address) {
  // No block holds a count past 32 bits: growing and repeating cannot help.
  if (units < 0 || units > INT32_MAX) return LackOfDataRoom(ctx, units);
  return GetScratchSpace(ctx, static_cast<int>(units), address);
}

bool HasFreeUnits(InterpContext* ctx, int64_t units) {
  return units >= 0 && int64_t{ctx->dataCapacity} - ctx->dataUsed >= units;
}

int HeldScratch::Take(int64_t units) {
  GiveBack();
  if (units < 0) units = 0;
  if (units > int64_t{ctx_->dataCapacity} - ctx_->dataUsed) return LackOfDataRoom(ctx_, units);
  roomWantedBefore_ = ctx_->roomWanted;
  units_ = static_cast<int32_t>(units);
  ctx_->dataCapacity -= units_;
  // An area of no units has its place too, though nothing is read there.
  at_ = ctx_->dataStack + 8 * int64_t{ctx_->dataCapacity};
  return kOk;
}

void HeldScratch::GiveBack() {
  if (units_ == 0) return;
  // Given back out of order, the area would reopen under one still held.
  assert(ctx_->dataStack + 8 * int64_t{ctx_->dataCapacity} == at_);
  ctx_->dataCapacity += units_;
  // The room asked for while the units were held did not count them.
  if (ctx_->roomWanted > roomWantedBefore_)
    ctx_->roomWanted = std::min(ctx_->roomWanted + 8 * int64_t{units_}, ctx_->largestBlock);
  units_ = 0;
}

}  // namespace oxe
