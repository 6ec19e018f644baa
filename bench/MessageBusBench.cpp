// Sending a message to n processors: the send copies the message's processors before it walks
// them, so processors may come and go during a send.
#include "pelmarlib/core/CvMessageQuery.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

class Counter : public CvMessageQueryProcessor {
public:
    RESULT vProcessMessage(UINT, CvBaseClass*) override {
        ++m_nCalls;
        return rProcessed;
    }
    long m_nCalls = 0;
};

void BM_Send(benchmark::State& state) {
    CvMessageQuery bus;
    std::vector<std::unique_ptr<Counter>> processors;
    for (int i = 0; i < state.range(0); ++i) {
        processors.push_back(std::make_unique<Counter>());
        bus.RegisterQueryProcessor(processors.back().get(), 20159, 100);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bus.vSendMessage(20159, nullptr));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (auto& p : processors)
        bus.UnregisterQueryProcessor(p.get(), static_cast<UINT>(-1));
}
BENCHMARK(BM_Send)->RangeMultiplier(8)->Range(1, 4096);

} // namespace
