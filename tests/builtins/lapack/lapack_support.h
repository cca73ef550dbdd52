// The test engines of the LAPACK-backed builtins: the library's table
// registered in front of the core table, as a host registers it.
#pragma once

#include "builtins/lapack/lapack_builtins.h"
#include "engine/extensions/extensions.h"
#include "support/test_host.h"

namespace oxe::test {

inline void RegisterLapack(TestEngine& engine) {
  const int status =
      engine.Run([](InterpContext* c) { return AddExtensionTable(c, LapackBuiltinTable(), true); });
  EXPECT_EQ(status, 0);
}

}  // namespace oxe::test
