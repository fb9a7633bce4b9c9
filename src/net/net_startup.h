// The network game's start-up: once the players have met (in the host's
// club-house, or on a modem call), the host gathers every player's golfer
// record, builds the one Game that every machine will play, sends it to
// each with that machine's roster slot, waits until all are ready and
// starts the round with GM_START_ROUND.
//
// Everything here runs on the primary thread, in the screens' idle steps,
// with waits that pop gCommQueue (filled by the comm thread) and keep the
// wait cursor going. The waits read the time and pause through
// gStartupClock, so that the time-outs can be driven by a test.
//
// Every start-up record from the network is checked before it is used:
// its exact size, its counts and indices in range, the golfer names it
// carries made safe for display (they never name a file here), and the
// settings stream read only within the block. Senders are checked too: a
// joiner takes the set-up, the cancel and the ready query from the host
// alone, and the host takes golfer records only from the group.
#pragma once
#include <cstdint>
#include <vector>

#include "os/window.h"

class Game;

// Sizes of the start-up records.
constexpr uint32_t kPlayerInfoModemBytes = 929;
constexpr uint32_t kPlayerInfoClubBytes = 933;
constexpr uint32_t kPlayerInfoBuffer = 2000;
constexpr uint32_t kGameSetupHeaderBytes = 32;
constexpr uint32_t kGameSetupBytes = 7500;
constexpr uint32_t kMaxSetupStream = kGameSetupBytes - kGameSetupHeaderBytes;  // 7468
constexpr uint32_t kCallerNameMax = 15;

// The waits' time-outs, in milliseconds.
constexpr uint32_t kCollectIdleMs = 60000;   // host: no golfer record for this long
constexpr uint32_t kReadyIdleMs = 30000;     // host: no ready answer for this long
constexpr uint32_t kJoinReadyMs = 20000;     // joiner: the ready query must come by then
constexpr uint32_t kModemInfoMs = 20000;     // modem host: each golfer record
constexpr uint32_t kModemCallerReadyMs = 15000;
constexpr uint32_t kModemHostReadyMs = 60000;
constexpr uint32_t kPeerMeshMs = 60000;      // host: the group connects to each other
constexpr uint32_t kWelcomeWaitMs = 30000;   // host: the game server gives the session its id

// The start-up's time: the tick count and a pause of one wait round (which
// also moves the wait cursor). Null is the system's clock.
class StartupClock {
 public:
  virtual ~StartupClock() = default;
  virtual uint32_t Now();
  virtual void Pause(uint32_t ms);
};
extern StartupClock* gStartupClock;
uint32_t StartupNow();
void StartupPause(uint32_t ms);

// PLAYER_INFO as read: the form (929 modem, 933 club-house), the sender's
// player count (club-house form) and the 924-byte golfer record.
struct PlayerInfoView {
  uint32_t length = 0;
  uint32_t count = 0;
  const uint8_t* golfer = nullptr;
};
// 1 for exactly 929 or 933 bytes with the code, and in the club-house form a
// count of 1 to 4.
int ReadPlayerInfo(const uint8_t* bytes, uint32_t length, PlayerInfoView* out);
// The club-house form (count >= 1) or the modem form (count 0) of the
// golfer record, into out (sized to the form).
void WritePlayerInfo(const uint8_t* golfer, uint32_t count, std::vector<uint8_t>* out);

// GAME_SETUP as read.
struct GameSetupView {
  uint32_t origin = 0;
  uint32_t gameType = 0;
  uint32_t recipient = 0;
  const uint8_t* stream = nullptr;
  uint32_t streamLength = 0;
};
// 1 for the code, a length from 36 to 7,500, a known game type and a
// recipient slot 0 to 3; the stream is the bytes after the header.
int ReadGameSetup(const uint8_t* bytes, uint32_t length, GameSetupView* out);

// STARTUP_CALLER_NAME: the name cut to 15 characters and terminated; 0 for
// a block too short for the code and one character, or another code.
int ReadCallerName(const uint8_t* bytes, uint32_t length, char name[16]);

// A golfer name from another machine made fit to show: one that a golfer's
// name field could not have taken (a control character, a character no
// file name holds, "..", all blanks, the operator's) becomes "Golfer"; any
// other, digits and punctuation included, stays as the player typed it.
void MakeRemoteNameSafe(char name[16]);

// The local golfer (roster slot 0) made ready to send: its level kept over
// a fresh read of the roster's golfer files, the net player name as its
// player name; its 924-byte record into out.
void PrepareLocalGolfer(Game* game, std::vector<uint8_t>* out);

// What a start-up step asks of the screen that ran it.
enum StartupResult {
  STARTUP_NONE = 0,    // nothing happened (or it was ignored)
  STARTUP_STAYS,       // failed or waits; the screen stays (a box was shown)
  STARTUP_LEAVES,      // failed; the screen leaves (CancelClubHouse, a box shown)
  STARTUP_MAIN_MENU,   // failed; back to the main menu (modem)
  STARTUP_STARTED,     // this machine is in the game
  STARTUP_RESET,       // modem: failed (a box was shown); the screen resets
  STARTUP_LOST,        // modem: the connection was lost (a box was shown);
                       // the screen resets and shows it
};

// A popped start-up entry's code (the ready family carries it in the second
// parameter), and an entry that is not wanted freed with the block it holds.
uint32_t StartupEntryCode(const os::Msg& m);
void FreeStartupEntry(const os::Msg& m);

// Club-house host. The group is the On The Tee list's ids in order, the
// host's own among them; proShop the ids still in the Pro Shop list.
struct HostGroup {
  std::vector<uint32_t> tee;
  std::vector<uint32_t> proShop;
};
// The host's start and leave guards (cleared when the club-house opens) and
// its started mark.
extern int gHostStartRunning;
extern int gHostStarted;
// The whole start from the tee-off (or the group's all-ready): gathers the
// records, sends the game, waits for ready and broadcasts GM_START_ROUND.
// STARTUP_STAYS when there are too few players, the host is not in the
// group or a player's count differs; STARTUP_LEAVES on the other failures.
StartupResult StartHostedGame(const HostGroup& group);

// Club-house joiner: the started flag, and the one start-up queue entry its
// idle step takes (the answer to the golfer request, the game set-up, or
// the host's cancel). STARTUP_LEAVES after a box.
extern int gJoinStarted;
extern int gJoinStartupBegun;
StartupResult JoinerStartupEntry();
void SendClubHousePlayerInfo(uint32_t requester);
// Takes the block.
StartupResult JoinHostedGame(intptr_t block);

// Modem pair: the host (player 1) once the caller's name came, and the
// caller's steps for the host's hello, its request for the caller's golfer
// and its game set-up (the modem screen's pump pops the entries). The modem
// screen resets itself on STARTUP_STAYS and leaves on STARTUP_MAIN_MENU.
extern int gModemStartRunning;
extern int gModemStarted;
extern int gModemCallerLevel;
extern char gModemCallerName[16];  // as the caller sent it, made safe
// Takes the block.
StartupResult StartModemGame(intptr_t callerNameBlock);
// The caller's golfer at the level (out of range: amateur) and its name to
// the host.
void ModemCallerHello(uint32_t level);
// The caller's golfer record to the host that asked.
void ModemCallerPlayerInfo(uint32_t requester);
// The host's game taken, the course set and the ready query answered.
// Takes the block.
StartupResult ModemCallerGameSetup(intptr_t block);

