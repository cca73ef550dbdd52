// The driver of a randomised model test: for each seed a fresh model takes
// its steps, each of which checks itself against the model with fatal
// assertions. The first failure ends the run and names its seed and step,
// so that the case can be replayed alone.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

namespace oxe::test {

// Model(seed) builds a model; model.Step() performs one operation and checks.
template <class Model>
void RunRandomisedModel(uint32_t seeds, int steps) {
  for (uint32_t seed = 1; seed <= seeds; ++seed) {
    Model model(seed);
    for (int step = 0; step < steps; ++step) {
      model.Step();
      if (testing::Test::HasFatalFailure()) {
        ADD_FAILURE() << "seed " << seed << " step " << step;
        return;
      }
    }
  }
}

}  // namespace oxe::test
