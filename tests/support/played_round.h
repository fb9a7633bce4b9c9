// A round played on a private X server as a person plays it, followed
// through the round's trace on standard error: "aim (...)" lines with the
// aim, the point where the target arc comes down and the swing's pace,
// "shot:" with the first touch-down and the rest, "after shot:" when the
// toolbar offers Ok, and "strokes:" with the hole's count, penalties and
// the golfer's name.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "roundui/power_meter.h"
#include "tests/support/e2e_game.h"

namespace fmtest {

struct Point3 {
  float x = 0, y = 0, z = 0;
};

inline float Ground(const Point3& a, const Point3& b) { return std::hypot(a.x - b.x, a.y - b.y); }
// The bearing of b from a on the ground, degrees.
inline float Bearing(const Point3& a, const Point3& b) { return float(std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI); }
inline float TurnBetween(float a, float b) {
  float d = std::fmod(b - a + 540.0f, 360.0f) - 180.0f;
  return std::fabs(d);
}

struct AimLine {
  std::string why;
  unsigned club = 0;
  int shaft = 0, pace = 0, scale = 0, guide = 0, arrowX = 0, arrowY = 0;
  Point3 ball, aim, down;
};

inline bool ParseAim(const std::string& line, AimLine* a) {
  char why[32] = {};
  const int n = std::sscanf(line.c_str(),
                            "aim (%31[^)]): club %u shaft %d pace %d scale %d guide mark %d ball (%f, %f, %f) "
                            "aim (%f, %f, %f) touch-down (%f, %f, %f) arrowhead (%d, %d)",
                            why, &a->club, &a->shaft, &a->pace, &a->scale, &a->guide, &a->ball.x, &a->ball.y,
                            &a->ball.z, &a->aim.x, &a->aim.y, &a->aim.z, &a->down.x, &a->down.y, &a->down.z,
                            &a->arrowX, &a->arrowY);
  a->why = why;
  return n == 17;
}

struct ShotLine {
  unsigned hole = 0, club = 0, lie = 0;
  Point3 from, down, rest;
  bool holed = false;
};

inline bool ParseShot(const std::string& line, ShotLine* s) {
  const int n = std::sscanf(line.c_str(),
                            "shot: hole %u club %u from (%f, %f, %f) touch-down (%f, %f, %f) rest (%f, %f, %f) lie %u",
                            &s->hole, &s->club, &s->from.x, &s->from.y, &s->from.z, &s->down.x, &s->down.y,
                            &s->down.z, &s->rest.x, &s->rest.y, &s->rest.z, &s->lie);
  s->holed = line.find(" holed") != std::string::npos;
  return n == 12;
}

// When a person presses the second and the third time to swing at the
// power the guide asks for and with a perfect accuracy: milliseconds from
// the first press to the second and from the second to the third, found by
// running the needle's pace as the meter runs it, a millisecond at a time.
struct SwingTimes {
  int power = -1, accuracy = -1;
};

inline SwingTimes TimeSwing(const AimLine& a) {
  const int row = a.shaft < 0 ? 0 : a.shaft > 2 ? 2 : a.shaft;
  int32_t pace = a.pace, minPace = a.pace, needle = kNeedleLowest;
  uint32_t lastTick = uint32_t(pace >> 16);
  int state = 0;  // backswing, power set, downswing
  SwingTimes got;
  for (uint32_t t = lastTick + 1; t < 20000; ++t) {
    const uint32_t dt = t - lastTick;
    const uint32_t capped = dt > kLongestTick ? kLongestTick : dt;
    const int32_t step = NeedleStep(capped, pace);
    int32_t next = state < 2 ? needle + step : needle - step;
    const bool moved = state < 2 ? next / kMeterDegree > needle / kMeterDegree : next / kMeterDegree < needle / kMeterDegree;
    if (!moved) continue;
    lastTick = t;
    if (state < 2) {
      needle = next > kNeedleHighest ? kNeedleHighest : next;
      if (state == 0 && needle >= a.guide) {
        got.power = int(t);
        if (needle >= a.scale) minPace = int32_t(float(minPace) * 0.78f);
        state = 1;
      } else if (state == 1) {
        if (pace >= kSlowestPace) {
          state = 2;
        } else {
          const float grown = float(pace) * powf(kPaceGrowth[row], float(capped));
          pace = grown >= float(kSlowestPace) ? kSlowestPace : int32_t(grown);
        }
      }
    } else {
      needle = next < kNeedleLowest ? kNeedleLowest : next;
      // A perfect press: the needle within a degree of the line.
      if (needle < kMeterDegree) {
        got.accuracy = int(t) - got.power;
        return got;
      }
      if (minPace < pace) {
        const float shrunk = float(pace) * powf(kPaceDecay[row], float(capped));
        pace = shrunk <= float(minPace) ? minPace : int32_t(shrunk);
      }
    }
  }
  return got;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The middle of the swing meter's dial, in the game's pixels.
constexpr int kDialX = 630, kDialY = 470;
// How long each scripted press is held.
constexpr uint32_t kPressHoldMs = 20;

// The round played through the pointer as a person plays it, on the
// program's test clock: the three presses of a swing land at the game
// times the aim's pace gives, so a hole is played with the strokes its plan
// gives, the same on every run and every machine.
class PlayedRound {
 public:
  explicit PlayedRound(E2eGame& game) : game_(game) {}

  // The turn's aim (the next "aim (turn)" line), once the meter takes a
  // swing.
  bool AwaitTurn(AimLine* a, uint32_t gameMs = 120000) {
    const std::string line = game_.AwaitTrace("aim (turn)", turns_, gameMs);
    if (line.empty() || !ParseAim(line, a)) return false;
    ++turns_;
    return game_.AwaitState("swing=1", gameMs);
  }
  // The three presses on the dial: the first starts the backswing, the
  // second comes when the needle reaches the power the guide asks for, the
  // third when it is back at the line (a perfect accuracy). A press sent at
  // time T is seen by the meter's next look, at T + 1, with the needle as
  // it stood at T. With during, the frame atMs after the first press.
  bool Swing(const AimLine& a, std::vector<uint16_t>* during = nullptr, uint32_t atMs = 0) {
    const SwingTimes t = TimeSwing(a);
    if (t.power < 0 || t.accuracy < 0) return false;
    if (!game_.Move(kDialX, kDialY)) return false;
    game_.Advance(kPointerRestMs);
    const uint32_t start = game_.Now();
    if (!game_.ClickNow(kDialX, kDialY)) return false;
    std::vector<std::pair<uint32_t, bool>> steps = {{uint32_t(t.power), true},
                                                    {uint32_t(t.power) + kPressHoldMs, false},
                                                    {uint32_t(t.power + t.accuracy), true},
                                                    {uint32_t(t.power + t.accuracy) + kPressHoldMs, false}};
    for (const auto& [at, down] : steps) {
      if (during && atMs >= game_.Now() - start && atMs < at) {
        AdvanceTo(start + atMs);
        *during = game_.Frame();
        during = nullptr;
      }
      AdvanceTo(start + at);
      if (!(down ? game_.Down(kDialX, kDialY) : game_.Up(kDialX, kDialY))) return false;
    }
    if (during) {
      AdvanceTo(start + atMs);
      *during = game_.Frame();
    }
    return true;
  }
  // The shot's line, then the toolbar's Ok, and the hole's count.
  bool AwaitShotAndOk(ShotLine* shot, std::string* strokes) {
    const std::string line = game_.AwaitTrace("shot:", shots_, 60000);
    if (line.empty() || !ParseShot(line, shot)) return false;
    if (game_.AwaitTrace("after shot:", shots_, 90000).empty()) return false;
    ++shots_;
    if (!game_.Click(600, 580)) return false;
    *strokes = game_.AwaitTrace("strokes:", shots_ - 1, 20000);
    return !strokes->empty();
  }
  size_t Shots() const { return shots_; }

 private:
  void AdvanceTo(uint32_t at) {
    const uint32_t now = game_.Now();
    if (int32_t(at - now) > 0) game_.Advance(at - now);
  }
  E2eGame& game_;
  size_t turns_ = 0, shots_ = 0;
};

}  // namespace fmtest
