// The network round's barriers, keep-alive, shot and position messages.
//
// Who does what: the machine whose turn it is owns the barriers; it asks
// every machine for its state, asks again every gCommAckInterval those
// that have not answered with the state asked for, and declares lost one
// that stays silent gCommAckRetries times. The others answer and watch the
// playing machine with pings. Everything from another machine is checked
// before use: its size, its sender, and the numbers the physics reads.
#include "round/game/net_round.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/util/app_globals.h"
#include "app/util/log.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "round/game/game.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/after_shot.h"
#include "roundui/chat_window.h"
#include "roundui/in_round_screen.h"
#include "roundui/power_meter.h"
#include "course/terrain/terrain.h"
#include "roundui/commentary/commentary.h"
#include "roundui/replay_screen.h"
#include "roundui/screen_root.h"


namespace {

void PutF32(uint8_t* p, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  putle32(p, u);
}
float GetF32(const uint8_t* p) {
  const uint32_t u = getle32(p);
  float v;
  std::memcpy(&v, &u, 4);
  return v;
}
void PutVec(uint8_t* p, const Vec3& v) {
  PutF32(p, v.x);
  PutF32(p + 4, v.y);
  PutF32(p + 8, v.z);
}
Vec3 GetVec(const uint8_t* p) { return Vec3{GetF32(p), GetF32(p + 4), GetF32(p + 8)}; }
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A 5-second notice that closes by itself.
void Notice(const char* text, int32_t timeoutMs) { ShowMessageBox(text, 1, 1, nullptr, timeoutMs); }

}  // namespace

bool IsBarrierState(uint32_t state) {
  return state == GM_SYNC_TURN || state == GM_SHOT_FINISHED || state == GM_CONTINUE;
}

void WriteRemoteShot(const RemoteShot& shot, uint8_t* out) {
  std::memset(out, 0, kRemoteShotBytes);
  putle32(out, GM_REMOTE_SHOT);
  PutVec(out + 4, shot.anchor);
  putle32(out + 16, shot.heading);
  out[20] = shot.club;
  out[21] = shot.fairway;
  out[22] = shot.green;
  out[23] = shot.wind;
  out[24] = shot.rough;
  WriteBallStateImage(shot.ball, out + 28);
  putle32(out + 220, shot.windDirection);
}

int ReadRemoteShot(const uint8_t* in, uint32_t length, RemoteShot* shot) {
  if (!in || length != kRemoteShotBytes || getle32(in) != GM_REMOTE_SHOT) return 0;
  RemoteShot s;
  s.anchor = GetVec(in + 4);
  s.heading = getle32(in + 16) & 0xFFFF;
  s.club = in[20];
  s.fairway = in[21];
  s.green = in[22];
  s.wind = in[23];
  s.rough = in[24];
  ReadBallStateImage(&s.ball, in + 28);
  s.windDirection = getle32(in + 220) & 0xFFFF;
  if (s.club > CLUB_PUTTER || s.fairway > 2 || s.green > 2 || s.wind > 2 || s.rough > 1) return 0;
  const BallState& b = s.ball;
  const float scalars[] = {b.airDensity, b.liftCoefficient, b.liftTerm, b.dragTerm, b.windTerm,
                           b.launchBackSpin, b.power};
  for (float f : scalars)
    if (!std::isfinite(f)) return 0;
  const Vec3 vectors[] = {s.anchor, b.gravity, b.position, b.lastPlayablePoint, b.velocity, b.spin, b.wind,
                          b.shotStart, b.groundPoint, b.stepStart, b.prevGroundPoint, b.stepVelocity};
  for (const Vec3& v : vectors)
    if (!Finite(v)) return 0;
  // The ball as it travelled, every field (an assignment would keep some of
  // the destination's own).
  shot->anchor = s.anchor;
  shot->heading = s.heading;
  shot->club = s.club;
  shot->fairway = s.fairway;
  shot->green = s.green;
  shot->wind = s.wind;
  shot->rough = s.rough;
  ReadBallStateImage(&shot->ball, in + 28);
  shot->windDirection = s.windDirection;
  return 1;
}

void WriteBallPosition(const BallPosition& p, uint8_t* out) {
  putle32(out, GM_BALL_POSITION);
  PutVec(out + 4, p.position);
  putle32(out + 16, p.holed ? 1 : 0);
}

int ReadBallPosition(const uint8_t* in, uint32_t length, BallPosition* p) {
  if (!in || length != kBallPositionBytes || getle32(in) != GM_BALL_POSITION) return 0;
  BallPosition r;
  r.position = GetVec(in + 4);
  r.holed = getle32(in + 16);
  if (!Finite(r.position) || r.holed > 1) return 0;
  *p = r;
  return 1;
}

void SendRemoteShot(Player* shooter) {
  if (!shooter || !gComm) return;
  if (shooter->wind > 2) {
    shooter->wind = 0;
    CommTrace("Wind condition adjusted\n", __FILE__, __LINE__);
  }
  if (shooter->fairway > 2) {
    shooter->fairway = 1;
    CommTrace("Fairway condition adjusted\n", __FILE__, __LINE__);
  }
  if (shooter->green > 2) {
    shooter->green = 1;
    CommTrace("Green conditions adjusted\n", __FILE__, __LINE__);
  }
  RemoteShot shot;
  shot.anchor = gMainCamera.focus;
  shot.heading = uint32_t(gMainCamera.heading) & 0xFFFF;
  shot.club = shooter->club;
  shot.fairway = shooter->fairway;
  shot.green = shooter->green;
  shot.wind = shooter->wind;
  shot.rough = shooter->rough > 1 ? 1 : shooter->rough;
  // A fresh record, initialised, given the shooter's ball by assignment:
  // what the assignment keeps goes out as the initialisation leaves it.
  shot.ball.Init();
  shot.ball = *shooter->GetBallState();
  shot.windDirection = gGame && gGame->view ? uint32_t(gGame->view->windDirection) & 0xFFFF : 0;
  uint8_t bytes[kRemoteShotBytes];
  WriteRemoteShot(shot, bytes);
  gComm->Broadcast(gLocalPlayer, bytes, sizeof bytes);
}

int TakePlayerLost(const OwnedCommBlock& block, uint32_t* id) {
  if (!block.valid() || block.length() < 8) return 0;
  const uint32_t sender = block.sender();
  const uint32_t lost = block.Word(4);
  const bool mine = sender == gLocalNetworkId;
  const bool host = gComm && sender == gComm->HostId();
  const bool turn = gCurPlayer && sender == gCurPlayer->networkId;
  // The turn or the honour of the player in play passes to another golfer
  // (the next of the order, or during a hole the farthest from the pin),
  // whose machine tells the others, some of which may not have heard of
  // the departure yet: its word comes before its own turn's or barrier's,
  // and the order and the balls are the same on every machine.
  bool successor = false;
  if (gGame && gGame->roster && gCurPlayer && lost == gCurPlayer->networkId) {
    const Player* p = gGame->roster->GetPlayer(gGame->TurnPassesTo());
    successor = p && p->networkId == sender && sender != lost;
  }
  if (!mine && !host && !turn && !successor && sender != lost) {
    LogRefused("Player lost from a machine that may not say so: dropped");
    return 0;
  }
  *id = lost;
  return 1;
}

bool IsStepFromAnotherMachine(Game* game, intptr_t data) {
  if (!game || !game->IsNetworkGame() || data == 0) return false;
  LogRefused("A step of the round that each machine takes by itself, from another machine: dropped");
  return true;
}

void PostPlayerLost(uint32_t id) {
  uint8_t lost[8];
  putle32(lost, GM_PLAYER_LOST);
  putle32(lost + 4, id);
  if (const intptr_t b = MakeCommBlock(gLocalNetworkId, lost, sizeof lost))
    if (!os::postmessage(gMainWindow, WM_GOLF_MESSAGE, GM_PLAYER_LOST, b)) OwnedCommBlock gone(b);
}

// ------------------------------------------------------------- barriers

void Game::ResetRetryCounts() {
  if (!roster) return;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (Player* p = roster->GetPlayer(i); p && (p->flags & GOLFER_ACTIVE)) p->retryCount = 0;
}

void Game::KillAckTimer() {
  if (gAckTimer) os::killtimer(gMainWindow, gAckTimer);
  gAckTimer = 0;
}

void Game::StartBarrier(uint32_t state) {
  if (!roster) return;
  if (state == GM_SYNC_TURN && (!gCurPlayer || gCurPlayer->networkId != gLocalNetworkId)) return;
  roster->ClearAcks();
  if (gComm) gComm->BroadcastCode(gLocalPlayer, GM_ACK_REQUEST, state);
  gBarrierState = state;
  roster->SetAck(gLocalNetworkId, state);
  gBarrierDone = 0;
  gAckTimer = os::settimer(gMainWindow, kAckTimerId, gCommAckInterval);
  ResetRetryCounts();
}

// After a results board or an opening board (GM_CONTINUE), the owner's
// request has mostly found this machine busy behind the board, answered
// by the pump, and it would ask again only an interval later; all that
// while this machine stands at the barrier with its toolbar hidden and a
// click on it is lost. So the machine answers as soon as it gets here; the
// owner takes the answer only while its barrier for the same state is
// open. Under a dialog the busy answer stands, as the pump gives it.
void Game::ReachBarrier(uint32_t state) {
  if (!gComm || !gCurPlayer || gCommModalDialog.load() || gComm->dialogUp.load()) return;
  const uint32_t owner = gCurPlayer->networkId;
  if (owner == 0 || owner == gLocalNetworkId) return;
  gComm->SendCodeTo(owner, GM_ACK, state);
}

void Game::AnswerAckRequest(const OwnedCommBlock& block) {
  if (!gComm || !block.valid() || block.length() != 8) return;
  if (roster && roster->CountActive() == 1)
    gComm->BroadcastCode(gLocalPlayer, GM_ACK, gGolfState);
  else
    gComm->SendCodeTo(block.sender(), GM_ACK, gGolfState);
}

void Game::ReceiveAck(const OwnedCommBlock& block) {
  if (gBarrierDone || !roster) return;
  // A code message exactly; from a player of this game (one who has just
  // left comes in the acknowledgement posted on its behalf).
  if (!block.valid() || block.length() != 8) return;
  const uint32_t sender = block.sender();
  bool known = false;
  for (int32_t i = 0; i < kRosterSlots; ++i)
    if (Player* p = roster->GetPlayer(i); p && p->networkId == sender && sender != 0) known = true;
  if (!known) return;
  const uint32_t acked = block.Word(4);
  if (acked != gGolfState) {
    // Alive, only behind or busy: its silence does not count.
    if (const int32_t i = roster->FindByNetworkId(sender); i >= 0) roster->GetPlayer(i)->retryCount = 0;
    return;
  }
  if (!IsBarrierState(acked) && acked != GM_PLAYOFF_START) {
    char line[48];
    std::snprintf(line, sizeof line, "Status Message Received: %d", int(acked));
    return;
  }
  roster->SetAck(sender, acked);
  if (!roster->AllAcked(acked)) return;
  switch (acked) {
    case GM_SYNC_TURN:
      Post(GM_TURN_READY);
      break;
    case GM_SHOT_FINISHED:
      if (IsLocalTurn()) Post(GM_SEND_POSITION);
      break;
    case GM_CONTINUE:
      if (IsLocalTurn() && gComm) gComm->BroadcastCode(gLocalPlayer, GM_AFTER_HOLE, 0);
      break;
    case GM_PLAYOFF_START:
      // The shoot-out's tie-breaker: the host draws the spot now.
      if (gInRoundRoot) gCurrentScreen = gInRoundRoot;
      if (IsHost()) Post(GM_PLAYOFF_HOST);
      break;
  }
  gBarrierDone = 1;
  KillAckTimer();
}

void Game::AckTimerTick() {
  if (gBarrierDone) {
    KillAckTimer();
    return;
  }
  if (!IsNetworkGame() || !roster) return;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (!p || !(p->flags & GOLFER_ACTIVE) || p->ackState == gBarrierState) continue;
    if (++p->retryCount >= gCommAckRetries) {
      KillAckTimer();
      char text[64];
      std::snprintf(text, sizeof text, "Communication with %.16s has been lost.", p->name);
      Notice(text, 5000);
      PostPlayerLost(p->networkId);
    } else if (gComm) {
      gComm->SendCodeTo(p->networkId, GM_ACK_REQUEST, gBarrierState);
    }
  }
}

// ----------------------------------------------------------- keep-alive

void Game::StartKeepAlive() {
  if (!IsNetworkGame()) return;
  gKeepAliveTimer = os::settimer(gMainWindow, kKeepAliveTimerId, gCommKeepAliveInterval);
}

void Game::StopKeepAlive() {
  if (!IsNetworkGame() || !gKeepAliveTimer) return;
  os::killtimer(gMainWindow, gKeepAliveTimer);
  gKeepAliveTimer = 0;
}

void Game::ArmKeepAlive() {
  if (!IsNetworkGame() || IsLocalTurn()) return;
  gKeepAliveMisses = 0;
  gKeepAliveArmed = 1;
}

void Game::DisarmKeepAlive() {
  if (!IsNetworkGame() || IsLocalTurn()) return;
  gKeepAliveArmed = 0;
}

void Game::ResetKeepAliveCount() { gKeepAliveMisses = 0; }

void Game::KeepAliveTick() {
  if (!IsNetworkGame() || IsLocalTurn() || !gKeepAliveArmed) return;
  if (uint32_t(++gKeepAliveMisses) >= gCommKeepAliveLimit) {
    gKeepAliveArmed = 0;
    ShowMessageBox("Communication with current player has been lost.", 1);
    Post(GM_END_GAME, 0);
    return;
  }
  if (gComm && gCurPlayer) gComm->SendCodeTo(gCurPlayer->networkId, GM_PING, 0);
}

// ------------------------------------------------------- shot and wind

void Game::ReceiveRemoteShot(const OwnedCommBlock& block) {
  if (IsLocalTurn() || !gCurPlayer) return;
  // Only the machine of the player at the ball plays its shot.
  if (!block.valid() || block.sender() != gCurPlayer->networkId) {
    LogRefused("Remote shot from another machine than the player's: dropped");
    return;
  }
  // A shot is played once, by a machine waiting at the turn: a copy that
  // comes again is not played twice.
  if (gGolfState != GM_SYNC_TURN) {
    LogRefused("Remote shot outside a turn: dropped");
    return;
  }
  RemoteShot shot;
  if (!ReadRemoteShot(block.payload(), block.length(), &shot)) {
    LogRefused("Remote shot refused");
    return;
  }
  gGolfState = GM_REMOTE_SHOT;
  ForgetHeldShotCommand();
  const bool moved = int32_t(shot.heading) != gMainCamera.heading || shot.anchor.x != gMainCamera.focus.x ||
                     shot.anchor.y != gMainCamera.focus.y || shot.anchor.z != gMainCamera.focus.z;
  if (moved) {
    gMainCamera.focus = shot.anchor;
    Camera::SetHeadingAndUpdate(&gMainCamera, int32_t(shot.heading));
    if (gInRoundRoot) RefreshInRoundScreen(1);
  }
  *gCurPlayer->GetBallState() = shot.ball;
  gCurPlayer->club = shot.club;
  gCurPlayer->wind = shot.wind;
  gCurPlayer->fairway = shot.fairway;
  gCurPlayer->green = shot.green;
  gCurPlayer->rough = shot.rough;
  if (view) view->windDirection = int32_t(shot.windDirection);
  // This machine took no turn for the shot: where it starts is recorded
  // here, for the calls after it, in place of this machine's last turn.
  NoteShotStart();
  gCurPlayer->PlayShot();
  ArmKeepAlive();
}

namespace {

// The next turn's wind that came before the shot's position, posted again
// behind the step after the shot (which gives that turn).
void PostEarlyWind() {
  const uint32_t sender = gRound.earlyWindSender;
  if (!sender) return;
  gRound.earlyWindSender = 0;
  uint8_t wind[8];
  putle32(wind, GM_SET_WIND);
  putle32(wind + 4, gRound.earlyWindWord);
  if (const intptr_t again = MakeCommBlock(sender, wind, sizeof wind))
    if (!os::postmessage(gMainWindow, WM_GOLF_MESSAGE, GM_SET_WIND, again)) OwnedCommBlock gone(again);
}

}  // namespace

void Game::SendBallPosition() {
  if (!IsLocalTurn() || !gCurPlayer || !gComm) return;
  BallPosition p;
  p.position = gCurPlayer->GetBallState()->position;
  p.holed = (gCurPlayer->GetBallState()->flags & BALL_HOLED) ? 1 : 0;
  uint8_t bytes[kBallPositionBytes];
  WriteBallPosition(p, bytes);
  gComm->Broadcast(gLocalPlayer, bytes, sizeof bytes);
}

void Game::ReceiveBallPosition(const OwnedCommBlock& block) {
  if (!block.valid() || !gCurPlayer) return;
  // The position closes a shot once, after the shot's barrier: the
  // shooter's own copy comes back while it sends it, the others' while
  // they wait at the barrier. A copy again, or one at another time, would
  // move the ball or give the turn on once more.
  if (block.sender() == gLocalNetworkId) {
    if (gGolfState != GM_SEND_POSITION) {
      LogRefused("Own ball position outside the shot's end: dropped");
      return;
    }
    gGolfState = GM_BALL_POSITION;
    Post(GM_SHOT_DONE);
    PostEarlyWind();
    return;
  }
  // The shooter's machine is the authority, and only it; once he has left,
  // his leaving has closed the shot.
  if (block.sender() != gCurPlayer->networkId || !(gCurPlayer->flags & GOLFER_ACTIVE)) return;
  if (gGolfState != GM_SHOT_FINISHED) {
    LogRefused("Ball position outside the shot's end: dropped");
    return;
  }
  BallPosition remote;
  if (!ReadBallPosition(block.payload(), block.length(), &remote)) return;
  gGolfState = GM_BALL_POSITION;
  BallState* ball = gCurPlayer->GetBallState();
  const Vec3 local = ball->position;
  const uint32_t holed = (ball->flags & BALL_HOLED) ? 1 : 0;
  if (local.x != remote.position.x || local.y != remote.position.y || local.z != remote.position.z ||
      holed != remote.holed) {
    char line[200];
    std::snprintf(line, sizeof line, "Position mismatch: Local: x: %f  y: %f  z: %f, Remote: x: %f  y: %f  z: %f\n",
                  double(local.x), double(local.y), double(local.z), double(remote.position.x),
                  double(remote.position.y), double(remote.position.z));
    CommTrace(line, __FILE__, __LINE__);
    ball->SetPosition(remote.position);
    // The terrain may not give the exact height back: the shooter's stands.
    ball->position = remote.position;
    ball->flags = remote.holed ? (ball->flags | BALL_HOLED) : (ball->flags & ~BALL_HOLED);
  }
  Post(GM_SHOT_DONE);
  PostEarlyWind();
  DisarmKeepAlive();
}

void Game::SendWind(int32_t direction) {
  if (!IsNetworkGame()) {
    if (view) view->windDirection = direction;
    return;
  }
  if (IsLocalTurn() && gComm) gComm->BroadcastCode(gLocalPlayer, GM_SET_WIND, uint32_t(direction) & 0xFFFF);
}

void Game::TakeEarlyWind() {
  const uint32_t sender = gRound.earlyWindSender;
  if (!sender || !IsNetworkGame()) return;
  gRound.earlyWindSender = 0;
  if (IsLocalTurn() || !gCurPlayer || sender != gCurPlayer->networkId) {
    LogRefused("Wind from another machine than the turn's: dropped");
    return;
  }
  const int32_t direction = int32_t(gRound.earlyWindWord & 0xFFFF);
  if (view) view->windDirection = direction;
  gMachine.sharedWind = direction;
}

void Game::ReceiveWind(const OwnedCommBlock& block) {
  if (!block.valid() || block.length() != 8) return;
  // The wind of the turn is drawn by the turn's machine alone.
  if (IsNetworkGame() && (!gCurPlayer || block.sender() != gCurPlayer->networkId)) {
    // The next turn's machine draws the wind as it gives itself the turn,
    // which can be before this machine has: back from the shot's position
    // check, its own step after the shot is still queued behind the wind.
    // Such a wind is put back once, behind that step.
    // A watcher can have it before the shot's position, which comes from
    // the shooter's machine on another way: it waits for the position,
    // and follows that step.
    if (gGolfState == GM_SHOT_FINISHED || gGolfState == GM_SEND_POSITION) {
      gRound.earlyWindSender = block.sender();
      gRound.earlyWindWord = block.Word(4);
      return;
    }
    if (gGolfState == GM_BALL_POSITION && !gWindHeld) {
      gWindHeld = 1;
      if (const intptr_t again = MakeCommBlock(block.sender(), block.payload(), block.length()))
        if (!os::postmessage(gMainWindow, WM_GOLF_MESSAGE, GM_SET_WIND, again)) OwnedCommBlock gone(again);
      return;
    }
    // The turn passes at other moments too (a player lost, a tie-breaker's
    // spot from the host), on word that comes on another way than the next
    // turn's wind: the wind waits for this machine's next turn, and is
    // taken there only if that turn is the sender's (TakeEarlyWind).
    gWindHeld = 0;
    if (gRound.earlyWindSender && gRound.earlyWindSender != block.sender())
      LogRefused("Wind from another machine than the turn's: dropped");
    gRound.earlyWindSender = block.sender();
    gRound.earlyWindWord = block.Word(4);
    return;
  }
  gWindHeld = 0;
  gRound.earlyWindSender = 0;
  const int32_t direction = int32_t(block.Word(4) & 0xFFFF);
  const bool changed = view && view->windDirection != direction;
  if (view) view->windDirection = direction;
  gMachine.sharedWind = direction;
  // The turn was planned on each machine in the wind it had when the turn
  // came there, which the turn's own wind may reach before or after (the
  // round's first wind can come after the first tee is planned, behind the
  // opening board): a person's turn not yet begun is planned again in it,
  // so that every machine shows the same club and aim. The caddie's plan
  // for a person draws no shared random numbers, so the machines' draws
  // stay in step however often each plans.
  const bool beforeTheHole = gGolfState == GM_START_ROUND || gGolfState == GM_CLOSE_FRONT_END ||
                             gGolfState == GM_LOAD_HOLE || gGolfState == GM_REMOTE_SHOT;
  const bool turnShown = gGolfState == GM_SYNC_TURN || gGolfState == GM_SHOW_TURN ||
                         gGolfState == GM_TURN_READY || gGolfState == GM_TAKE_TURN;
  if (changed && IsNetworkGame() && !beforeTheHole && gHoleInfo && !shotInProgress && gCurPlayer &&
      gCurPlayer->IsHuman() && !gCurPlayer->clubByHand && !(gPowerMeter && gPowerMeter->state >= METER_BACKSWING)) {
    gCurPlayer->PlanShot();
    if (turnShown && gInRoundRoot) RefreshInRoundScreen(1);
  }
}

// ------------------------------------------------------------- leavers

void Game::TellOthersOfDeparture(uint32_t id) {
  if (!gComm || !roster) return;
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = roster->GetPlayer(i);
    if (p && (p->flags & GOLFER_ACTIVE) && p->networkId != gLocalNetworkId && p->networkId != id)
      gComm->SendCodeTo(p->networkId, GM_PLAYER_LOST, id);
  }
}

void Game::AbandonRound() {
  if (!IsNetworkGame()) {
    Post(GM_LOAD_FAILED, intptr_t(gLocalNetworkId));
    return;
  }
  if (gComm) gComm->BroadcastCode(gLocalPlayer, GM_LOAD_FAILED, gLocalNetworkId);
  // Nothing of the round can go on here; the error box has said why.
  Post(GM_END_GAME, 1);
}

void Game::NetPlayerLeft(uint32_t id) {
  if (gameOver || !roster) return;
  lastOutcome = OUTCOME_CONCEDED;
  const int32_t index = roster->FindByNetworkId(id);
  const int32_t needed = gameType == GAME_TYPE_STROKE ? 1 : GetMinPlayers();
  if (index < 0) return;
  Player* leaver = roster->GetPlayer(index);
  if (roster->CountActive() > needed) {
    char text[64];
    std::snprintf(text, sizeof text, "%.16s has left the game", leaver->name);
    Notice(text, 5000);
  }
  roster->Deactivate(index);
  leaver->flags |= GOLFER_LEFT;
  if (!(leaver->GetBallState()->flags & BALL_HOLED))
    leaver->SetHoleScore(header.currentRound, header.currentHole, 0, 0);
  const bool told = IsLocalTurn();
  if (told) {
    TellOthersOfDeparture(id);
    if (IsBarrierState(gGolfState)) {
      uint8_t ack[8];
      putle32(ack, GM_ACK);
      putle32(ack + 4, gGolfState);
      if (const intptr_t b = MakeCommBlock(id, ack, sizeof ack)) Post(GM_ACK, b);
    }
  }
  if (roster->CountActive() < needed) {
    dialogOpen = 1;
    if (gCurrentScreen && (gCurrentScreen == gInRoundRoot || gCurrentScreen == gReplayRoot))
      ShowMessageBox("All players have left the game. Now returning to the Main Menu.", 1);
    dialogOpen = 0;
    if (!gameOver) GolfMessage(GM_END_GAME, 1);
    return;
  }
  if (index == header.currentPlayer && honourDue) {
    PassHonour(id);
    return;
  }
  if (index == header.currentPlayer) {
    uint16_t next = kRosterSlots;
    if (roster->NextPlayerOfHole(&next)) {
      if (view) view->RemoveOverlay();
      // The leaver's machine held the turn, so nobody has told the others:
      // the new turn's machine does, ahead of its turn's wind and barrier,
      // so that one that has not heard of the departure yet takes its
      // word (TakePlayerLost) before its turn.
      const Player* p = roster->GetPlayer(next);
      if (!told && p && p->networkId == gLocalNetworkId) TellOthersOfDeparture(id);
      NextTurn(next);
    } else if (gGolfState != GM_BALL_POSITION) {
      // Nobody left to play the hole: it ends as after a shot, unless the
      // leaver's last position has already sent the round there. The wait
      // for his machine is over.
      DisarmKeepAlive();
      Post(GM_SHOT_DONE);
    }
  }
}

// The leaver held the honour of a hole not yet begun (its board may be up,
// or the boards' barrier waiting for his machine, or the change of hole
// queued): the next golfer of the order takes it now, the way the hole's
// end would have given it had the leaver gone before. The hole changes as
// it would have and its first turn is the new holder's; a turn given now
// would be played on the hole just finished, into the change of hole. The
// new holder's machine owns the boards' barrier and tells the others of
// the departure, ahead of its barrier and its turn.
void Game::PassHonour(uint32_t leaver) {
  uint16_t next = roster->TakeNextInOrder();
  for (uint16_t i = 0; next >= kRosterSlots && i < kRosterSlots; ++i)
    if (Player* p = roster->GetPlayer(i); p && p->InPlay()) next = i;
  if (next >= kRosterSlots) return;
  SetCurrentPlayer(&header, next);
  if (honourDue == kHonourSetUp && gCurPlayer) {
    // The hole was set up for the leaver's first shot.
    gCurPlayer->PlanShot();
    RefreshHoleDisplay();
  }
  if (!IsNetworkGame()) return;
  if (IsLocalTurn()) {
    TellOthersOfDeparture(leaver);
    // The leaver's barrier went with him: this machine's takes its place.
    if (gGolfState == GM_CONTINUE) StartBarrier(GM_CONTINUE);
  } else if (gGolfState == GM_CONTINUE) {
    // The wait is for the new owner's machine now, and this machine has
    // come to the barrier.
    ArmKeepAlive();
    ReachBarrier(GM_CONTINUE);
  }
}

// As NextPlayerOfHole and PassHonour find him once the golfer in play has
// gone: the next of the order, else during a hole the farthest from the
// pin by the base rule. A mode's own choice after a ball is holed (skins)
// is not asked, since it changes the game as it chooses: a word it would
// have allowed is refused, and this machine hears of the departure from its
// own link.
uint16_t Game::TurnPassesTo() {
  Player* gone = roster ? roster->GetPlayer(header.currentPlayer) : nullptr;
  if (!gone) return kRosterSlots;
  const uint32_t flags = gone->flags;
  gone->flags &= ~GOLFER_ACTIVE;  // as if he had gone, for the queries below
  uint16_t next = roster->PeekNextInOrder();
  if (next >= kRosterSlots && !honourDue) FarthestToPlay(&next, roster->AllOnGreen());
  gone->flags = flags;
  return next;
}

// ------------------------------------------------------ machine record

void NetRoundContext::Capture() {
  app = gAppMachine;
  machine = gMachine;
  round = gRound;
}

void NetRoundContext::Install() const {
  gAppMachine = app;
  gMachine = machine;
  gRound = round;
}
