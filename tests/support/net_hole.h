// A hole played together by the machines of a network round harness
// (net_round_harness.h): stroke play that leaves out what is only shown,
// players whose shots fly to rest at once, and the hole played turn by
// turn on the physics test hole until every machine saves the same game.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/sys/byteorder.h"
#include "os/window.h"
#include "round/files/record_buffer.h"
#include "round/game/match_modes.h"
#include "round/game/net_round.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/physics/physics_testing.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "tests/support/net_round_harness.h"

namespace fmtest {

// Stroke play whose display-only states are left out: the screens are the
// in-round interface's, not the network round's. Everything the round
// sends, answers and counts runs as it does in a game.
class ProbeGame : public StrokeGame {
 public:
  void GolfMessage(uint32_t state, intptr_t data) override {
    // A machine whose round is not running hears and ignores everything.
    if (!roundRunning) return StrokeGame::GolfMessage(state, data);
    switch (state) {
      case GM_SYNC_TURN:
        if (IsNetworkGame() && !IsLocalTurn()) {
          // What the base does besides drawing the turn.
          gGolfState = state;
          ArmKeepAlive();
          return;
        }
        break;
      case GM_TURN_READY:
        gGolfState = state;
        return;
      case GM_SHOT_DONE:
      case GM_AFTER_HOLE:
        return;
      case GM_END_GAME:
        // The round ends here as it does in play: nothing after it is handled.
        endings.push_back(uint32_t(data));
        roundRunning = 0;
        return;
      default:
        break;
    }
    StrokeGame::GolfMessage(state, data);
  }
  std::vector<uint32_t> endings;
};

// A player whose shot is flown to rest at once, as Player::PlayShot
// simulates it before anything is shown; the shooter sends it first.
class ShotPlayer : public Player {
 public:
  void PlayShot() override {
    if (gGame && gGame->IsNetworkGame() && gGame->IsLocalTurn()) SendRemoteShot(this);
    BallState local = ball;
    local.StartMotion(gMainCamera);
    FlyToRest(&local, ShotSteps::kPlayed, gMainCamera);
    ball.position = local.position;
    ball.flags = local.flags;
    AddStrokes(1, 0);
    ++shots;
  }
  int shots = 0;
};

inline const char* const kProbeNames[] = {"Ann", "Bob", "Cy", "Di"};

inline Game* MakeProbe(int, int machines) {
  auto* g = new ProbeGame;
  for (int p = 0; p < kRosterSlots; ++p) {
    if (p < machines) {
      delete g->roster->players[p];
      auto* pl = new ShotPlayer;
      pl->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
      std::strncpy(pl->name, kProbeNames[p], sizeof pl->name - 1);
      pl->bag = kAllClubsBag;
      pl->fairway = pl->green = 1;
      g->roster->players[p] = pl;
    } else if (Player* pl = g->roster->GetPlayer(p)) {
      pl->flags = 0;
    }
  }
  return g;
}

inline ProbeGame* Probe(NetRoundHarness& h, int i) { return static_cast<ProbeGame*>(h.At(i).game); }

// A hole played out by the harness's machines turn by turn: each turn's
// barrier, the shot from its message, the shot barrier and the position
// check, the player farthest from the cup playing until every player has
// holed out or played maxShots. At the end every machine has counted every
// stroke and saves the same game, apart from its own local player.
inline void PlayAHoleAlike(NetRoundHarness& h, PhysicsHole& hole, const std::vector<std::string>& boxes,
                           int maxShots = 5) {
  const int n = h.Count();
  auto PostAll = [&](uint32_t state) {
    for (int i = 0; i < n; ++i) os::postmessage(h.At(i).window, WM_GOLF_MESSAGE, state, 0);
  };
  const Vec3 cup{PhysicsHole::kCupX, PhysicsHole::kCupY, 0.0f};
  for (int i = 0; i < n; ++i)
    h.As(i, [&] {
      // The settings every machine takes from the host at the start.
      h.At(i).game->header.pinPlacement = 0;
      for (int p = 0; p < n; ++p) {
        Player* pl = h.At(i).game->roster->GetPlayer(p);
        pl->GetBallState()->Init();
        pl->GetBallState()->PlaceAtRest({p * 2.0f, PhysicsHole::kTeeY, 0.0f});
        pl->ballLiePoint = pl->GetBallState()->position;
      }
    });
  auto ballOf = [&](int machine, int p) { return h.At(machine).game->roster->GetPlayer(p)->GetBallState(); };
  auto away = [&](int p) {
    const Vec3 b = ballOf(0, p)->position;
    return std::hypot(b.x - cup.x, b.y - cup.y);
  };
  std::vector<int> shots(size_t(n), 0);
  for (;;) {
    int p = -1;
    for (int q = 0; q < n; ++q)
      if (!(ballOf(0, q)->flags & BALL_HOLED) && shots[size_t(q)] < maxShots && (p < 0 || away(q) > away(p))) p = q;
    if (p < 0) break;
    SCOPED_TRACE("player " + std::to_string(p) + " shot " + std::to_string(shots[size_t(p)] + 1));
    for (int i = 0; i < n; ++i)
      h.As(i, [&] {
        h.At(i).game->header.currentPlayer = uint16_t(p);
        gCurPlayer = h.At(i).game->roster->GetPlayer(p);
      });
    const int ready = h.Handled(p, GM_TURN_READY);
    PostAll(GM_SYNC_TURN);
    ASSERT_TRUE(h.PumpUntil([&] { return h.Handled(p, GM_TURN_READY) == ready + 1; }, 20000));
    const int made = shots[size_t(p)];
    h.As(p, [&] {
      auto* pl = static_cast<ShotPlayer*>(gCurPlayer);
      const float d = away(p);
      pl->club = d < 25.0f ? CLUB_PUTTER : d < 160.0f ? 9 : 1;
      hole.meter.powerFactor = d < 25.0f ? 0.3f : d < 160.0f ? 0.8f : 0.93f;
      hole.meter.sideSpinResult = 0.1f * float(made);
      hole.meter.accuracyError = 0.0f;
      hole.meter.mishitPowerScale = hole.meter.mishitLoftScale = 1.0f;
      gAimPoint = cup;
      LaunchFromMeter(pl->GetBallState(), 0, 1, 0);
      pl->PlayShot();
    });
    ++shots[size_t(p)];
    ASSERT_TRUE(h.PumpUntil(
        [&] {
          for (int i = 0; i < n; ++i)
            if (i != p && static_cast<ShotPlayer*>(h.At(i).game->roster->GetPlayer(p))->shots != shots[size_t(p)])
              return false;
          return true;
        },
        20000))
        << "the shot never reached every other machine";
    std::vector<int> done(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) done[size_t(i)] = h.Handled(i, GM_SHOT_DONE);
    PostAll(GM_SHOT_FINISHED);
    ASSERT_TRUE(h.PumpUntil(
        [&] {
          for (int i = 0; i < n; ++i)
            if (h.Handled(i, GM_SHOT_DONE) <= done[size_t(i)]) return false;
          return true;
        },
        20000));
    for (int i = 1; i < n; ++i)
      EXPECT_EQ(std::memcmp(&ballOf(0, p)->position, &ballOf(i, p)->position, sizeof(Vec3)), 0) << "machine " << i + 1;
  }
  h.PumpFor(100);
  int total = 0;
  for (int s : shots) total += s;
  EXPECT_GE(total, n * (maxShots < 2 ? maxShots : 2));
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  for (int i = 0; i < n; ++i) EXPECT_TRUE(Probe(h, i)->endings.empty()) << "machine " << i + 1 << " left the game";
  // Every machine counted every stroke.
  for (int i = 0; i < n; ++i)
    h.As(i, [&] {
      for (int p = 0; p < n; ++p) {
        Player* pl = h.At(i).game->roster->GetPlayer(p);
        uint32_t strokes = 0, putts = 0;
        ASSERT_EQ(pl->GetHoleScore(&strokes, &putts), ERR_NONE);
        EXPECT_EQ(strokes, uint32_t(shots[size_t(p)])) << "machine " << i + 1 << ", player " << p;
      }
    });
  std::vector<std::vector<uint8_t>> saved(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    h.As(i, [&] {
      RecordBuffer out;
      ASSERT_EQ(h.At(i).game->SaveToStream(&out), ERR_NONE);
      saved[size_t(i)] = out.Bytes();
    });
  for (int i = 0; i < n; ++i) {
    ASSERT_GE(saved[size_t(i)].size(), 28u);
    // Each machine keeps its own local player; all else is the same.
    EXPECT_EQ(getle32(&saved[size_t(i)][24]), uint32_t(i));
    putle32(&saved[size_t(i)][24], 0);
  }
  for (int i = 1; i < n; ++i) {
    ASSERT_EQ(saved[size_t(i)].size(), saved[0].size());
    size_t differ = 0;
    while (differ < saved[0].size() && saved[0][differ] == saved[size_t(i)][differ]) ++differ;
    EXPECT_EQ(differ, saved[0].size()) << "machine " << i + 1 << "'s saved game differs from byte " << differ;
  }
}

}  // namespace fmtest
