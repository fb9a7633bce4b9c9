// The memory services: named-block reservation and release in the arena
// with many blocks in place, compaction, system blocks, galloc, the game's
// pointer blocks and handles, and the library's bulk copy and fill.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/util/handle_list.h"
#include "app/util/memory.h"
#include "lib/sys/galloc.h"
#include "lib/sys/memman.h"

namespace {

void startmem() {
  if (arenabase()) restorememman();
  InitMemorySystem();
}

// Reserve and release one fixed block while `range` blocks already sit in
// the arena (the lists are walked linearly, so this is the cost that grows).
void BM_reserve_purge(benchmark::State& state) {
  startmem();
  std::vector<MemBlock*> held;
  for (int i = 0; i < state.range(0); ++i) held.push_back(reservemem("held", 200, MB_RAM, 1));
  for (auto _ : state) {
    MemBlock* b = reservemem("bench", 100, MB_RAM, 1);
    benchmark::DoNotOptimize(b->address);
    purgememblock(b);
  }
  restorememman();
}
BENCHMARK(BM_reserve_purge)->Arg(0)->Arg(100)->Arg(1000);

// A movable block pushed up and back down again, 16 KB each way.
void BM_compact_roundtrip(benchmark::State& state) {
  startmem();
  reservemem("fixed", 1000, MB_RAM, 1);
  MemBlock* m = reservemem("mover", 16 * 1024, MB_RAM | MB_MOVABLE, 1);
  for (auto _ : state) {
    compactmem();
    compactmemup(getmemclass(MB_RAM)->high, getmemclass(MB_RAM)->low);
    benchmark::DoNotOptimize(m->address);
  }
  state.SetBytesProcessed(state.iterations() * 2 * 16 * 1024);
  restorememman();
}
BENCHMARK(BM_compact_roundtrip);

void BM_vmm_block(benchmark::State& state) {
  startmem();
  for (auto _ : state) {
    MemBlock* b = reservemem("vmm", 4000, MB_VMM, 1);
    benchmark::DoNotOptimize(b->address);
    purgememblock(b);
  }
  restorememman();
}
BENCHMARK(BM_vmm_block);

void BM_galloc_gfree(benchmark::State& state) {
  startmem();
  for (auto _ : state) {
    void* p = galloc(256);
    benchmark::DoNotOptimize(p);
    gfree(p);
  }
  restorememman();
}
BENCHMARK(BM_galloc_gfree);

void BM_allocptr_freeptr(benchmark::State& state) {
  startmem();
  for (auto _ : state) {
    void* p = AllocPtr(static_cast<uint32_t>(state.range(0)), 0);
    benchmark::DoNotOptimize(p);
    FreePtr(p);
  }
  restorememman();
}
BENCHMARK(BM_allocptr_freeptr)->Arg(64)->Arg(64 * 1024);

void BM_handle_cycle(benchmark::State& state) {
  startmem();
  for (auto _ : state) {
    MemHandle h = AllocHandle(128, MEM_ZERO);
    benchmark::DoNotOptimize(LockHandle(h));
    UnlockHandle(h);
    FreeHandle(h);
  }
  restorememman();
}
BENCHMARK(BM_handle_cycle);

// 1,000 pointer-sized appends, the way a screen fills its control list.
void BM_handlelist_append(benchmark::State& state) {
  startmem();
  for (auto _ : state) {
    MemHandle h = HandleListNew(16, sizeof(void*), nullptr);
    for (uintptr_t i = 0; i < 1000; ++i) HandleListAppend(h, &i, 1);
    HandleListDispose(h, 0);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  restorememman();
}
BENCHMARK(BM_handlelist_append);

void BM_movemem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<uint8_t> a(n + 64, 1), b(n + 64, 2);
  for (auto _ : state) {
    movemem(a.data() + 1, b.data() + 3, n);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_movemem)->Arg(640 * 2)->Arg(64 * 1024);

void BM_fillmem(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<uint8_t> a(n + 8);
  for (auto _ : state) {
    fillmem(a.data() + 1, n, 0x5A);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_fillmem)->Arg(640 * 2)->Arg(64 * 1024);

}  // namespace
