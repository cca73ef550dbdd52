#include "linalg/lapack/lapack_reports.h"

#include "linalg/lapack/lapack_interface.h"

namespace oxe::lapack {
namespace {
LapackReport g_report;
}  // namespace

const LapackReport& LastLapackReport() { return g_report; }

void ClearLapackReports() { g_report = LapackReport{}; }

}  // namespace oxe::lapack

// Defined in the executable, this handler takes precedence over the shared
// library's own for every routine of the process.
extern "C" void xerbla_(const char* name, const Int* info, CharLength length) {
  oxe::lapack::LapackReport& r = oxe::lapack::g_report;
  ++r.count;
  r.argument = info != nullptr ? *info : 0;
  size_t n = 0;
  for (; n < length && n + 1 < sizeof r.routine && name[n] != ' '; ++n) r.routine[n] = name[n];
  r.routine[n] = '\0';
}
