// The round's state machine: every state is a golf message posted to the
// queue window; the handler records the state it enters, does its work and
// posts the next one. Nothing is called across states directly, so the
// order of play is the order of the message queue.
#include <cstdio>

#include "app/audio/game_audio.h"
#include "app/audio/speech.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/log.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "app/util/timeout.h"
#include "course/load/hole_loader.h"
#include "course/anim/anim_list.h"
#include "course/terrain/hole_render.h"
#include "course/view/game_view.h"
#include "front/highlights.h"
#include "front/main_menu.h"
#include "front/message_box.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "os/message.h"
#include "os/time.h"
#include "os/window.h"
#include "round/game/game.h"
#include "round/game/net_round.h"
#include "roundui/chat_window.h"
#include "round/physics/ball_state.h"
#include "round/physics/surface.h"
#include "round/physics/vector.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/target_arc.h"
#include "roundui/after_shot.h"
#include "roundui/commentary/commentary.h"
#include "roundui/golfer_overlay.h"
#include "roundui/in_round_screen.h"
#include "roundui/power_meter.h"
#include "roundui/screen_root.h"
#include "roundui/toolbar.h"

// The states that carry a received block, which the handler owns.
bool CarriesBlock(uint32_t state) {
  switch (state) {
    case GM_CHAT:
    case GM_REMOTE_SHOT:
    case GM_ACK:
    case GM_ACK_REQUEST:
    case GM_BALL_POSITION:
    case GM_PLAYOFF_SETUP:
    case GM_RELAYED_BLOCK:
    case GM_SET_WIND:
    case GM_PLAYER_LOST:
      return true;
    default:
      return false;
  }
}

namespace {

void HideScreenControls() {
  if (!gCurrentScreen) return;
  gCurrentScreen->ShowAll(0);
  gCurrentScreen->EnableAll(0);
}

void ShowScreenControls() {
  if (!gCurrentScreen) return;
  gCurrentScreen->ShowAll(1);
  gCurrentScreen->EnableAll(1);
}

// The farewell of a machine that ends its network game is let go first.
constexpr uint32_t kFarewellMs = 2000;

void CopyDrawnToErase() {
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erase = &gOffscreens[gEraseOffscreen];
  if (drawn->window && erase->window) CopyBufferRect(erase, &drawn->rect, drawn, &drawn->rect);
  if (drawn->window) InvalidateScreenRect(&drawn->rect);
}

}  // namespace

void Game::GolfMessage(uint32_t state, intptr_t data) {
  // A received block is this handler's whatever the state does with it.
  OwnedCommBlock block(CarriesBlock(state) ? data : 0);

  if (gameType == GAME_TYPE_SAVED_SHOT) {
    // The replay answers its Ok only: it ends, gives the previous game and
    // player back as it goes, and the highlights open again.
    if (state == GM_OK && roundRunning) {
      EndRound();
      roundRunning = 0;
      delete this;
      gInputBlocked = 0;
      OpenHighlightsScreen();
    }
    return;
  }
  if (!roundRunning) return;

  switch (state) {
    case GM_START_ROUND:
      // A network round starts once for the start-up that led to it: the
      // host's start again while the round is under way would begin it
      // anew here, with the game it already plays.
      if (IsNetworkGame()) {
        if (!gMachine.roundStartAwaited) {
          LogRefused("Start of the round while the round is under way: dropped");
          break;
        }
        gMachine.roundStartAwaited = 0;
        // A turn's wind held from the game before (it ended before that
        // turn came here) is no wind of this game's turns.
        gRound.earlyWindSender = 0;
        gWindHeld = 0;
      }
      gGolfState = state;
      if (IsNetworkGame() && gComm) gComm->CloseLobby();
      lastOutcome = OUTCOME_ACCEPTED;
      gEndingGame = 0;
      // Nobody has picked up in this round yet, whatever the game before
      // was left with (its hole ended early by End game).
      gPickupCount = 0;
      // The network start screens start the round with this state alone
      // (not through StartRound), on a game made from the one before: the
      // round that starts is not over, whatever the last one was.
      gameOver = 0;
      // The first golfer of the order has the first tee's honour.
      honourDue = kHonourBeforeSetUp;
      // A network game's golfers come with their records from the game
      // before, a shoot-out's elimination in them: in this game all play.
      if (IsNetworkGame() && roster) roster->ReadmitAll();
      // The roster comes with what its players won in the game before (a
      // skins game's money and skins, a tournament's prize; a network
      // golfer's record carries none, so a slot keeps its last golfer's):
      // a new game starts with nothing won. A resumed one keeps its file's.
      if (roster && (IsNetworkGame() || !holeRestarted))
        for (int32_t i = 0; i < kRosterSlots; ++i)
          if (Player* p = roster->GetPlayer(i)) p->money = 0, p->skins = 0;
      if (IsNetworkGame() && gComm) {
        gLocalNetworkId = gComm->GetPlayerId();
        if (Player* me = roster ? roster->GetPlayer(localPlayer) : nullptr) me->networkId = gLocalNetworkId;
        if (roster) roster->PrepareForRound();
      }
      // Every machine takes the wind from the turn's machine, this one too.
      // Another machine's may have come before this game was made here.
      if (!IsNetworkGame() || IsLocalTurn())
        SendWind(int32_t(Random31() % 65536));
      else if (view && gMachine.sharedWind >= 0)
        view->windDirection = gMachine.sharedWind;
      if (gCurrentScreen) {
        Screen* front = gCurrentScreen;
        gCurrentScreen = nullptr;
        delete front;
      }
      StartKeepAlive();
      Post(GM_CLOSE_FRONT_END);
      break;

    case GM_CLOSE_FRONT_END:
      gGolfState = state;
      CloseFrontEnd();
      Post(GM_LOAD_HOLE);
      break;

    case GM_LOAD_HOLE:
      if (IsStepFromAnotherMachine(this, data)) break;
      gGolfState = state;
      gInputBlocked = 1;
      if (const ErrorCode err = LoadHoleData(); err == ERR_NONE) {
        CreateScorecard();
        if (gVoiceProcessor) gVoiceProcessor->BlockRecording(0);
        Post(GM_SETUP_HOLE);
      } else {
        ShowHoleLoadError(err);
        AbandonRound();
      }
      break;

    case GM_LOAD_FAILED:
      gGolfState = state;
      // Nothing more of the round runs: every later message is ignored.
      // The player goes where the end of a round leads (the main menu),
      // not left before an empty screen with nothing to press.
      EndRound();
      gInputBlocked = 0;
      LeaveRoundOrExit();
      break;

    case GM_NEXT_HOLE: {
      gGolfState = state;
      gInputBlocked = 1;
      UnlockHoleGrids();
      const ErrorCode err = LoadHoleData();
      if (err != ERR_NONE) {
        // A hole that cannot load ends the round as the first one does: it
        // is never set up unloaded.
        ShowHoleLoadError(err);
        AbandonRound();
        break;
      }
      ClearShotSpots();
      Post(GM_SETUP_HOLE);
      break;
    }

    case GM_SETUP_HOLE:
      gGolfState = state;
      HideScreenControls();
      SetupHole();
      if (!gInRoundRoot) {
        // The first hole's set-up builds the round's screen: without it
        // there is no golfer, no toolbar and no turn to play, and nothing
        // would take the player out of the round. Its box has told why.
        AbandonRound();
        break;
      }
      if (honourDue) honourDue = kHonourSetUp;
      RefreshHoleDisplay();
      if (header.currentHole == header.firstHole && header.currentRound == 0 && !playoff) {
        gInputBlocked = 0;
        ShowOpeningScreen();
        gInputBlocked = 1;
      } else {
        Post(GM_SHOW_TURN);
      }
      break;

    case GM_SHOW_TURN:
      gGolfState = state;
      honourDue = kHonourNone;
      SetAnimationsSuspended(0);
      CopyDrawnToErase();
      HideScreenControls();
      // The golfer at address, for the turn's player and the view now.
      if (gAddressOverlay) GolferAddressOverlay::Prepare(gAddressOverlay, gCurPlayer);
      roundRunning = 1;
      if (gToolbarStrip) {
        gToolbarStrip->UpdateTurnButtons(0);
        gToolbarStrip->UpdateActionButtons(0);
      }
      SetExcludeRect(nullptr, 0);
      Post(GM_SYNC_TURN);
      StartWindAmbience(gCurPlayer ? gCurPlayer->GetWindSetting() : 0);
      break;

    case GM_SYNC_TURN:
      gGolfState = state;
      if (!IsNetworkGame()) {
        Post(GM_TURN_READY);
      } else if (IsLocalTurn()) {
        StartBarrier(state);
      } else {
        // The playing machine's turn shows here while it is played there.
        gInputBlocked = 1;
        ShowScreenControls();
        if (gToolbarStrip) {
          gToolbarStrip->UpdateActionButtons(0);
          gToolbarStrip->UpdateTurnButtons(1);
        }
        Toolbar::Redraw(0);
        ShowInRoundScreen();
        FlushScreen();
        gInputBlocked = 0;
        ArmKeepAlive();
      }
      break;

    case GM_TURN_READY:
      gGolfState = state;
      Post(GM_TAKE_TURN);
      break;

    case GM_TAKE_TURN:
      if (IsStepFromAnotherMachine(this, data)) break;
      gGolfState = state;
      gInputBlocked = gDemoMode ? 0 : 1;
      // Shown before the view composes its panels, so that the meter is
      // part of the composition.
      if (gPowerMeter) gPowerMeter->Show(1, 0);
      ShowInRoundScreen();
      ShowScreenControls();
      if (gToolbarStrip) {
        gToolbarStrip->UpdateActionButtons(0);
        if (!gDemoMode) gToolbarStrip->UpdateTurnButtons(1);
      }
      Toolbar::Redraw(0);
      FlushScreen();
      if (gPowerMeter) gPowerMeter->Show(1, 1);
      // A human golfer on this machine aims with the arc, shown from here on.
      if (gTargetArc && gCurPlayer && gCurPlayer->IsHuman() && IsLocalTurn() && !gDemoMode) {
        gTargetArc->Refresh(gCurPlayer->clubByHand == 0 ? 1 : 0, 0);
        TraceAim("turn");
      }
      DiscardSpeechIfIdle();
      // Where this shot starts, for the calls after it, also when the
      // comment before it is left out: what the one before last recorded
      // was another golfer's ball.
      NoteShotStart();
      if ((gameType == GAME_TYPE_SKINS || gameType == GAME_TYPE_TOURNAMENT || gameType == GAME_TYPE_NET_TOURNAMENT) &&
          header.currentPlayer == 0 && gCurPlayer && gCurPlayer->GetBallState()->GetLie() == LIE_TEE &&
          header.currentHole == header.firstHole && header.currentRound == 0 && !holeRestarted)
        CommentBeforeShot();
      if (lastOutcome != OUTCOME_MULLIGAN && lastOutcome != OUTCOME_REHIT && !gSpeechQueue)
        CommentBeforeShotIfEnabled();
      if (gCurPlayer) gCurPlayer->TakeTurn();
      gInputBlocked = 0;
      break;

    case GM_QUIT:
      Post(GM_END_GAME, 0);
      break;

    case GM_REMOTE_SHOT:
      // The shooter's own copy, and any outside a network round, is dropped.
      if (IsNetworkGame()) ReceiveRemoteShot(block);
      break;

    case GM_BALL_POSITION:
      if (IsNetworkGame()) ReceiveBallPosition(block);
      break;

    case GM_SEND_POSITION:
      gGolfState = state;
      SendBallPosition();
      break;

    case GM_ACK_REQUEST:
      AnswerAckRequest(block);
      break;

    case GM_ACK:
      ReceiveAck(block);
      break;

    case GM_PING:
      if (gComm && data) gComm->SendCodeTo(uint32_t(data), GM_PING_REPLY, 0);
      break;

    case GM_PING_REPLY:
      ResetKeepAliveCount();
      break;

    case GM_CHAT:
      if (gChatWindow && block.valid()) gChatWindow->AddReceivedMessage(block.payload(), block.length());
      break;

    case GM_STATUS: {
      char line[48];
      std::snprintf(line, sizeof line, "Current Status: %d", int(gGolfState));
      break;
    }

    case GM_TAP_IN:
      if (!AcceptShotCommand(state, uintptr_t(data))) break;
      DisarmKeepAlive();
      OnTapInCommand(0);
      gCameraPlaced = 0;
      break;

    case GM_SHOT_DONE:
      if (IsStepFromAnotherMachine(this, data)) break;
      if (gInRoundRoot) {
        gCurrentScreen = gInRoundRoot;
        gInRoundRoot->EnableAll(0);
        gInRoundRoot->ShowAll(0);
      }
      AfterShot();
      break;

    case GM_GAME_OVER:
      gGolfState = state;
      OnGameOver();
      break;

    case GM_END_GAME:
      gInputBlocked = 0;
      if (gEndingGame) break;
      gEndingGame = 1;
      gGolfState = state;
      KillAckTimer();
      if (data == 0 && IsNetworkGame() && gComm) {
        // The others drop this machine; the farewell is given time to leave.
        BeginWaitCursor();
        gComm->BroadcastCode(gLocalPlayer, GM_PLAYER_LOST, gLocalNetworkId);
        os::sleepms(kFarewellMs);
        SetWaitCursor(0);
      }
      EndRound();
      StopComm();
      {
        // What the round left queued is dropped unhandled, golf messages
        // included.
        os::Msg m;
        while (os::peekmessage(&m, gMainWindow, 0x0400, 0x83FF, os::PM_REMOVE)) {
          if (m.message == WM_GOLF_MESSAGE && CarriesBlock(uint32_t(m.wp))) OwnedCommBlock dropped(m.lp);
        }
      }
      StopKeepAlive();
      gEndingGame = 0;
      LeaveRoundOrExit();
      break;

    case GM_SHOT_FINISHED:
      gGolfState = state;
      if (!IsNetworkGame()) {
        gCameraPlaced = 0;
        Post(GM_SHOT_DONE);
      } else if (IsLocalTurn()) {
        StartBarrier(state);
      } else {
        ArmKeepAlive();
      }
      break;

    case GM_MULLIGAN:
      if (!AcceptShotCommand(state, uintptr_t(data))) break;
      OnMulliganCommand(0);
      break;
    case GM_REHIT:
      if (!AcceptShotCommand(state, uintptr_t(data))) break;
      DisarmKeepAlive();
      OnRehitCommand(0);
      break;
    case GM_DROP:
      if (!AcceptShotCommand(state, uintptr_t(data))) break;
      DisarmKeepAlive();
      OnDropCommand(0);
      gCameraPlaced = 0;
      break;
    case GM_OK:
      if (!AcceptShotCommand(state, uintptr_t(data))) break;
      DisarmKeepAlive();
      OnShotOkCommand(0);
      gCameraPlaced = 0;
      break;
    case GM_CONCEDE:
      if (!AcceptShotCommand(state, uintptr_t(data))) break;
      if (IsNetworkGame() && !IsLocalTurn()) {
        DisarmKeepAlive();
        char text[48];
        std::snprintf(text, sizeof text, "%.16s has conceded.", gCurPlayer ? gCurPlayer->name : "");
        ShowMessageBox(text, 1, 1, nullptr, 5000);
      }
      OnConcedeCommand(0);
      break;

    case GM_CONTINUE:
      gGolfState = state;
      if (!IsNetworkGame()) {
        Post(GM_AFTER_HOLE);
        break;
      }
      if (IsLocalTurn()) {
        StartBarrier(state);
      } else {
        ArmKeepAlive();
        ReachBarrier(state);
      }
      BeginWaitCursor();
      break;
    case GM_AFTER_HOLE:
      if (IsNetworkGame()) {
        // The owner of the boards' barrier sends it once the barrier is
        // complete, and this machine waits for it at the boards' end; any
        // other, or a copy of it, would show the boards' sequel again or
        // out of turn. Taking it marks the wait over.
        if (!gCurPlayer || uint32_t(data) != gCurPlayer->networkId || gGolfState != GM_CONTINUE) {
          LogRefused("After-hole step not from the barrier's owner at the boards' end: dropped");
          break;
        }
        gGolfState = state;
      }
      OnAfterHoleScreens();
      break;

    case GM_SET_WIND:
      ReceiveWind(block);
      break;

    case GM_SKIP_HOLE: {
      // Only a practice round skips a hole.
      if (gameType != GAME_TYPE_PRACTICE) break;
      gGolfState = state;
      CommentPickUp(5);
      int more = 0;
      AdvanceHole(&more);
      if (more) break;
      RestartTimeout(1);
      SetAnimationsSuspended(0);
      EndRound();
      LeaveRoundOrExit();
      break;
    }

    case GM_CONNECTION_LOST:
      gInputBlocked = 0;
      if (gameOver) break;
      if (IsNetworkGame())
        ShowMessageBox(gModemLink ? "You have lost communication with your opponent!"
                                  : "You have lost communication with your opponent(s)!",
                       1);
      GolfMessage(GM_END_GAME, data);
      break;

    case GM_PLAYER_LEFT:
    case GM_PLAYER_LOST: {
      uint32_t id = uint32_t(data);
      if (state == GM_PLAYER_LOST && !TakePlayerLost(block, &id)) break;
      // This machine's own farewell (or load failure) comes back to it too.
      if (id == gLocalNetworkId && (IsNetworkGame() || state == GM_PLAYER_LOST)) break;
      if (gameOver) break;
      if (!IsNetworkGame()) {
        lastOutcome = OUTCOME_CONCEDED;
        Post(GM_END_GAME, 0);
        break;
      }
      if (state == GM_PLAYER_LOST && gComm) gComm->DropPlayer(id);
      NetPlayerLeft(id);
      break;
    }

    case os::WM_TIMER:
      if (dialogOpen) break;
      if (gAckTimer && uint32_t(data) == gAckTimer)
        AckTimerTick();
      else if (gKeepAliveTimer && uint32_t(data) == gKeepAliveTimer)
        KeepAliveTick();
      break;

    default:
      // Chat, acknowledgements, positions, pings and the shoot-out's states
      // belong to the network round and the modes; their blocks are freed.
      break;
  }
}
