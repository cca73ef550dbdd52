// The scalar tier of the calling thread: its decoded bodies and the levels
// of the calls it runs (scalar_steps.h), and whether it replays loops and
// runs calls without frames at all.
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "engine/vm/scalar_calls.h"
#include "engine/vm/scalar_runs.h"
#include "engine/vm/scalar_steps.h"

namespace oxe {

constinit thread_local bool gScalarRunsEnabled = true;
constinit thread_local bool gScalarCallsEnabled = true;

void SetScalarRunsEnabled(bool enabled) { gScalarRunsEnabled = enabled; }
bool ScalarRunsEnabled() { return gScalarRunsEnabled; }
void SetScalarCallsEnabled(bool enabled) {
  // A loop decoded under the other setting decided by it whether its calls
  // make it a run (with the calls off, none does), and kept its words
  // marked so: the thread decodes everything anew.
  if (enabled != gScalarCallsEnabled) {
    ScalarTier* const tier = ThisThreadScalarTier();
    for (ScalarRun& slot : tier->slots) slot.site = nullptr;
  }
  gScalarCallsEnabled = enabled;
}
bool ScalarCallsEnabled() { return gScalarCallsEnabled; }

// The tier's slots fill about a megabyte and a run uses few of them. Zeroed
// pages from the system hold empty slots (a null site; each decode starts
// from a default run), so the pages a run never decodes into are never
// touched, where constructing the slots would write them all.
static_assert(std::is_trivially_copyable_v<ScalarTier> && std::is_trivially_destructible_v<ScalarTier>,
              "zeroed storage holds a ScalarTier of empty slots");
ScalarTier* ThisThreadScalarTier() {
  struct Release {
    void operator()(ScalarTier* tier) const { std::free(tier); }
  };
  thread_local std::unique_ptr<ScalarTier, Release> cache;
  if (cache == nullptr) {
    cache.reset(static_cast<ScalarTier*>(std::calloc(1, sizeof(ScalarTier))));
    if (cache == nullptr) throw std::bad_alloc();
  }
  return cache.get();
}

}  // namespace oxe
