#include "roundui/after_shot.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/audio/game_audio.h"
#include "app/audio/sound_effects.h"
#include "app/audio/sound_object.h"
#include "app/ui/screen.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/input_poll.h"
#include "app/util/log.h"
#include "app/util/offscreen.h"
#include "app/util/refresh.h"
#include "course/anim/anim_list.h"
#include "course/anim/ball_animation.h"
#include "course/anim/flag_sprites.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/shot_camera.h"
#include "os/time.h"
#include "round/game/game.h"
#include "round/files/preferences.h"
#include "round/game/shot_results.h"
#include "round/physics/ball_state.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/chat_window.h"
#include "roundui/commentary/commentary.h"
#include "roundui/hole_info.h"
#include "roundui/in_round_screen.h"
#include "roundui/mic_button.h"
#include "roundui/power_meter.h"
#include "roundui/replay.h"
#include "roundui/replay_screen.h"
#include "roundui/screen_root.h"
#include "roundui/shot_menu.h"
#include "roundui/toolbar.h"

int32_t gPickupCount = 0;
int32_t gShotSaveAllowed = 1;
int32_t gSkipToolbarRefresh = 0;
uint32_t gAcceptedShotCommands = 0;
uint32_t (*gAfterShotClock)() = os::ticks;

namespace {

// The player's machine's choice that came while its shot still played on
// this machine (a slow line brings the shot late, and a person there may
// choose before the ball has come to rest here): it waits for the offer.
uint32_t sHeldCommand = 0;
uintptr_t sHeldSender = 0;

constexpr uint32_t Row(int row) { return 1u << row; }
// Closer to the pin than this, in inches, the ball may be tapped in.
constexpr float kTapInInches = 14.0f;
// The drop goes this far beyond the reference point, yards.
constexpr float kDropBeyond = 3.0f;

bool IsCourseLie(uint8_t lie, uint8_t courseLie) { return courseLie != 0 && courseLie != 0xFF && lie == courseLie; }

// The round's trace: the strokes the hole's card holds now, after a penalty
// when there was one (why names it).
void TraceStrokes(Player* p, int penalty, const char* why) {
  uint32_t strokes = 0, putts = 0;
  if (p->GetHoleScore(&strokes, &putts) != ERR_NONE) return;
  const unsigned hole = gGame ? unsigned(gGame->header.currentHole) + 1 : 0u;
  char line[160];
  // Whose card it is, last: the golfer's name.
  char name[sizeof p->name + 1] = {};
  std::memcpy(name, p->name, sizeof p->name);
  if (penalty)
    std::snprintf(line, sizeof line, "strokes: hole %u %u, penalty %d (%s) by %s", hole,
                  unsigned(StrokeCount(strokes)), penalty, why, name);
  else
    std::snprintf(line, sizeof line, "strokes: hole %u %u by %s", hole, unsigned(StrokeCount(strokes)), name);
  DebugOutput(line);
}

void SetOutcome(int32_t outcome) {
  if (gGame) gGame->lastOutcome = outcome;
}

void ShotTypeAuto(Player* p) { p->shotType = SHOT_TYPE_AUTO; }

// The lie class of the terrain under a point, as the ball would take it.
uint8_t TerrainLie(const Vec3& p) { return uint8_t(GetLieAt(p.x, p.y) & 0xF0); }

Vec3 PinPosition() {
  Vec3 pin{};
  if (gGame) gGame->GetPinPosition(&pin);
  return pin;
}

// Where a drop out of a hazard goes: 3 yards beyond the reference point on
// the line from the ball through it, unless that spot is no better.
Vec3 DropSpot(const Vec3& reference, const Vec3& ball) {
  const Vec3 d = reference - ball;
  const float length = Length(d);
  const Vec3 direction = length == 0.0f ? Vec3{} : d * (1.0f / length);
  const Vec3 candidate = reference + kDropBeyond * direction;
  const uint8_t lie = TerrainLie(candidate);
  if (LieIsOutOfBounds(lie) || LieIsWater(lie) || lie == (LIE_SAND << 4) || lie == (LIE_BUNKER << 4) ||
      lie == (LIE_GREEN << 4) || lie == (LIE_FRINGE << 4))
    return reference;
  return candidate;
}

// Back to where the shot was played from, with the launch state of the
// shot (the motion run's own counters stay).
void BackToLie(Player* p) {
  BallState* b = p->GetBallState();
  b->SetPosition(p->ballLiePoint);
  *b = gShotBall;
}

void PlaceInHole(Player* p) { p->GetBallState()->PlaceInHole(PinPosition()); }

AfterShotFacts ReadFacts(Player* p, Game* g) {
  AfterShotFacts f;
  const BallState* b = p->GetBallState();
  f.startLie = TerrainLie(p->ballLiePoint);
  f.finalLie = b->GetLieByte();
  f.pinInches = Length(PinPosition() - b->position) * 36.0f;
  f.holed = (b->flags & BALL_HOLED) != 0;
  f.human = p->IsHuman();
  f.tapInOption = (p->flags & GOLFER_TAP_INS) != 0;
  f.dropAllowed = gDropAllowed != 0;
  f.saveAllowed = gShotSaveAllowed != 0;
  if (g) {
    f.local = g->IsLocalTurn() != 0;
    f.network = g->IsNetworkGame() != 0;
    f.savedShot = g->gameType == GAME_TYPE_SAVED_SHOT;
    f.playoff = g->IsShootoutPlayoff() != 0;
    f.skins = g->gameType == GAME_TYPE_SKINS;
    f.shootout = g->gameType == GAME_TYPE_SHOOTOUT;
    f.mulligansAllowed = g->mulligansAllowed != 0;
    f.tapInsAllowed = g->tapInsAllowed != 0;
    f.mayTakeMulligan = p->MayTakeMulligan(g->header.currentHole) != 0;
  }
  return f;
}

// Shows the offered rows and hides the others, without drawing.
void ShowOffer(uint32_t shown) {
  if (!gToolbarStrip) return;
  for (int row = TOOLBAR_OK; row <= TOOLBAR_QUIT; ++row) gToolbarStrip->ShowButton(row, (shown & Row(row)) ? 1 : 0);
}

// The computer's pause, with the sounds going on.
void WaitForComputerChoice() {
  const uint32_t start = gAfterShotClock();
  for (;;) {
    gTickNow = os::ticks();
    UpdateAllSoundObjects(1, CurrentBallDescending());
    if (gAfterShotClock() - start >= kComputerChoiceMs) break;
    os::sleepms(10);
  }
}

}  // namespace

bool LieIsWater(uint8_t lie) { return lie == (LIE_WATER << 4) || IsCourseLie(lie, gWaterLie); }
bool LieIsEsh(uint8_t lie) { return lie == (LIE_ESH << 4) || IsCourseLie(lie, gCourseExtraLie); }
bool LieIsOutOfBounds(uint8_t lie) {
  return lie == (LIE_OB << 4) || IsCourseLie(lie, gLostBallLieA) || IsCourseLie(lie, gLostBallLieB);
}

AfterShotOffer ComputeAfterShotOffer(const AfterShotFacts& f) {
  const bool water = LieIsWater(f.finalLie);
  const bool esh = LieIsEsh(f.finalLie);
  const bool hazard = water || esh;
  const bool ob = LieIsOutOfBounds(f.finalLie);
  const bool teeDrop = hazard && f.startLie == (LIE_TEE << 4) && f.dropAllowed;
  const bool drop = hazard && !f.savedShot && !f.playoff;
  const bool rehit = (hazard || ob) && !f.savedShot && !teeDrop && !f.playoff && !esh;

  // Each row's condition, first without the turn test.
  uint32_t rows = 0;
  if (f.mulligansAllowed && !f.savedShot && f.mayTakeMulligan) rows |= Row(TOOLBAR_MULLIGAN);
  if (!f.shootout && !f.savedShot && f.pinInches < kTapInInches && !f.holed && f.tapInOption && f.tapInsAllowed)
    rows |= Row(TOOLBAR_TAP_IN);
  if (drop) rows |= Row(TOOLBAR_DROP);
  if (f.skins && !f.holed) rows |= Row(TOOLBAR_CONCEDE);
  if (rehit) rows |= Row(TOOLBAR_REHIT);
  if (!drop && !rehit) rows |= Row(TOOLBAR_OK);
  // The highlight: a human's shot on this machine outside network games and
  // replays, not yet saved.
  if (!f.network && !f.savedShot && f.saveAllowed) rows |= Row(TOOLBAR_SAVE_SHOT);

  AfterShotOffer offer;
  offer.accepted = f.human ? rows : 0;
  offer.shown = f.human && f.local ? rows : 0;
  if (!f.network && f.human) offer.shown |= Row(TOOLBAR_REPLAY);
  if (f.network && !f.local) offer.shown |= Row(TOOLBAR_QUIT);
  // Save shot and Replay never come from another machine.
  offer.accepted &= ~Row(TOOLBAR_SAVE_SHOT);
  return offer;
}

std::string AfterShotTrace(uint32_t shown) {
  // The commands that end the shot, in the toolbar's order.
  static const struct {
    int row;
    const char* name;
  } kCommands[] = {{TOOLBAR_OK, "Ok"},           {TOOLBAR_MULLIGAN, "Mulligan"}, {TOOLBAR_TAP_IN, "Tap-in"},
                   {TOOLBAR_CONCEDE, "Concede"}, {TOOLBAR_DROP, "Drop"},         {TOOLBAR_REHIT, "Rehit"},
                   {TOOLBAR_QUIT, "Quit"}};
  std::string names;
  for (const auto& c : kCommands)
    if (shown & Row(c.row)) names += (names.empty() ? "" : ", ") + std::string(c.name);
  return "after shot: the toolbar offers " + (names.empty() ? std::string("no command") : names);
}

void OfferAfterShotOptions() {
  Player* p = gCurPlayer;
  Game* g = gGame;
  if (!p) return;
  ResetCursorFlag();
  if (!gDemoMode) FlushInput();
  gReplayForwardAngle = 1;

  // Settled where the shot came to rest, with the final lie.
  // The rest as the ground gives it: without speed the ground step would
  // only stop the ball, so it is stopped here (a step of a ball at rest
  // reads its stale step counters and may set it moving again).
  BallState* b = p->GetBallState();
  b->SetPosition(gLandingPoint);
  b->SetVelocity(Vec3{});
  b->Stop();

  const AfterShotFacts facts = ReadFacts(p, g);
  const AfterShotOffer offer = ComputeAfterShotOffer(facts);
  gAcceptedShotCommands = offer.accepted;

  // The meter takes no swing until the next turn.
  if (gPowerMeter) gPowerMeter->ShowEnable(0, 0);
  // Every row was hidden for the flight: the status comes back, and only
  // the offered commands among the answers.
  if (gToolbarStrip)
    if (Screen* rows = gToolbarStrip->buttons)
      for (uint32_t i = 0; Control* c = rows->ControlAt(i); ++i) c->Show(1, 0);
  ShowOffer(offer.shown);
  // The answers come up under a pointer that may not move again (it rests
  // where the last Ok was): the screen's next look lights what lies under
  // it, so that a click there is taken.
  ResetScreenMousePosition();

  // The panels count this shot while the choice is open.
  p->AddStrokes(1, 0);
  UpdateShotInfo(2);
  if (gToolbarStrip) {
    gToolbarStrip->UpdateStatus();
    gToolbarStrip->UpdateTurnButtons(0);
  }
  if (gHoleHeader) gHoleHeader->SetViewMode(HOLE_VIEW_AFTER_SHOT);
  Toolbar::Redraw(0);
  if (gReplayRoot) gCurrentScreen = gReplayRoot;
  else if (gInRoundRoot) gCurrentScreen = gInRoundRoot;
  if (facts.network) {
    if (gChatWindow) gChatWindow->Show(1, 0);
    if (MicButton* mic = gMicButton) mic->Show(1, 0);
  }
  if (gCurrentScreen) gCurrentScreen->Draw(0);
  if (p->ballAnimation && !gHeadlessRun) p->ballAnimation->MarkOnHoleMap();
  p->AddStrokes(-1, 0);
  RefreshScreen();
  if (!gDemoMode) FlushInput();
  ShowGameCursor();
  DebugOutput(AfterShotTrace(offer.shown).c_str());
  if (const uint32_t held = sHeldCommand) {
    sHeldCommand = 0;
    Game::Post(held, intptr_t(sHeldSender));
  }

  if (p->IsHuman()) return;

  // A computer player takes the ball as it lies, drops out of a hazard or
  // hits again from out of bounds.
  WaitForComputerChoice();
  const uint8_t lie = b->GetLieByte();
  if (LieIsWater(lie) || LieIsEsh(lie))
    OnDropCommand(0);
  else if (LieIsOutOfBounds(lie))
    OnRehitCommand(0);
  else
    OnShotOkCommand(0);
}

void ForgetHeldShotCommand() { sHeldCommand = 0; }

bool AcceptShotCommand(uint32_t code, uintptr_t sender) {
  int row = -1;
  switch (code) {
    case GM_OK: row = TOOLBAR_OK; break;
    case GM_MULLIGAN: row = TOOLBAR_MULLIGAN; break;
    case GM_TAP_IN: row = TOOLBAR_TAP_IN; break;
    case GM_DROP: row = TOOLBAR_DROP; break;
    case GM_REHIT: row = TOOLBAR_REHIT; break;
    case GM_CONCEDE: row = TOOLBAR_CONCEDE; break;
    default: return false;
  }
  if (!(gAcceptedShotCommands & Row(row))) {
    const bool playing = gGame && gGame->IsNetworkGame() && !gGame->IsLocalTurn() && gGolfState == GM_REMOTE_SHOT &&
                         gCurPlayer && uint32_t(sender) == gCurPlayer->networkId;
    if (playing) {
      sHeldCommand = code;
      sHeldSender = sender;
      CommTrace("After-shot command before its shot has come to rest here: held for the offer", __FILE__, __LINE__);
    } else {
      if (gGame && gGame->IsNetworkGame() && uint32_t(sender) != gLocalNetworkId)
        LogRefused("After-shot command not offered now: dropped");
      else
        CommTrace("After-shot command not offered now: dropped", __FILE__, __LINE__);
    }
    return false;
  }
  if (gGame && gGame->IsNetworkGame() && (!gCurPlayer || uint32_t(sender) != gCurPlayer->networkId)) {
    LogRefused("After-shot command from another machine than the player's: dropped");
    return false;
  }
  return true;
}

void OnShotOkCommand(int32_t) {
  SetOutcome(OUTCOME_ACCEPTED);
  gShotSaveAllowed = 1;
  if (Player* p = gCurPlayer) {
    p->AddStrokes(1, 0);
    if (gGame) gGame->RecordHoleStats();
    ShotTypeAuto(p);
    p->GetBallState()->DropToLegalSpot();
    TraceStrokes(p, 0, nullptr);
  }
  FinishShotCommand();
}

void OnDropCommand(int32_t) {
  SetOutcome(OUTCOME_ACCEPTED);
  if (Player* p = gCurPlayer) {
    BallState* b = p->GetBallState();
    const uint8_t start = TerrainLie(p->ballLiePoint);
    const uint8_t final = b->GetLieByte();
    const Vec3 spot =
        gDropAllowed && start == (LIE_TEE << 4) ? p->ballLiePoint : DropSpot(p->lastPlayablePoint, b->position);
    b->SetPosition(spot);
    b->Stop();
    // The shot and, out of water, a penalty stroke; never putts.
    p->AddHoleScore(gGame ? gGame->header.currentRound : 0, gGame ? gGame->header.currentHole : 0, 0,
                   LieIsEsh(final) ? 1 : 2);
    ShotTypeAuto(p);
    if (LieIsEsh(final))
      TraceStrokes(p, 0, nullptr);
    else
      TraceStrokes(p, 1, "drop");
  }
  FinishShotCommand();
}

void OnTapInCommand(int32_t) {
  SetOutcome(OUTCOME_TAP_IN);
  if (Player* p = gCurPlayer) {
    if (p->ballAnimation) p->ballAnimation->Erase();
    if ((gPrefs.options & PREF_SOUND_EFFECTS) && gSfxIntocup) gSfxIntocup->Play();
    FlushScreen();
    PlaceInHole(p);
    p->AddStrokes(1, 0);
    CrowdShot shot{};
    PlayCrowdReaction(p->GetCrowdShot(&shot) ? &shot : nullptr, 1);
    p->AddStrokes(1, 1);
    if (gGame) gGame->RecordHoleStats();
    if (gToolbarStrip) gToolbarStrip->UpdateStatus();
    Toolbar::Redraw(0);
    if (const ErrorCode err = UpdateShotInfo(2); err != ERR_NONE) ErrorBox(err, 1);
    DrawShotInfo();
    FlushScreen();
    if (!gHeadlessRun) os::sleepms(1000);
    ShotTypeAuto(p);
    TraceStrokes(p, 0, nullptr);
  }
  FinishShotCommand();
}

void OnRehitCommand(int32_t) {
  gShotSaveAllowed = 1;
  SetOutcome(OUTCOME_REHIT);
  if (Player* p = gCurPlayer) {
    // Stroke and distance: the shot counts, a penalty, and again from the
    // same spot in the same order of play.
    p->GetBallState()->SetPosition(p->ballLiePoint);
    p->AddStrokes(2, 0);
    if (gGame && gGame->roster) gGame->roster->SetOrder(gGame->header.currentPlayer);
    *p->GetBallState() = gShotBall;
    TraceStrokes(p, 1, "re-hit");
  }
  FinishShotCommand();
}

void OnMulliganCommand(int32_t) {
  SetOutcome(OUTCOME_MULLIGAN);
  gShotSaveAllowed = 1;
  if (Player* p = gCurPlayer) {
    const uint32_t type = p->shotType;
    ShotTypeAuto(p);
    BallState* b = p->GetBallState();
    b->SetPosition(p->ballLiePoint);
    b->flags &= ~(BALL_HOLED | BALL_LEAVING_PIN);
    b->motion &= ~(MOTION_IN_WATER | MOTION_CUP_HOP);
    if (b->GetLie() == LIE_TEE && gGame && gGame->roster) gGame->roster->SetOrder(gGame->header.currentPlayer);
    BackToLie(p);
    // The shot is not planned again, so the curve that the list no longer
    // shows would stay in the meter and the aim (of the machine that aims).
    if ((type == SHOT_TYPE_DRAW || type == SHOT_TYPE_FADE) && (!gGame || gGame->IsLocalTurn()))
      StraightenCurvedShot(p);
    if (gGame) p->UseMulligan(gGame->header.currentHole);
  }
  FinishShotCommand();
}

void OnConcedeCommand(int32_t) {
  Game* g = gGame;
  Roster* roster = g ? g->roster : nullptr;
  const int32_t active = roster ? roster->CountActive() : 1;
  SetOutcome(OUTCOME_CONCEDED);
  if (Player* p = gCurPlayer) {
    ShotTypeAuto(p);
    CommentPickUp(0);
    ++gPickupCount;
    gShotSaveAllowed = 1;
    p->MarkPickedUp();
    PlaceInHole(p);
    if (g) g->RecordHoleStats();
  }
  // Everybody but one has conceded: the last ball is holed too, so that the
  // hole ends. Every slot is walked, so a gap left by a player who has gone
  // does not hide the last one.
  if (roster && gPickupCount + 1 == active) {
    for (int32_t i = 0; i < kRosterSlots; ++i) {
      Player* other = roster->GetPlayer(i);
      if (other && other->InPlay() && !(other->GetBallState()->flags & BALL_HOLED)) PlaceInHole(other);
    }
  }
  gSkipToolbarRefresh = 1;
  FinishShotCommand();
}

void FinishShotCommand() {
  gAcceptedShotCommands = 0;
  ForgetHeldShotCommand();
  gInputBlocked = gDemoMode ? 0 : 1;
  RemoveTransientAnimations(0);
  // The pages and the views in their normal roles.
  gDrawnOffscreen = 0;
  gAuxOffscreen = 1;
  gEraseOffscreen = 2;
  gViewCamera = &gMainCamera;
  gInsetCamera = &gSecondCamera;
  if (gChatWindow) gChatWindow->Erase(0);
  if (gShotCamera) gShotCamera->EraseFrame(0);
  Player* p = gCurPlayer;
  if (p && p->ballAnimation) p->ballAnimation->SetView(&gMainCamera);
  // The next player's view draws the pin anew; no flag waves until it does.
  gMainFlag.Hide();
  gInsetFlag.Hide();
  if (gSkipToolbarRefresh) {
    gSkipToolbarRefresh = 0;
  } else {
    if (gToolbarStrip) gToolbarStrip->UpdateStatus();
    Toolbar::Redraw(0);
  }
  if (p) {
    // Ball and lie point on the ground.
    BallState* b = p->GetBallState();
    Vec3 ball = b->position;
    ball.z = GetTerrainHeight(ball.x, ball.y);
    const uint32_t holed = b->flags & BALL_HOLED;
    b->SetPosition(ball);
    b->flags |= holed;
    p->ballLiePoint.z = GetTerrainHeight(p->ballLiePoint.x, p->ballLiePoint.y);
  }
  if (gGame) gGame->shotInProgress = 0;
  if (gChatWindow && gChatWindow->HoldsFocus()) gChatWindow->Refresh();
  gCurrentScreen = nullptr;
  SetAnimationsSuspended(1);
  if (gToolbarStrip) {
    gToolbarStrip->UpdateActionButtons(0);
    gToolbarStrip->UpdateTurnButtons(1);
  }
  Game::Post(GM_SHOT_FINISHED);
}
