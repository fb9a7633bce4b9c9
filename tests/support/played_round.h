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

#include "os/time.h"
#include "roundui/power_meter.h"
#include "tests/support/game_process.h"
#include "tests/support/x_screen.h"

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

// The trace's lines that begin with the prefix.
inline std::vector<std::string> TraceLines(const std::string& output, const std::string& prefix) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) break;  // a line still being written
    if (output.compare(at, prefix.size(), prefix) == 0) lines.push_back(output.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// The line of the prefix numbered index (from 0), once the program has
// written it; "" after timeoutMs or when the program is gone.
inline std::string AwaitTrace(fmtest::GameProcess& game, const std::string& prefix, size_t index, int timeoutMs) {
  for (int waited = 0; waited <= timeoutMs; waited += 50) {
    const std::vector<std::string> lines = TraceLines(game.Output(), prefix);
    if (lines.size() > index) return lines[index];
    os::sleepms(50);
  }
  return "";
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

// The round on the screen of an X server, played through the pointer.
class PlayedRound {
 public:
  PlayedRound(const std::string& import, const std::string& xdotool, const std::string& display,
              const std::string& shot, fmtest::GameProcess& game)
      : import_(import), xdotool_(xdotool), display_(display), shot_(shot), game_(game) {}

  std::vector<uint16_t> Shot() { return Screenshot(import_, display_, shot_); }
  bool Do(const std::string& args) { return Xdotool(xdotool_, display_, args); }
  bool Click(int x, int y) {
    if (!Do("mousemove " + std::to_string(x) + " " + std::to_string(y))) return false;
    os::sleepms(300);
    return Do("click 1");
  }
  // The turn's aim: the next "aim (turn)" line.
  bool AwaitTurn(AimLine* a) {
    const std::string line = AwaitTrace(game_, "aim (turn)", turns_, 120000);
    if (line.empty() || !ParseAim(line, a)) return false;
    ++turns_;
    os::sleepms(500);  // the turn's screen settles
    return true;
  }
  // The three presses on the dial, timed from the aim's pace by xdotool
  // itself, so that the shell's start-up does not count; with a screenshot
  // taken atMs after the first press when asked.
  bool Swing(const AimLine& a, std::vector<uint16_t>* during = nullptr, int atMs = 0) {
    const SwingTimes t = TimeSwing(a);
    if (t.power < 0 || t.accuracy < 0) return false;
    // After a drag in the view the game puts the pointer where the shot
    // comes down; on a busy machine that move can land after this one, and
    // the presses would then start another drag. The pointer is brought to
    // the dial again until it stays there.
    bool onDial = false;
    for (int tries = 0; tries < 5 && !onDial; ++tries) {
      if (!Do("mousemove 630 470")) return false;
      os::sleepms(400);
      int px = -1, py = -1;
      onDial = PointerLocation(xdotool_, display_, &px, &py) && px == 630 && py == 470;
    }
    if (!onDial) return false;
    // Held a while: a slow machine's swing loop takes a press only while
    // the button is still down when it looks.
    const int hold = 100;
    const auto s = [](int ms) { return " sleep " + std::to_string(ms / 1000.0); };
    const std::string chain = "mousedown 1" + s(hold) + " mouseup 1" + s(t.power - hold) + " mousedown 1" + s(hold) +
                              " mouseup 1" + s(t.accuracy - hold) + " mousedown 1" + s(hold) + " mouseup 1";
    if (!during) return Do(chain);
    // In the background, so that the screen can be taken during the swing.
    if (std::system(("DISPLAY=" + display_ + " " + xdotool_ + " " + chain + " &").c_str()) != 0) return false;
    os::sleepms(uint32_t(atMs));
    *during = Shot();
    // The chain runs on; it ends well within its own length.
    os::sleepms(uint32_t(t.power + t.accuracy + 500));
    return true;
  }
  // The shot's line, then the toolbar's Ok, and the hole's count.
  bool AwaitShotAndOk(ShotLine* shot, std::string* strokes) {
    const std::string line = AwaitTrace(game_, "shot:", shots_, 30000);
    if (line.empty() || !ParseShot(line, shot)) return false;
    if (AwaitTrace(game_, "after shot:", shots_, 90000).empty()) return false;
    ++shots_;
    os::sleepms(500);
    if (!Click(600, 580)) return false;
    *strokes = AwaitTrace(game_, "strokes:", shots_ - 1, 20000);
    return !strokes->empty();
  }

 private:
  std::string import_, xdotool_, display_, shot_;
  fmtest::GameProcess& game_;
  size_t turns_ = 0, shots_ = 0;
};

}  // namespace fmtest
