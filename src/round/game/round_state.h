// One machine's state, in one record per lifetime: the machine's (for the
// whole run of the program) and the round's (from the game's creation to
// its end). The globals the game is written against (gGame, gCurPlayer,
// gShotBall, gAimPoint, gGolfState, the barrier and keep-alive, gComm, the
// chat window's) are references into these records, so that a test resets
// a record at once, and several machines of one process (the network round
// tests) each keep their own records and swap them in whole: a global added
// to a record travels with it.
//
// The application's own share (the queue window, the current screen) is
// its record AppMachine (app/util/app_globals.h); the loaded hole's grids
// and score card are the hole's (course/load).
#pragma once
#include <cstdint>
#include <new>

#include "round/physics/ball_state.h"
#include "round/physics/vector.h"

class ChatWindow;
class CommTransport;
class Game;
class Player;

// A ball record that a copy replaces whole: swapping a round's records
// between machines must not merge balls as the ball-state assignment does.
struct WholeBallState {
  BallState ball;
  WholeBallState() = default;
  WholeBallState(const WholeBallState&) = default;
  WholeBallState& operator=(const WholeBallState& other) {
    if (this != &other) new (&ball) BallState(other.ball);
    return *this;
  }
};

// What one machine holds for the whole run of the program.
struct MachineState {
  CommTransport* comm = nullptr;  // the transport of a network game
  ChatWindow* chatWindow = nullptr;
  int32_t chatInputOpen = 0;
  // The last wind direction a network round's turn machine sent; -1 for
  // none. It may come before this machine has made the round's game.
  int32_t sharedWind = -1;
  // A network start-up has brought this machine into the game, whose round
  // starts with the host's GM_START_ROUND: taken once, then cleared.
  int32_t roundStartAwaited = 0;
};

// One machine's round: the game and its player in play, the shot, the
// golf-message state, and the barrier and keep-alive of a network round.
struct RoundState {
  Game* game = nullptr;
  Player* curPlayer = nullptr;
  WholeBallState shotBall;
  Vec3 aimPoint{};
  uint32_t golfState = 0;
  int32_t endingGame = 0;
  int32_t cameraPlaced = 0;
  uint32_t localNetworkId = 0;
  uint16_t localPlayer = 0;
  uint32_t ackTimer = 0;
  uint32_t barrierState = 0;
  int32_t barrierDone = 0;
  uint32_t keepAliveTimer = 0;
  int32_t keepAliveMisses = 0;
  int32_t keepAliveArmed = 0;
  int32_t windHeld = 0;  // a turn's wind that came early waits behind the turn's passing
  uint32_t earlyWindSender = 0;  // a next turn's wind that came before the turn passed here, 0 when none
  uint32_t earlyWindWord = 0;
};

extern MachineState gMachine;
extern RoundState gRound;
inline BallState& gShotBall = gRound.shotBall.ball;  // the ball of the shot in play

// The current game, null while there is none.
inline Game*& gGame = gRound.game;
// The golf-message state being handled last (GM_*).
inline uint32_t& gGolfState = gRound.golfState;
// Set while GM_END_GAME is handled: a second end does nothing.
inline int32_t& gEndingGame = gRound.endingGame;
// The main camera has been placed for the coming turn.
inline int32_t& gCameraPlaced = gRound.cameraPlaced;
// This machine's network id and roster slot (network games).
inline uint32_t& gLocalNetworkId = gRound.localNetworkId;
inline uint16_t& gLocalPlayer = gRound.localPlayer;

// Back to a machine and a round of nothing (tests).
void ResetRoundState();
