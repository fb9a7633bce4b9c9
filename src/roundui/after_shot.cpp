#include "roundui/after_shot.h"

#include <cstdio>

#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/log.h"
#include "course/terrain/terrain.h"
#include "round/game/game.h"
#include "round/physics/ball_state.h"
#include "round/physics/surface.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"
#include "roundui/power_meter.h"
#include "roundui/toolbar.h"

namespace {

bool RestsOutOfPlay(const Player* p) {
  const BallState* b = p->GetBallState();
  if (b->flags & BALL_HOLED) return false;
  const uint8_t code = b->GetLieByte();
  return IsWaterLie(code) || IsLostBallLie(code);
}

// Back to where the shot was played from, at rest.
void ReturnToLie(Player* p) {
  p->GetBallState()->SetPosition(p->ballLiePoint);
  p->StopBall();
  p->GetBallState()->flags &= ~BALL_HOLED;
}

// At the point, at rest: the penalty drop's spot.
void DropAt(Player* p, Vec3 point) {
  point.z = GetTerrainHeight(point.x, point.y);
  p->GetBallState()->SetPosition(point);
  p->StopBall();
  p->GetBallState()->DropToLegalSpot();
}

// The round's trace: the strokes the hole's card holds now, after a penalty
// when there was one (why names it).
void TraceStrokes(Player* p, int penalty, const char* why) {
  uint32_t strokes = 0, putts = 0;
  if (p->GetHoleScore(&strokes, &putts) != ERR_NONE) return;
  const unsigned hole = gGame ? unsigned(gGame->header.currentHole) + 1 : 0u;
  char line[128];
  if (penalty)
    std::snprintf(line, sizeof line, "strokes: hole %u %u, penalty %d (%s)", hole, unsigned(StrokeCount(strokes)),
                  penalty, why);
  else
    std::snprintf(line, sizeof line, "strokes: hole %u %u", hole, unsigned(StrokeCount(strokes)));
  DebugOutput(line);
}

void Outcome(int32_t outcome) {
  if (gGame) gGame->lastOutcome = outcome;
}

// The accepted shot into the golfer's statistics and the best-shot records;
// what fails there is left out and play goes on.
void RecordStats() {
  if (gGame) gGame->RecordHoleStats();
}

}  // namespace

void OfferAfterShotOptions() {
  Player* p = gCurPlayer;
  if (!p || p->kind == PLAYER_KIND_COMPUTER || !p->IsHuman() || gDemoMode) {
    OnShotOkCommand(0);
    return;
  }
  // The player's answer comes through the toolbar: the in-round screen
  // takes the input again, with the Ok button up.
  if (gInRoundRoot) gCurrentScreen = gInRoundRoot;
  // The meter takes no swing until the next turn.
  if (gPowerMeter) gPowerMeter->ShowEnable(0, 0);
  if (gToolbarStrip) {
    // The bar comes back from the flight with its status; the turn's Shot
    // and Clubs make room for the answers, which share their places.
    // Shown without a draw: the bar is drawn once below, with only what it
    // offers now.
    if (Screen* rows = gToolbarStrip->buttons)
      for (uint32_t i = 0; Control* c = rows->ControlAt(i); ++i) c->Show(1, 0);
    gToolbarStrip->ShowButton(TOOLBAR_SHOT, 0);
    gToolbarStrip->ShowButton(TOOLBAR_CLUBS, 0);
    gToolbarStrip->UpdateActionButtons(0);
    gToolbarStrip->ShowButton(TOOLBAR_OK, 1);
    gToolbarStrip->ShowButton(TOOLBAR_QUIT, 1);
  }
  Toolbar::Redraw(1);
  ShowGameCursor();
  DebugOutput("after shot: the toolbar offers Ok");
}

void OnShotOkCommand(int32_t) {
  Outcome(OUTCOME_ACCEPTED);
  if (Player* p = gCurPlayer) {
    p->AddStrokes(1, 0);
    RecordStats();
    if (RestsOutOfPlay(p)) {
      // Water or out of bounds: a penalty stroke and a drop where the ball
      // last lay playable.
      const bool water = IsWaterLie(p->GetBallState()->GetLieByte()) != 0;
      p->AddStrokes(1, 0);
      DropAt(p, p->lastPlayablePoint);
      TraceStrokes(p, 1, water ? "water" : "out of bounds");
    } else {
      TraceStrokes(p, 0, nullptr);
    }
  }
  FinishAfterShotCommand();
}

void OnTapInCommand(int32_t) {
  Outcome(OUTCOME_TAP_IN);
  if (Player* p = gCurPlayer) {
    p->AddStrokes(1, 0);
    p->AddStrokes(1, 1);
    Vec3 pin{};
    if (gGame) gGame->GetPinPosition(&pin);
    p->GetBallState()->SetPosition(pin);
    p->StopBall();
    p->GetBallState()->flags |= BALL_HOLED;
    RecordStats();
    TraceStrokes(p, 0, nullptr);
  }
  FinishAfterShotCommand();
}

void OnRehitCommand(int32_t) {
  if (Player* p = gCurPlayer) {
    // Stroke and distance: the shot counts, a penalty, and again from the
    // same spot.
    p->AddStrokes(2, 0);
    ReturnToLie(p);
    TraceStrokes(p, 1, "re-hit");
  }
  Outcome(OUTCOME_REHIT);
  FinishAfterShotCommand();
}

void OnMulliganCommand(int32_t) {
  if (Player* p = gCurPlayer) {
    if (gGame) p->UseMulligan(gGame->header.currentHole);
    ReturnToLie(p);
  }
  Outcome(OUTCOME_MULLIGAN);
  FinishAfterShotCommand();
}

void OnDropCommand(int32_t) {
  if (Player* p = gCurPlayer) {
    p->AddStrokes(2, 0);
    DropAt(p, p->lastPlayablePoint);
    TraceStrokes(p, 1, "drop");
  }
  Outcome(OUTCOME_ACCEPTED);
  FinishAfterShotCommand();
}

void OnConcedeCommand(int32_t) {
  Outcome(OUTCOME_CONCEDED);
  if (Player* p = gCurPlayer) {
    p->AddStrokes(1, 0);
    p->MarkPickedUp();
    p->GetBallState()->flags |= BALL_HOLED;
    ++gPickupCount;
    RecordStats();
  }
  FinishAfterShotCommand();
}

void FinishAfterShotCommand() {
  if (gGame) gGame->shotInProgress = 0;
  if (gToolbarStrip) gToolbarStrip->UpdateActionButtons(0);
  Game::Post(GM_SHOT_FINISHED);
}

int32_t gPickupCount = 0;
