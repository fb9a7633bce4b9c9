// The computer professionals' shot decisions on the built Marven Bay: the
// planner and its refinement (ComputerPlayer::PlanShot) from a tee, on an
// approach over a bunker, out of a bunker and for a 30-foot putt (goal:
// 50 ms or less of processor time a decision, at least 20 a second); and
// the whole 18-hole round of four professionals played without drawing.
// A memcpy of 1 MB runs in the same program as the reference of the
// machine's speed.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/audio/game_audio.h"
#include "app/util/random.h"
#include "bench/reference.h"
#include "course/load/hole_loader.h"
#include "course/terrain/terrain.h"
#include "lib/sys/memman.h"
#include "os/msgbox.h"
#include "round/ai/ai_testing.h"
#include "tools/mkdata/marven_holes.h"
#include "tests/support/paths.h"

namespace {

// The built course, its holes loaded on demand, and four professionals
// from the back tees.
struct Marven : aitest::ProfessionalsRound {
  bool ok = false;
  Marven() {
    if (!arenabase()) InitMemorySystem();
    os::setmessageboxcapture([](const char* text, const char*, unsigned) {
      std::fprintf(stderr, "box: %s\n", text);
      return os::IDOK;
    });
    gAudioInitFailed = true;
    ok = Open(fmtest::DataDir(), "MARVEN", 3);
  }
  bool Load(uint16_t hole) { return LoadHole(hole); }
};

Marven& TheCourse() {
  static Marven* course = new Marven;
  return *course;
}

Vec3 AtGrid(double u, double v) { return {gGridCentreX - float(u), float(v) - gGridCentreY, 0.0f}; }
uint8_t LieAt(Vec3 p) { return static_cast<uint8_t>(GetLieAt(p.x, p.y) & 0xF0); }

enum Situation { kTee, kOverBunker, kFromSand, kPutt };

// Places the professional's ball for the situation on a hole that has it;
// false when the course offers none.
bool Place(Marven& m, Player* p, Situation s) {
  for (uint16_t hole = 0; hole < 18; ++hole) {
    const mkdata::GeneratedHole gen = mkdata::generatehole(hole + 1);
    if (s == kTee && gen.par != 4) continue;
    if ((s == kOverBunker || s == kFromSand) && gen.bunkerCentres.empty()) continue;
    if (!m.Load(hole)) return false;
    gCurPlayer = p;
    p->PlaceOnTee();
    if (s == kTee) return true;
    Vec3 pin;
    m.game.GetPinPosition(&pin);
    Vec3 at{};
    bool found = false;
    if (s == kPutt) {
      for (int a = 0; a < 16 && !found; ++a) {
        const float t = float(a) * 0.3927f;
        at = pin + Vec3{10.0f * std::cos(t), 10.0f * std::sin(t), 0.0f};  // 30 feet
        found = LieAt(at) == (LIE_GREEN << 4);
      }
    } else {
      for (const auto& c : gen.bunkerCentres) {
        const Vec3 b = AtGrid(c.u, c.v);
        if (s == kFromSand) {
          at = b;
          found = true;
          break;
        }
        // The ball 50 yards beyond the bunker from the pin, on clean ground.
        const Vec3 d = Unit(Vec3{b.x - pin.x, b.y - pin.y, 0.0f});
        at = b + d * 50.0f;
        const uint8_t lie = LieAt(at);
        if (HorizontalLength(b - pin) < 80.0f && (lie == (LIE_FAIRWAY << 4) || lie == (LIE_ROUGH << 4))) {
          found = true;
          break;
        }
      }
    }
    if (!found) continue;
    at.z = GetTerrainHeight(at.x, at.y);
    p->ballLiePoint = at;
    p->GetBallState()->SetPosition(at);
    p->StopBall();
    return true;
  }
  return false;
}

void BM_Decision(benchmark::State& state) {
  Marven& m = TheCourse();
  ComputerPlayer* p = m.ok ? m.pros[0].get() : nullptr;
  if (!p || !Place(m, p, static_cast<Situation>(state.range(0)))) {
    state.SkipWithError("the data set is built by the data target");
    return;
  }
  const BallState start = *p->GetBallState();
  const Vec3 lie = p->ballLiePoint;
  uint64_t trials = 0;
  benchref::CpuClock clock;
  for (auto _ : state) {
    *p->GetBallState() = start;
    p->ballLiePoint = lie;
    gRandIndex = 11;
    gRandIndex2 = 29;
    gCurPlayer = p;
    p->PlanShot();
    trials += gAi.trialsFlown;
  }
  const double each = clock.each(state);
  state.counters["decisions/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ms/decision"] = each * 1e3;
  state.counters["trials/decision"] = static_cast<double>(trials) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Decision)->ArgName("tee0_bunker1_sand2_putt3")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_WholeRoundOfFourProfessionals(benchmark::State& state) {
  Marven& m = TheCourse();
  if (!m.ok) {
    state.SkipWithError("the data set is built by the data target");
    return;
  }
  int64_t strokes = 0;
  for (auto _ : state) {
    gRandIndex = 17;
    gRandIndex2 = 91;
    for (uint16_t hole = 0; hole < 18; ++hole) {
      if (!m.Load(hole)) {
        state.SkipWithError("a hole did not load");
        return;
      }
      for (auto& p : m.pros) strokes += aitest::PlayHole(p.get(), GetHolePar(hole) + 5).strokes;
    }
  }
  state.counters["strokes/player"] = static_cast<double>(strokes) / 4.0 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WholeRoundOfFourProfessionals)->Unit(benchmark::kSecond)->Iterations(3);

// The reference: 1 MB copied between warm buffers.
void BM_ReferenceMemcpy(benchmark::State& state) {
  std::vector<uint8_t> from(1 << 20, 0x5A), to(1 << 20);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}
BENCHMARK(BM_ReferenceMemcpy);

}  // namespace
