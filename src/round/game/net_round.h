// A round in step on several machines: the barriers that every machine
// acknowledges before a turn, after a shot and after the results between
// holes (retried on window timer 0x717), the keep-alive with which the
// waiting machines watch the playing one (timer 0x72c), the shot and the
// ball position as they travel, and the record of one machine's round
// globals. The states that use them are in golf_message.cpp; the Game
// operations are declared in game.h and defined in net_round.cpp.
#pragma once
#include <cstdint>

#include "app/util/app_globals.h"
#include "os/window.h"
#include "round/game/round_state.h"
#include "round/physics/ball_state.h"
#include "round/physics/vector.h"

class ChatWindow;
class CommTransport;
class Game;
class Player;
class Screen;

// The barrier and the keep-alive of this machine.
inline uint32_t& gAckTimer = gRound.ackTimer;              // the running acknowledgement timer's id, 0 when none
inline uint32_t& gBarrierState = gRound.barrierState;      // the state the running barrier waits for
inline int32_t& gBarrierDone = gRound.barrierDone;         // later acknowledgements are ignored
inline uint32_t& gKeepAliveTimer = gRound.keepAliveTimer;  // the keep-alive timer's id, 0 when none
inline int32_t& gKeepAliveMisses = gRound.keepAliveMisses; // probes sent without an answer
inline int32_t& gKeepAliveArmed = gRound.keepAliveArmed;   // the watch is on
inline int32_t& gWindHeld = gRound.windHeld;               // an early wind was put back once

// 1 for the three barrier states.
bool IsBarrierState(uint32_t state);

// The shot as the machine whose turn it is sends it (224 bytes,
// little-endian): code, the main camera's anchor and heading, the club and
// the condition bytes, the shooter's ball state and the wind direction.
constexpr uint32_t kRemoteShotBytes = 224;
struct RemoteShot {
  Vec3 anchor{};
  uint32_t heading = 0;
  uint8_t club = 0, fairway = 0, green = 0, wind = 0, rough = 0;
  BallState ball;
  uint32_t windDirection = 0;
};
void WriteRemoteShot(const RemoteShot& shot, uint8_t* out);
// 1 when the bytes are a shot that can be played: exactly 224 of them, the
// code 0x70F, a club of the bag, condition bytes in range and finite
// numbers where the physics reads them; 0 leaves shot untouched.
int ReadRemoteShot(const uint8_t* in, uint32_t length, RemoteShot* shot);

// The shooter's ball after the shot (20 bytes): code 0x718, x, y, z, holed.
constexpr uint32_t kBallPositionBytes = 20;
struct BallPosition {
  Vec3 position{};
  uint32_t holed = 0;
};
void WriteBallPosition(const BallPosition& p, uint8_t* out);
// 1 for exactly 20 bytes with the code, a finite position and a holed word
// of 0 or 1.
int ReadBallPosition(const uint8_t* in, uint32_t length, BallPosition* p);

// GM_PLAYER_LOST as it arrives: a code message naming the lost player's id
// (*id). Taken (1) only from this machine itself, the session's host, the
// machine of the player in play (which declares lost those that stay
// silent at its barriers), or about the sender itself (a farewell); from
// anybody else it is refused (0), so that no machine can drop another.
class OwnedCommBlock;
int TakePlayerLost(const OwnedCommBlock& block, uint32_t* id);
// Loading the hole, taking the turn, going on after a shot and starting a
// tie-breaker are steps each machine takes by itself; the same code from
// another machine (its sender in data: this machine's own posts carry 0)
// would put this one out of step with the rest. 1, and the refusal logged,
// for such a one in a network game.
bool IsStepFromAnotherMachine(Game* game, intptr_t data);
// Posts GM_PLAYER_LOST about the player to this machine's own game.
void PostPlayerLost(uint32_t id);

// Builds the shot of gCurPlayer's launched ball and sends it to every
// machine; the condition bytes out of range are brought in first. Called
// by Player::PlayShot on the machine whose turn it is.
void SendRemoteShot(Player* shooter);

// One machine's records. Several machines of one process (the round
// tests) each keep one and install it before their messages are handled.
struct NetRoundContext {
  AppMachine app;
  MachineState machine;
  RoundState round;

  // Takes the records as they stand / puts this context's back, whole.
  void Capture();
  void Install() const;
};
