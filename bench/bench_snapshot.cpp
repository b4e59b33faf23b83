// The copy each refresh tick makes of the player's work area (4 units).
#include <benchmark/benchmark.h>

#include <vector>

#include "link/snapshot.h"
#include "link/work_area.h"

namespace {

constexpr uint32_t RecordsAt = 352;

void BM_SnapshotCopy64Channels(benchmark::State& state) {
  std::vector<uint8_t> view(RecordsAt + MaxChannels * ChannelRecordSize);
  for (size_t i = 0; i < view.size(); ++i) view[i] = static_cast<uint8_t>(i * 31 + 7);
  WorkSnapshot snapshot = InitialSnapshot();
  for (auto _ : state) {
    CopyWorkArea(&snapshot, view.data(), view.size(), RecordsAt, 4);
    benchmark::DoNotOptimize(snapshot);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * (WorkHeaderSize + 3 * ChannelArraySize + MaxChannels * ChannelRecordSize));
}
BENCHMARK(BM_SnapshotCopy64Channels);

// A view too short for the records: only the checks run.
void BM_SnapshotCopyShortView(benchmark::State& state) {
  std::vector<uint8_t> view(RecordsAt);
  WorkSnapshot snapshot = InitialSnapshot();
  for (auto _ : state) {
    CopyWorkArea(&snapshot, view.data(), view.size(), 4294967000u, 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnapshotCopyShortView);

}  // namespace
