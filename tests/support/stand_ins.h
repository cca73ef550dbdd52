// A stand-in that counts its calls, put in the slot of a builtin family for
// as long as it lives: it calls the builtin it stands for, so that answers
// stay the same, and the slot gets that builtin back when it goes. The
// fast paths and the tiers compute some builtins in place only while their
// slots hold them; a stand-in put in after code was decoded must be called
// as often as the general path would call the builtin.
#pragma once

#include "engine/code/builtin_table.h"
#include "engine/context.h"

namespace oxe::test {

class CountedStandIn {
 public:
  explicit CountedStandIn(BuiltinFamily family) : family_(family) {
    stoodFor_ = BuiltinFunctions()[family];
    calls_ = 0;
    BuiltinFunctions()[family] = &Counted;
  }
  ~CountedStandIn() { BuiltinFunctions()[family_] = stoodFor_; }
  CountedStandIn(const CountedStandIn&) = delete;
  CountedStandIn& operator=(const CountedStandIn&) = delete;

  // The calls since it was put in (or since the last reset).
  int calls() const { return calls_; }
  void reset() { calls_ = 0; }

 private:
  // A builtin is a plain function: the one stand-in at a time keeps its
  // state in the class.
  static int Counted(InterpContext* ctx, BuiltinCall call) {
    ++calls_;
    return stoodFor_(ctx, call);
  }
  static inline BuiltinFunction stoodFor_ = nullptr;
  static inline int calls_ = 0;
  BuiltinFamily family_;
};

}  // namespace oxe::test
