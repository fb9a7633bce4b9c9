// The end of every shot: once the ball has stopped, OfferAfterShotOptions
// settles it, classifies where it came to rest and offers the matching
// commands on the toolbar (Ok, Mulligan, Tap-in, Drop, Rehit, Replay,
// Concede, Quit, Save shot); a computer player chooses by itself after
// three seconds. Each command comes back as a golf message, and the
// round's handler calls its routine here, which applies the rule and ends
// in FinishShotCommand (GM_SHOT_FINISHED). Primary thread only.
#pragma once
#include <cstdint>
#include <string>

// What the offer is decided from.
struct AfterShotFacts {
  uint8_t startLie = 0;  // class x 16, under the lie point
  uint8_t finalLie = 0;  // class x 16, of the settled ball
  float pinInches = 0.0f;
  bool holed = false;
  bool human = false;
  bool local = true;  // this machine's turn
  bool network = false;
  bool savedShot = false;  // a saved-shot replay
  bool playoff = false;
  bool skins = false;
  bool shootout = false;
  bool mulligansAllowed = false;
  bool mayTakeMulligan = false;
  bool tapInsAllowed = false;
  bool tapInOption = false;  // the golfer's own tap-in switch
  bool dropAllowed = false;
  bool saveAllowed = false;
};

// The toolbar rows offered (bit 1 << row): shown is what this machine
// shows; accepted is what the current player's machine may send now, the
// same conditions without the turn test.
struct AfterShotOffer {
  uint32_t shown = 0;
  uint32_t accepted = 0;
};
AfterShotOffer ComputeAfterShotOffer(const AfterShotFacts& facts);
// The round's trace line of an offer: the commands on show that end the
// shot, by their buttons' names ("after shot: the toolbar offers Drop,
// Rehit"), or "no command" when none is on show here.
std::string AfterShotTrace(uint32_t shown);

// The lie classes of the course: water, a hazard (water or E.S.H.), E.S.H.
// and out of bounds, each with the course's own classes.
bool LieIsWater(uint8_t lie);
bool LieIsEsh(uint8_t lie);
bool LieIsOutOfBounds(uint8_t lie);

// After Player::PlayShot and after each replay.
void OfferAfterShotOptions();
// The commands of GM_OK, GM_TAP_IN, GM_REHIT, GM_MULLIGAN, GM_DROP and
// GM_CONCEDE; the argument is unused.
void OnShotOkCommand(int32_t unused);
void OnTapInCommand(int32_t unused);
void OnRehitCommand(int32_t unused);
void OnMulliganCommand(int32_t unused);
void OnDropCommand(int32_t unused);
void OnConcedeCommand(int32_t unused);
// The common end: the views back, no shot in progress, the toolbar's
// commands hidden, no current screen, GM_SHOT_FINISHED posted.
void FinishShotCommand();

// A received after-shot command (GM_OK ... GM_CONCEDE) with the sender the
// message carries: true when it may be applied, that is when it is one of
// the commands offered now and, in a network game, comes from the current
// player's machine. Anything else is traced and dropped, except a command
// of the player's machine that comes while its shot still plays here: that
// one is held, and posted again once the shot has come to rest and its
// commands are offered.
bool AcceptShotCommand(uint32_t code, uintptr_t sender);
// A held command is forgotten (a new shot, the shot's end).
void ForgetHeldShotCommand();

// Balls picked up on the hole (the concede command); reset by the hole's
// advance.
extern int32_t gPickupCount;
// 1 while the shot may be kept as a highlight.
extern int32_t gShotSaveAllowed;
// Set by the concede command: the finish leaves the toolbar alone once.
extern int32_t gSkipToolbarRefresh;
// The commands a peer may send now (AfterShotOffer::accepted); 0 once the
// shot is finished.
extern uint32_t gAcceptedShotCommands;
// The computer player's pause before it chooses, in ms, and the clock it
// waits on (tests give their own).
constexpr uint32_t kComputerChoiceMs = 3000;
extern uint32_t (*gAfterShotClock)();
