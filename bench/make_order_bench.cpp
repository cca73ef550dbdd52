// The check of make handlers that every load of an application runs: the
// dependence relation of 500 variables and 500 make handlers in a chain,
// closed transitively. The load target is 20 ms; the second case closes the
// chain into one cycle, so that every variable is named.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "framework/framework_context.h"
#include "framework/instances/make_order.h"
#include "framework/status.h"
#include "library/framework_main_table.h"
#include "support/app_record_builder.h"

namespace oxe {
namespace {

constexpr int kChain = 500;
constexpr int64_t kBlockBytes = int64_t{32} << 20;

class ChainApplication {
 public:
  explicit ChainApplication(bool cycle) : block_(std::aligned_alloc(16, kBlockBytes)) {
    if (InitFramework(&ctx_, block_, kBlockBytes, false, true, nullptr, 1, FrameworkMainTable()) != 0 ||
        test::AddBareInstance(ctx_, &id_) != 0)
      std::abort();
    std::vector<int32_t> v(kChain);
    for (int k = 0; k < kChain; ++k)
      if (test::DeclareVariable(ctx_, id_, "v" + std::to_string(k), &v[k]) != 0) std::abort();
    test::RecordStream s;
    s.Header(id_, "chain");
    int32_t three = 0;
    ConstantIdFor(3, &three);
    // v0 = f(3) or f(v499), then vk = f(v(k-1)).
    s.Make({v[0]}, {cycle ? v[kChain - 1] : three});
    for (int k = 1; k < kChain; ++k) s.Make({v[k]}, {v[k - 1]});
    if (test::PlaceRecords(ctx_, s.words()) != 0) std::abort();
  }
  ~ChainApplication() { std::free(block_); }
  FrameworkContext* ctx() const { return ctx_; }
  int32_t id() const { return id_; }

 private:
  void* block_;
  FrameworkContext* ctx_ = nullptr;
  int32_t id_ = -1;
};

void BM_OrderMakeHandlersOfAChain(benchmark::State& state) {
  const ChainApplication app(false);
  for (auto _ : state)
    if (OrderMakeHandlers(app.ctx(), app.id()) != 0) std::abort();
}
BENCHMARK(BM_OrderMakeHandlersOfAChain)->Unit(benchmark::kMillisecond);

void BM_OrderMakeHandlersOfACycle(benchmark::State& state) {
  const ChainApplication app(true);
  for (auto _ : state)
    if (OrderMakeHandlers(app.ctx(), app.id()) != kCircularMakeDependence) std::abort();
}
BENCHMARK(BM_OrderMakeHandlersOfACycle)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace oxe
