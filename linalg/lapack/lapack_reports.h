// Illegal-argument reports of the LAPACK routines. The routines call
// xerbla_ on an argument they refuse; the default handler prints and stops
// the process. Ours records the routine and the argument's position
// instead, so that a report is a fault tests can find, never an exit.
#pragma once

#include <cstdint>

namespace oxe::lapack {

struct LapackReport {
  int32_t count = 0;      // reports since the last clear
  int32_t argument = 0;   // position of the refused argument in the last one
  char routine[8] = {};   // name of the routine of the last one
};

const LapackReport& LastLapackReport();
void ClearLapackReports();

}  // namespace oxe::lapack
