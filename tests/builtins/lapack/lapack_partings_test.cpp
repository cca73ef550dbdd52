// Where the LAPACK builtins part from the core library's: each case with the
// library's table in front of the core's, and with the core's alone.
#include <string>

#include <gtest/gtest.h>

#include "builtins/lapack/lapack_partings.h"
#include "lapack_support.h"
#include "support/oxe_runner.h"

namespace oxe::test {
namespace {

TEST(LapackPartings, EachAnswerBesideTheCores) {
  for (const Parting& p : kLapackPartings) {
    for (bool lapack : {true, false}) {
      TestEngine engine;
      if (lapack) RegisterLapack(engine);
      OxeSession session(engine);
      const OxeOutcome run = session.Run(p.text);
      EXPECT_EQ(run.status, 0) << p.what << "\n" << run.err;
      EXPECT_EQ(run.out, lapack ? p.lapack : p.core) << p.what << (lapack ? " (LAPACK)" : " (core)");
    }
  }
}

}  // namespace
}  // namespace oxe::test
