// Stroke play and practice: the two plain modes.
#include "app/util/app_flags.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "course/view/game_view.h"
#include "front/score_card.h"
#include "round/game/game.h"
#include "round/physics/ball_state.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"

namespace {

// How long the last hole's card stays up unless the player closes it.
constexpr uint32_t kPracticeCardMs = 8000;

// The overlays of the round cleared: the erase page over the drawn one.
void ClearRoundOverlays() {
  // The inset of the last shot off both pages first.
  if (gGame) ClearInsetView(gGame->view);
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
  if (!drawn->window || !erase->window) return;
  CopyBufferRect(drawn, &drawn->rect, erase, &erase->rect);
  InvalidateScreenRect(&drawn->rect);
}

}  // namespace

StrokeGame::StrokeGame() {
  gameType = GAME_TYPE_STROKE;
  mulligansAllowed = 1;
  tapInsAllowed = 1;
}

void StrokeGame::ShowHoleResults() {
  ClearRoundOverlays();
  if (roster && roster->AllHoled()) OpenScoreCardDialog(1);
}

void StrokeGame::ShowFinalResults() {
  ClearRoundOverlays();
  OpenScoreCardDialog(0);
}

int StrokeGame::NextHole(uint16_t* round, uint16_t* hole) {
  *round = header.currentRound;
  *hole = header.currentHole;
  const uint32_t h = uint32_t(*hole) + 1;
  if (h < uint32_t(header.firstHole) + header.holeCount && h < kCourseHoles) {
    *hole = uint16_t(h);
    return 1;
  }
  // The round is over: its total goes into the golfers' statistics.
  if (const int err = RoundFinished(); err != 0) ErrorBox(int16_t(err), 0);
  const uint32_t r = uint32_t(*round) + 1;
  if (r < header.rounds) {
    *round = uint16_t(r);
    *hole = header.firstHole;
    return 1;
  }
  gameOver = 1;
  return 0;
}

int StrokeGame::IsHoleOver(uint16_t* winner, int32_t* flag) {
  *flag = 0;
  uint32_t lowest = 1000000;
  int32_t leader = -1;
  bool leaderHoled = false, allHoled = true;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !p->InPlay()) continue;
    uint32_t strokes = 0, putts = 0;
    p->GetHoleScore(&strokes, &putts);
    strokes = StrokeCount(strokes);
    const bool holed = (p->GetBallState()->flags & BALL_HOLED) != 0;
    if (!holed) allHoled = false;
    if (strokes < lowest || (strokes == lowest && holed)) {
      lowest = strokes;
      leader = i;
      leaderHoled = holed;
    }
  }
  if (leader < 0 || !leaderHoled) return 0;
  *winner = uint16_t(leader);
  return allHoled ? 1 : 0;
}

void StrokeGame::SetNetworkGame(int32_t flag) {
  networkGame = flag;
  minPlayers = 2;
}

PracticeGame::PracticeGame() {
  gameType = GAME_TYPE_PRACTICE;
  mulligansAllowed = 1;
  tapInsAllowed = 1;
  holeMask = 1;
  header.currentHole = 0;
  header.currentPlayer = 0;
  int32_t first = -1;
  for (int32_t i = 0; roster && i < kRosterSlots && first < 0; ++i)
    if (roster->GetPlayer(i) && (roster->GetPlayer(i)->flags & GOLFER_ACTIVE)) first = i;
  if (first >= 0) {
    header.currentPlayer = uint16_t(first);
  } else if (roster) {
    // The start-up round: one computer professional with every club.
    Golfer g;
    g.flags = GOLFER_ACTIVE | GOLFER_COMPUTER | GOLFER_HUMAN | GOLFER_TAP_INS;
    g.SetMulliganRule(1);
    g.SetLevel(PRO);
    g.viewOptions = DEFAULT_VIEW_OPTIONS;
    g.caddie = uint8_t(Random15() % 4 + 1);
    g.shotCaddie = 0;
    g.teeSet = 2;
    g.bag = kAllClubsBag;
    const uint16_t id = roster->PickFreeSlotOrPro(1);
    // The roster's player may be missing where memory ran out.
    Player* first = roster->GetPlayer(0);
    if (first && roster->IsFreePro(id)) first->InitFromGolfer(id, g);
  }
  if (roster) roster->ResetForNewGame();
}

int PracticeGame::NextHole(uint16_t* round, uint16_t* hole) {
  *round = header.currentRound;
  *hole = header.currentHole;
  // Only the course's holes count: a mask bit past the 18th is no hole.
  for (uint32_t h = uint32_t(header.currentHole) + 1; h < kCourseHoles; ++h)
    if (holeMask & (1u << h)) {
      *hole = uint16_t(h);
      return 1;
    }
  return 0;
}

void PracticeGame::OnGameOver() {
  // A person who holed out sees the hole's score on the card (while the
  // announcer's call goes on) before the main menu; the card's close, or
  // its time-out, ends the game. The golfer files are not written. A round
  // of computer golfers alone ends at once.
  bool person = false;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    const Player* p = roster->GetPlayer(i);
    person = person || (p && p->InPlay() && p->IsHuman() && !(p->flags & GOLFER_COMPUTER));
  }
  // Without a display there is no card to read.
  if (!person || gHeadlessRun) {
    Post(GM_END_GAME, 0);
    return;
  }
  gameOver = 1;
  gInputBlocked = 0;
  ClearRoundOverlays();
  OpenScoreCardDialog(SCORE_CARD_MODAL, kPracticeCardMs);
}
