// Turns, holes and rounds: what the golf-message states call to move play
// along, in the base form that every mode keeps where it does not override.
#include <cmath>
#include <initializer_list>

#include "app/audio/game_audio.h"
#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/util/cursor.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "course/anim/anim_list.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/golfer_animation.h"
#include "course/load/hole_loader.h"
#include "course/render/render_scratch.h"
#include "course/terrain/hole_render.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "front/main_menu.h"
#include "round/files/golfer_file.h"
#include "round/game/game.h"
#include "round/physics/surface.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/after_shot.h"
#include "roundui/commentary/commentary.h"
#include "roundui/in_round_screen.h"
#include "roundui/replay.h"
#include "roundui/screen_root.h"


void Game::StartRound() {
  BeginWaitCursor();
  SetAnimationsSuspended(0);
  if (roster) {
    // A new round tees off in the roster's order. The game the menu keeps
    // comes with the order its last hole left (the honour, and the entries
    // that hole's tee shots used up), in which the first golfer would play
    // again before the others had driven. A resumed game keeps its file's.
    if (!holeRestarted) roster->ResetOrder();
    roster->PrepareForRound();
    roster->ResetForNewGame();
  }
  // Nor does a play-off the last game ended in (or was left in) go on.
  if (!holeRestarted) playoff = skinsFlag = extraHolePending = 0;
  // The game before may have ended; this round has not.
  gameOver = 0;
  roundRunning = 1;
  Post(GM_START_ROUND);
}

void Game::NextTurn(uint16_t index) {
  if (gCurPlayer) {
    const int err = gCurPlayer->StopGolferAnimations();
    if (err != 0) ErrorBox(int16_t(err), 0);
    if (index != header.currentPlayer)
      for (GolferAnimation* a : gCurPlayer->animations)
        if (a) a->Close();
  }
  SetCurrentPlayer(&header, index);
  if (!gCameraPlaced) {
    gCameraPlaced = 1;
    Camera::SetPlacement(&gMainCamera, GetCameraPosX(), GetCameraPosY());
  }
  // The wind turns by at most 11.25 degrees a turn; it is not folded back
  // into one turn. A network game's turn machine sends it to every machine,
  // itself included.
  const int32_t shift = int32_t(Random31() % 4096) - 2048;
  if (view) SendWind(view->windDirection + shift);
  // The turn's machine may have sent it before the turn passed here; the
  // turn is planned in it.
  TakeEarlyWind();
  RemoveTransientAnimations(0);
  const bool human = gCurPlayer && gCurPlayer->IsHuman();
  const int plan = human && (lastOutcome == OUTCOME_MULLIGAN || lastOutcome == OUTCOME_REHIT) ? 0 : 1;
  const int32_t err = PrepareTurn(plan);
  if (err != 0) ErrorBox(int16_t(err), 0);
}

int32_t Game::PrepareTurn(int plan) {
  BeginWaitCursor();
  if (plan && gCurPlayer) gCurPlayer->PlanShot();
  if (gCurPlayer && gCurPlayer->IsHuman() && IsLocalTurn() && !gCurPlayer->reachedGreen) {
    const uint8_t lie = GetLieAt(gMainCamera.focus.x, gMainCamera.focus.y) >> 4;
    if (lie == LIE_GREEN || lie == LIE_FRINGE) gCurPlayer->reachedGreen = 1;
  }
  RefreshHoleDisplay();
  Post(GM_SHOW_TURN);
  return 0;
}

void Game::AfterShot() {
  StopWindAmbience();
  MarkAllSoundsUnloaded();
  CreateSoundEffects();
  if (gameType == GAME_TYPE_SAVED_SHOT) {
    // The replay's own game puts the previous one back when it goes; the
    // saved-shot replay owns that path.
    EndRound();
    roundRunning = 0;
    return;
  }
  if (gCurPlayer) gCurPlayer->ballLiePoint = gCurPlayer->GetBallState()->position;
  uint16_t winner = kRosterSlots;
  int32_t flag = 0;
  const int over = IsHoleOver(&winner, &flag);
  if (NextTurnOfHole(over)) return;
  int more = 0;
  ErrorCode err = ERR_NONE;
  if (gameType != GAME_TYPE_TOURNAMENT || !gameOver) err = AdvanceHole(&more);
  if (playoff && over && flag == 0) more = 0;
  if (!more && err == ERR_NONE) Post(GM_GAME_OVER);
  if (err != ERR_NONE) ErrorBox(err, 1);
}

int Game::NextTurnOfHole(int holeOver, uint16_t mark) {
  if (!roster) return 0;
  if (holeOver) {
    roster->SortOrderOfPlay();
    SetCurrentPlayer(&header, roster->TakeNextInOrder());
    honourDue = kHonourBeforeSetUp;
    return 0;
  }
  uint16_t next = mark;
  if (!roster->NextPlayerOfHole(&next)) return 0;
  NextTurn(next);
  return 1;
}

int Game::IsHoleOver(uint16_t* winner, int32_t* flag) {
  *flag = 0;
  uint16_t best = kRosterSlots;
  uint32_t bestStrokes = 0;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    uint32_t strokes = 0, putts = 0;
    const ErrorCode err = p->GetHoleScore(&strokes, &putts);
    if (err != ERR_NONE) ErrorBox(err, 0);
    if (!(p->GetBallState()->flags & BALL_HOLED)) return 0;
    if (p->flags & GOLFER_OUT) continue;
    strokes = StrokeCount(strokes);
    if (best == kRosterSlots || strokes <= bestStrokes) best = uint16_t(i), bestStrokes = strokes;
  }
  if (best == kRosterSlots) return 0;
  *winner = best;
  return 1;
}

ErrorCode Game::AdvanceHole(int* continues) {
  gPickupCount = 0;
  uint16_t round = header.currentRound, hole = header.currentHole;
  *continues = NextHole(&round, &hole);
  if (!*continues) return ERR_NONE;
  if (gameType != GAME_TYPE_TOURNAMENT && gameType != GAME_TYPE_PRACTICE) AnnounceNextHole();
  StopAllAnimations();
  gInputBlocked = 0;
  ShowHoleResults();
  header.currentHole = hole;
  header.currentRound = round;
  gInputBlocked = 1;
  if (autoNextHole) Post(GM_NEXT_HOLE);
  return ERR_NONE;
}

void Game::PostAfterHoleState() {
  SetAnimationsDrawnFlag(0);
  UpdateAnimationsNow();
  if ((header.currentHole == header.firstHole || autoNextHole) && !extraHolePending)
    Post(GM_SHOW_TURN);
  else
    Post(GM_NEXT_HOLE);
}

int32_t Game::RestartHole() {
  lastOutcome = OUTCOME_ACCEPTED;
  roundRunning = 1;
  gameOver = 0;  // a game is saved while it is played
  holeRestarted = 1;
  int32_t fresh = 0;
  NoneHoled(&fresh);
  if (roster) roster->ReloadGolferFiles();
  if (fresh && header.currentHole == header.firstHole && header.currentRound == 0) {
    StartRound();
    return 0;
  }
  BeginWaitCursor();
  if (roster) roster->PrepareForRound();
  // The balls picked up on the hole are those of its file, not what the
  // game before was left with.
  gPickupCount = 0;
  for (int32_t i = 0; roster && i < kRosterSlots; ++i)
    if (Player* p = roster->GetPlayer(i); p && p->InPlay() && p->IsHolePickedUp(header.currentRound, header.currentHole))
      ++gPickupCount;
  CloseFrontEnd();
  const ErrorCode err = LoadHoleData();
  if (err != ERR_NONE) {
    // An unloaded hole is never set up: the round ends here, and the
    // player goes where a round's end leads.
    ShowHoleLoadError(err);
    EndRound();
    LeaveRoundOrExit();
    return 0;
  }
  CreateScorecard();
  PrepareHoleGraphics();
  if (!gInRoundRoot) {
    // Nor is it played without its screen, whose box has told why.
    EndRound();
    LeaveRoundOrExit();
    return 0;
  }
  for (int32_t i = 0; roster && i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE)) continue;
    p->GetBallState()->SetPosition(p->ballLiePoint);
    p->GetBallState()->GroundStep(gMainCamera);
  }
  if (gCurPlayer) gCurPlayer->PlanShot();
  RefreshHoleDisplay();
  PaintHoleMaps();
  if (fresh) {
    gInputBlocked = 0;
    ShowHoleResults();
    gInputBlocked = 1;
    if (autoNextHole) Post(GM_NEXT_HOLE);
  } else {
    // The save left the player to play in the order of play when his ball
    // lies on the tee; the round's start took the order's head, which he
    // is after a re-hit from the tee as the hole's first player, and the
    // turn went to the next golfer.
    if (roster && gCurPlayer && gCurPlayer->GetBallState()->GetLie() == LIE_TEE)
      roster->SetOrder(header.currentPlayer);
    uint16_t next = 0;
    if (roster && roster->NextPlayerOfHole(&next)) NextTurn(next);
  }
  return 0;
}

void Game::CreateScorecard() {
  // Without it every packed frame would take a block of its own per draw;
  // the draws fall back to that when the block cannot be had.
  if (!gUnpackCache) gUnpackCache = AllocHandle(kUnpackCacheBytes, 0);
}

void Game::EndRound() {
  // The pages take their own roles again now, not when the game goes: the
  // screens after the round load their pictures into the Erase page and
  // draw from it, and a page swapped for the panels would give them the
  // round's view back once the game is deleted.
  if (view) view->RemoveOverlay();
  StopWindAmbience();
  ClearShotSpots();
  SetAnimationsSuspended(0);
  ClearAnimations();
  FreeCaddieSprites();
  DestroyInRoundScreen();
  UnlockHoleGrids();
  roundRunning = 0;
  gameOver = 1;
  FreeRenderScratch();
  if (gUnpackCache) {
    FreeHandle(gUnpackCache);
    gUnpackCache = 0;
  }
  FreeHoleGrids();
  UnloadHole();
  if (roster) roster->CloseAnimations();
  if (!IsNetworkGame()) ReplayFreeBuffer();
  CompactMemory();
  for (int16_t b : {gEraseOffscreen, gDrawnOffscreen})
    if (gOffscreens[b].window) ClearBuffer(&gOffscreens[b], 0);
  if (gOffscreens[gDrawnOffscreen].window) InvalidateScreenRect(&gOffscreens[gDrawnOffscreen].rect);
}

void Game::OnGameOver() {
  gInputBlocked = 0;
  ShowFinalResults();
  // The human golfers' files take the game's statistics.
  if (!roster) return;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (p && (p->flags & GOLFER_ACTIVE) && !(p->flags & GOLFER_COMPUTER)) SaveGolferFile(p, 0);
  }
}
