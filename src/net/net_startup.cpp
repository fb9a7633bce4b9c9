/*
 * Starts a network round, over the club-house network or between a modem pair. The host collects a
 * golfer record from each other player, sends the finished game as a GAME_SETUP block with the
 * recipient's slot in it, asks for readiness and then broadcasts GM_START_ROUND; the joiner or
 * caller answers these steps in the same order. Incoming entries are popped from gCommQueue, and
 * one that carries a block must be taken by an OwnedCommBlock or freed. Waits run on StartupNow
 * and StartupPause, and the host's running and started flags keep a start from being entered
 * twice.
 */
#include "net/net_startup.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/audio/ambience.h"
#include "app/util/app_globals.h"
#include "roundui/screen_root.h"
#include "app/util/cursor.h"
#include "app/util/log.h"
#include "front/message_box.h"
#include "lib/sys/byteorder.h"
#include "net/comm.h"
#include "net/comm_block.h"
#include "net/modem_screen.h"
#include "net/modem_startup.h"
#include "net/net_golfer.h"
#include "net/net_transport.h"
#include "os/time.h"
#include "round/files/golfer_file.h"
#include "round/files/record_buffer.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/game/round_state.h"
#include "round/player/player.h"
#include "round/player/roster.h"

// Null means the system clock. A clock set here replaces both the time and the pauses of the waits
// below, and must outlive its use because only the pointer is kept.
StartupClock* gStartupClock = nullptr;
// Set while StartHostedGame is at work and cleared on each way out of it; gHostStarted is set only
// once the round is really starting.
int gHostStartRunning = 0;
int gHostStarted = 0;
int gJoinStarted = 0;
int gJoinStartupBegun = 0;
int gModemStartRunning = 0;
int gModemStarted = 0;
int gModemCallerLevel = 0;
// The name the caller sent, already made safe; the host shows it when the caller fails to answer.
char gModemCallerName[16] = {};

uint32_t StartupClock::Now() { return os::ticks(); }
// Each pause also moves the wait cursor on, so long waits are cut into short pauses (10 x 100 ms,
// not one of 1000) to keep it turning.
void StartupClock::Pause(uint32_t ms) {
  StepWaitCursor();
  os::sleepms(ms);
}

uint32_t StartupNow() {
  static StartupClock system;
  return (gStartupClock ? gStartupClock : &system)->Now();
}
void StartupPause(uint32_t ms) {
  static StartupClock system;
  (gStartupClock ? gStartupClock : &system)->Pause(ms);
}

namespace {

void Trace(const char* text) { CommTrace(text, __FILE__, __LINE__); }

void Box(const char* text) { ShowMessageBox(text, 1); }

// 1 blocks voice recording and 0 lets it go on again; without a voice processor there is nothing
// to do.
void BlockVoice(int flag) {
  if (gVoiceProcessor) gVoiceProcessor->BlockRecording(flag);
}

// The signed difference keeps the test right when the tick count wraps. With a deadline of 0x10
// and a clock at 0xFFFFFFF0 the difference is -32, so the deadline has not passed, although the
// clock is the larger number. Waits must stay below 2^31 ms for this to hold.
bool Passed(uint32_t deadline) { return int32_t(StartupNow() - deadline) >= 0; }

// This machine goes into the game: its round starts with the host's
// GM_START_ROUND, which the round takes once (before the phase lets it in).
void EnterTheGame() {
  // Set before the phase changes, so that the flag is already up when the phase begins to admit
  // the start code.
  gMachine.roundStartAwaited = 1;
  SetCommPhase(COMM_PHASE_IN_GAME);
}

void FreeEntry(const os::Msg& m) { FreeStartupEntry(m); }
uint32_t EntryCode(const os::Msg& m) { return StartupEntryCode(m); }

// The type comes from another machine, so it is checked here before CreateGame sees it.
bool KnownGameType(uint32_t type) { return type <= GAME_TYPE_SHOOTOUT || type == GAME_TYPE_NET_TOURNAMENT; }

// The 924-byte record into roster slot i; the names it carries made safe.
void TakeGolferRecord(Game* game, int32_t slot, const uint8_t* record) {
  Player* p = game->roster ? game->roster->GetPlayer(slot) : nullptr;
  if (!p) return;
  RecordBuffer in(record, kGolferStreamBytes);
  p->ReadFromStream(&in);
  MakeRemoteNameSafe(p->name);
  MakeRemoteNameSafe(p->netName);
}

// Another machine's record, taken only with its indices in range (else
// false, the slot untouched).
bool ReadGolferInto(Game* game, int32_t slot, const uint8_t* record) {
  // The record is read twice: first into a scratch player to test its ranges, then into the slot.
  // Reading straight into the slot would leave a refused record in the roster.
  Player read;
  RecordBuffer probe(record, kGolferStreamBytes);
  read.ReadFromStream(&probe);
  if (!GolferRecordInRange(read)) return false;
  TakeGolferRecord(game, slot, record);
  return true;
}

void ChooseHolesFor(Game* game, int32_t players) {
  // A shoot-out chooses its holes by the number of players, so it has to be told how many take
  // part; other games choose without it.
  if (auto* s = dynamic_cast<ShootoutGame*>(game))
    s->ChooseHoles(players);
  else
    game->ChooseHoles();
}

// The game settings stream of the game as the host sends it; empty when it
// does not fit the set-up block.
bool BuildGameSetup(Game* game, uint32_t bufferBytes, std::vector<uint8_t>* out) {
  RecordBuffer stream;
  if (game->SaveToStream(&stream) != ERR_NONE || stream.Size() > kMaxSetupStream) return false;
  const uint32_t n = uint32_t(stream.Size());
  // A size of 0 asks for a block just long enough: header, stream and four zero bytes. A given
  // size pads the rest with zeros. Either way the recipient's slot at offset 28 stays 0 here, and
  // the caller writes it before each send.
  out->assign(bufferBytes ? bufferBytes : kGameSetupHeaderBytes + n + 4, 0);
  uint8_t* b = out->data();
  putleint(b + 0, GAME_SETUP, 4);
  putleint(b + 8, 1, 4);
  putleint(b + 12, gComm ? gComm->GetPlayerId() : 0, 4);
  putleint(b + 16, gLocalPlayer, 4);
  putleint(b + 24, game->gameType, 4);
  // The roster's player ids travel in the stream; the club-house block is
  // zero after it.
  std::memcpy(b + kGameSetupHeaderBytes, stream.Bytes().data(), n);
  return true;
}

// A joiner's or caller's game from the host's set-up: the game made,
// loaded within the block, this machine's slot taken. 0 on a bad block.
int TakeGameSetup(const OwnedCommBlock& b) {
  GameSetupView v;
  if (!ReadGameSetup(b.payload(), b.length(), &v)) {
    Trace("GAME_SETUP refused");
    return 0;
  }
  // The game is made from the type in the header first, because the stream can only be loaded into
  // an existing object.
  if (!CreateGame(uint16_t(v.gameType)) || !gGame) return 0;
  RecordBuffer stream(v.stream, v.streamLength);
  if (gGame->LoadFromStream(&stream) != ERR_NONE) return 0;
  // Set after the load, so the slot the host addressed to this machine stands whatever the stream
  // held.
  gGame->localPlayer = uint16_t(v.recipient);
  Game::SetCurrentPlayer(&gGame->header, 0);
  // All active golfers are checked before a name is touched; one record out of range refuses the
  // whole set-up.
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = gGame->roster->GetPlayer(i);
    if (p && (p->flags & GOLFER_ACTIVE) && !GolferRecordInRange(*p)) {
      Trace("GAME_SETUP refused: a golfer out of range");
      return 0;
    }
  }
  for (int32_t i = 0; i < kRosterSlots; ++i) {
    Player* p = gGame->roster->GetPlayer(i);
    if (p && (p->flags & GOLFER_ACTIVE)) {
      MakeRemoteNameSafe(p->name);
      MakeRemoteNameSafe(p->netName);
    }
  }
  // This is the host's own gLocalPlayer, which BuildGameSetup wrote at offset 16. This machine's
  // slot is kept apart from it, in gGame->localPlayer.
  gLocalPlayer = uint16_t(v.origin);
  return 1;
}

// Returns 0 when there is no game or the course cannot be made current. The joiner gives up on
// that, while the modem caller asks for the disc and tries again.
int SetHostCourse() {
  if (!gGame) return 0;
  return SetCurrentCourse(&gGame->header, gGame->header.courseEntry.folder, 0);
}

}  // namespace

// The entries that carry a block hold it in the second parameter.
void FreeStartupEntry(const os::Msg& m) {
  // The switch is on wp itself and not on StartupEntryCode: with wp at 0, lp holds a code and no
  // block, and must not be freed as one. Taking the block into a local owner releases it at the
  // end of the case.
  switch (uint32_t(m.wp)) {
    case GM_CHAT:
    case GAME_SETUP:
    case PLAYER_INFO:
    case STARTUP_CALLER_NAME:
      OwnedCommBlock gone(m.lp);
      break;
  }
}

// An entry comes in one of two shapes. With wp at 0 the code is in lp and the sender in message;
// otherwise the code is in wp and lp holds its value, such as a block.
uint32_t StartupEntryCode(const os::Msg& m) { return m.wp == 0 ? uint32_t(m.lp) : uint32_t(m.wp); }

// The length alone tells the two forms apart: the modem form has the golfer at offset 4, the
// club-house form a player count at 4 and the golfer at 8. The view points into the given bytes,
// so the block must outlive it. On a refusal the output is left untouched.
int ReadPlayerInfo(const uint8_t* bytes, uint32_t length, PlayerInfoView* out) {
  if (!bytes || (length != kPlayerInfoModemBytes && length != kPlayerInfoClubBytes)) return 0;
  if (getle32(bytes) != PLAYER_INFO) return 0;
  PlayerInfoView v;
  v.length = length;
  if (length == kPlayerInfoClubBytes) {
    v.count = getle32(bytes + 4);
    if (v.count < 1 || v.count > 4) return 0;
    v.golfer = bytes + 8;
  } else {
    v.golfer = bytes + 4;
  }
  *out = v;
  return 1;
}

// A count of 0 selects the modem form, so a club-house sender must pass at least 1. The golfer
// buffer must hold kGolferStreamBytes bytes.
void WritePlayerInfo(const uint8_t* golfer, uint32_t count, std::vector<uint8_t>* out) {
  const bool club = count != 0;
  out->assign(club ? kPlayerInfoClubBytes : kPlayerInfoModemBytes, 0);
  putleint(out->data(), PLAYER_INFO, 4);
  if (club) putleint(out->data() + 4, count, 4);
  std::memcpy(out->data() + (club ? 8 : 4), golfer, kGolferStreamBytes);
}

int ReadGameSetup(const uint8_t* bytes, uint32_t length, GameSetupView* out) {
  // The four bytes beyond the header are the least that BuildGameSetup adds, so a shorter block
  // cannot be one of its own.
  if (!bytes || length < kGameSetupHeaderBytes + 4 || length > kGameSetupBytes) return 0;
  if (getle32(bytes) != GAME_SETUP) return 0;
  GameSetupView v;
  v.origin = getle32(bytes + 16);
  v.gameType = getle32(bytes + 24);
  v.recipient = getle32(bytes + 28);
  // The recipient becomes an index into the roster, so it must lie below kRosterSlots.
  if (!KnownGameType(v.gameType) || v.recipient >= uint32_t(kRosterSlots)) return 0;
  v.stream = bytes + kGameSetupHeaderBytes;
  // This length takes in the zero padding after the stream, so it is an upper limit for the loader
  // and not the exact size of the game.
  v.streamLength = length - kGameSetupHeaderBytes;
  *out = v;
  return 1;
}

int ReadCallerName(const uint8_t* bytes, uint32_t length, char name[16]) {
  if (!bytes || length < 5 || getle32(bytes) != STARTUP_CALLER_NAME) return 0;
  uint32_t n = 0;
  // Three things end the copy: the longest name allowed, the end of the block, and a zero byte. A
  // 7-byte block with "Ann" and no terminator stops at n = 3, since 4 + 3 is no longer below 7.
  // kCallerNameMax must stay below 16 so that the terminator fits.
  while (n < kCallerNameMax && 4 + n < length && bytes[4 + n]) {
    name[n] = char(bytes[4 + n]);
    ++n;
  }
  name[n] = 0;
  return 1;
}

void MakeRemoteNameSafe(char name[16]) {
  // The terminator goes in first, because the searches below read up to one and the field may have
  // arrived without it.
  name[15] = 0;
  // What a golfer's name field takes: Latin-1 characters, none of the ones
  // a file name cannot hold, and not all blanks; a net golfer is never
  // named for the operator.
  bool blank = true, bad = std::strstr(name, "..") != nullptr;
  std::string lower;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F || std::strchr("\"*/:<>?\\|", c)) bad = true;
    if (c != ' ') blank = false;
    lower += char(std::tolower(c));
  }
  bad = bad || blank || lower.find("operator") != std::string::npos || lower.find("o p e r a t o r") != std::string::npos;
  const size_t length = std::strlen(name);
  // Clears what follows the terminator, so no leftover bytes travel on with the name.
  std::memset(name + length, 0, 16 - length);
  // A bad name is replaced whole and not repaired: "a/b", "..", an empty name and "CoOperator"
  // each become "Golfer".
  if (bad) {
    std::memset(name, 0, 16);
    std::strcpy(name, "Golfer");
  }
}

void PrepareLocalGolfer(Game* game, std::vector<uint8_t>* out) {
  out->clear();
  Player* p = game && game->roster ? game->roster->GetPlayer(0) : nullptr;
  if (!p) {
    // Without a golfer in slot 0 the caller still gets a record of full length, all zeros, so its
    // fixed-size copies stay within the buffer.
    out->assign(kGolferStreamBytes, 0);
    return;
  }
  // Kept over the reload, so the level chosen for this game wins over whatever the golfer file
  // brings.
  const uint8_t level = p->level;
  // Only this machine's own golfer is read again: the other slots may hold
  // records from other machines, whose names never name a file here.
  if (p->IsHuman()) {
    char name[sizeof p->name];
    std::memcpy(name, p->name, sizeof name);
    name[sizeof name - 1] = 0;
    // A file out of range stays out of the game (the golfer set up from it
    // already plays as a default one).
    Player probe;
    // The file goes into a scratch player first; only one that loads and is in range is loaded
    // into the slot.
    if (LoadGolferFile(&probe, name) == ERR_NONE && GolferRecordInRange(probe)) LoadGolferFile(p, name);
  }
  p->SetLevel(level);
  std::memset(p->netName, 0, sizeof p->netName);
  std::memcpy(p->netName, gNetPlayerName, strnlen(gNetPlayerName, sizeof p->netName - 1));
  RecordBuffer rec;
  p->WriteToStream(&rec);
  *out = rec.Bytes();
  // Pads or cuts the record to the fixed size that WritePlayerInfo copies.
  out->resize(kGolferStreamBytes, 0);
}

// ---- Club-house host ----

StartupResult StartHostedGame(const HostGroup& group) {
  if (gHostStartRunning || gHostStarted || !gComm || !gGame) return STARTUP_NONE;
  gHostStartRunning = 1;
  Game* game = gGame;
  CommTransport* comm = gComm;

  // Who plays: the group, with the host in it.
  const uint32_t own = comm->GetPlayerId();
  // The list is rebuilt before it is counted. This count covers everyone the transport lists, not
  // just the group on the tee, and is later compared with the count each joiner reports.
  comm->BuildPlayerList(1);
  const int32_t c = comm->GetPlayerCount();
  const int32_t minimum = game->gameType == GAME_TYPE_NET_TOURNAMENT ? 1 : game->GetMinPlayers();
  const int32_t n = int32_t(group.tee.size() > 4 ? 4 : group.tee.size());
  if (n < minimum) {
    Box("Not enough players selected for this game type.");
    gHostStartRunning = 0;
    return STARTUP_STAYS;
  }
  std::vector<uint32_t> ids(group.tee.begin(), group.tee.begin() + n);
  int32_t k = -1;
  // The host's position in the group is its roster slot: with a tee of {7, 3, 9} and own id 3, k
  // becomes 1.
  for (int32_t i = 0; i < n; ++i)
    if (ids[size_t(i)] == own) k = i;
  if (k < 0) {
    Box("You have not included yourself in the game list.");
    gHostStartRunning = 0;
    return STARTUP_STAYS;
  }

  // The host's own record in its slot, a request to everybody else.
  // Whatever an earlier start left in the other slots goes.
  for (int32_t i = 1; i < kRosterSlots; ++i) game->roster->Deactivate(i);
  BlockVoice(1);
  std::vector<uint8_t> mine;
  // This must come before the loop below. The host's golfer is read from slot 0, and when k is not
  // 0 that slot is filled with another player's record.
  PrepareLocalGolfer(game, &mine);
  bool received[4] = {};
  for (int32_t i = 0; i < n; ++i) {
    if (i == k) {
      TakeGolferRecord(game, i, mine.data());
      received[i] = true;
    } else {
      comm->SendCodeTo(ids[size_t(i)], PLAYER_INFO_REQUEST, 0);
    }
    game->roster->order[i] = uint16_t(i);
    game->roster->orderCopy[i] = uint16_t(i);
  }
  // From here on voice is blocked, so a failing exit goes through this helper, which releases both
  // voice and the running flag. The earlier returns had only the flag to clear.
  auto fail = [&](StartupResult r) {
    BlockVoice(0);
    gHostStartRunning = 0;
    return r;
  };
  auto allOf = [&](const bool* marks) {
    for (int32_t i = 0; i < n; ++i)
      if (!marks[i]) return false;
    return true;
  };

  // The group's golfer records, for as long as traffic keeps coming.
  NetTransport* net = gNetTransport && gNetTransport == comm ? gNetTransport : nullptr;
  if (!(game->gameType == GAME_TYPE_NET_TOURNAMENT && n == 1)) {
    uint32_t deadline = StartupNow() + kCollectIdleMs;
    uint32_t activity = net ? net->ActivityCount() : 0;
    while (!allOf(received)) {
      if (Passed(deadline)) {
        Box("Player did not respond to our game startup message");
        return fail(STARTUP_LEAVES);
      }
      os::Msg m;
      if (!gCommQueue || !gCommQueue->Pop(&m)) {
        // Nothing has been popped, but bytes may still be arriving for a long block; a changed
        // activity count restarts the idle time, so a slow line is not taken for a dead one.
        if (net && net->ActivityCount() != activity) {
          activity = net->ActivityCount();
          deadline = StartupNow() + kCollectIdleMs;
        }
        StartupPause(100);
        continue;
      }
      deadline = StartupNow() + kCollectIdleMs;
      if (EntryCode(m) == GM_CONNECTION_LOST) {
        Box("Player did not respond to our game startup message");
        return fail(STARTUP_LEAVES);
      }
      if (uint32_t(m.wp) != PLAYER_INFO) {
        FreeEntry(m);
        continue;
      }
      // Owns the block from here, so each continue below releases it.
      OwnedCommBlock b(m.lp);
      int32_t row = -1;
      for (int32_t i = 0; i < n; ++i)
        if (ids[size_t(i)] == b.sender() && i != k) row = i;
      // Only the group's records count: anybody else's is dropped, so that
      // nobody outside it can end the start.
      if (row < 0) {
        Trace("PLAYER_INFO msg received from unknown player");
        continue;
      }
      PlayerInfoView v;
      if (!ReadPlayerInfo(b.payload(), b.length(), &v) || v.length != kPlayerInfoClubBytes) {
        Trace("PLAYER_INFO refused");
        continue;
      }
      // A repeated record is dropped before its count is looked at, so a player already accepted
      // cannot end the start with a late change.
      if (received[row]) continue;
      // Both sides must see the same number of players. If the host counts 3 and a joiner reports
      // 2, one list is not up to date yet, and the host stays on the screen to try again.
      if (int32_t(v.count) != c) {
        Box("Players not setup correctly. Wait and try again or exit the Clubhouse");
        StartupPause(500);
        return fail(STARTUP_STAYS);
      }
      if (!ReadGolferInto(game, row, v.golfer)) {
        Trace("PLAYER_INFO refused");
        continue;
      }
      game->roster->order[row] = uint16_t(row);
      game->roster->orderCopy[row] = uint16_t(row);
      received[row] = true;
    }
  }

  // Every golfer's figure must be at hand.
  if (!game->CheckGolferData()) {
    Box("Golfers not installed, cannot continue!");
    return fail(STARTUP_LEAVES);
  }
  // The records come as the last game left them: a golfer a shoot-out put
  // out is still marked out. In this game all of the group play, and the
  // count of those in play below (and the set-up the others get) says so.
  game->roster->ReadmitAll();

  // The game, to each player with its own slot.
  game->roundRunning = 1;
  game->SetNetworkGame(1);
  game->localPlayer = uint16_t(k);
  Game::SetCurrentPlayer(&game->header, 0);
  // The holes and the network ids must be settled before BuildGameSetup saves the game, or the
  // other machines would load a game without them.
  ChooseHolesFor(game, n);
  for (int32_t i = 0; i < n; ++i)
    if (Player* p = game->roster->GetPlayer(i)) p->networkId = ids[size_t(i)];
  std::vector<uint8_t> setup;
  if (!BuildGameSetup(game, kGameSetupBytes, &setup)) {
    Box("The Game Setup Failed");
    return fail(STARTUP_LEAVES);
  }
  for (int32_t i = 0; i < n; ++i) {
    if (i == k) continue;
    // One buffer serves all the sends; only the slot number changes. With n = 3 and k = 0 it holds
    // 1 for the second player and 2 for the third.
    putleint(setup.data() + 28, uint32_t(i), 4);
    comm->SendTo(ids[size_t(i)], setup.data(), uint32_t(setup.size()));
  }

  // Everybody is asked whether it is ready.
  StartupPause(100);
  bool ready[4] = {};
  for (int32_t i = 0; i < n; ++i) {
    // The host counts as ready from the start and sends itself no query.
    ready[i] = i == k;
    if (i != k) comm->SendCodeTo(ids[size_t(i)], STARTUP_READY_QUERY, 0);
  }

  // The ready answers, for as long as traffic keeps coming.
  if (!(game->gameType == GAME_TYPE_NET_TOURNAMENT && game->roster->CountActive() == 1)) {
    uint32_t deadline = StartupNow() + kReadyIdleMs;
    uint32_t activity = net ? net->ActivityCount() : 0;
    while (!allOf(ready)) {
      StartupPause(20);
      if (Passed(deadline)) {
        // The others may already have set the game up and be waiting, so they are told to leave
        // before the host gives up.
        for (int32_t i = 0; i < n; ++i)
          if (i != k) comm->SendCodeTo(ids[size_t(i)], STARTUP_CANCEL, 0);
        Trace("Timed out waiting for players to report ready\n");
        game->roundRunning = 0;
        return fail(STARTUP_LEAVES);
      }
      os::Msg m;
      if (!gCommQueue || !gCommQueue->Pop(&m)) {
        if (net && net->ActivityCount() != activity) {
          activity = net->ActivityCount();
          deadline = StartupNow() + kReadyIdleMs;
        }
        continue;
      }
      deadline = StartupNow() + kReadyIdleMs;
      // A ready answer is a bare code with no block, so it is matched by the sender's id in
      // message and needs no freeing.
      if (EntryCode(m) == STARTUP_READY && m.wp == 0) {
        for (int32_t i = 0; i < n; ++i)
          if (ids[size_t(i)] == m.message) ready[i] = true;
        continue;
      }
      FreeEntry(m);
    }
  }

  // Tee off: the Pro Shop is told, then the round starts everywhere.
  gInputBlocked = 1;
  for (uint32_t id : group.proShop) comm->SendCodeTo(id, STARTUP_CANCEL, 0);
  if (!group.proShop.empty())
    for (int i = 0; i < 10; ++i) StartupPause(100);
  // The host enters the game phase before it broadcasts, so the start code is not sent while this
  // machine is still outside the phase.
  EnterTheGame();
  gHostStarted = 1;
  gHostStartRunning = 0;
  comm->BroadcastCode(gLocalPlayer, GM_START_ROUND, 0);
  StopAmbience();
  return STARTUP_STARTED;
}

// ---- Club-house joiner ----

void SendClubHousePlayerInfo(uint32_t requester) {
  // Voice and input stay blocked when this returns; JoinHostedGame or a STARTUP_CANCEL entry
  // releases them if the start falls through.
  if (!gComm || !gGame) return;
  gJoinStartupBegun = 1;
  BlockVoice(1);
  gInputBlocked = 1;
  std::vector<uint8_t> golfer;
  PrepareLocalGolfer(gGame, &golfer);
  gComm->BuildPlayerList(1);
  int32_t count = gComm->GetPlayerCount();
  // A count of 0 would make WritePlayerInfo choose the modem form, which the club-house host
  // refuses.
  if (count < 1) count = 1;
  std::vector<uint8_t> info;
  WritePlayerInfo(golfer.data(), uint32_t(count), &info);
  gComm->SendTo(requester, info.data(), uint32_t(info.size()));
}

StartupResult JoinHostedGame(intptr_t block) {
  // Each failure after the player info was sent has to undo the blocks set there, so they all
  // leave through this helper.
  auto leave = [](const char* text) {
    Box(text);
    BlockVoice(0);
    gInputBlocked = 0;
    return STARTUP_LEAVES;
  };
  {
    // The inner scope releases the block as soon as the game has been loaded from it, before the
    // long wait. Only a set-up from the host itself is taken.
    OwnedCommBlock b(block);
    if (!gComm || b.sender() != gComm->HostId() || !TakeGameSetup(b)) return leave("The Game Setup Failed");
  }
  if (!SetHostCourse()) return leave("The Game Setup Failed");
  if (!gGame->CheckGolferData()) return leave("Golfers not installed, cannot continue!");
  gGame->roundRunning = 1;

  // One fixed limit for the whole wait: unlike the host's waits, it is not extended by traffic.
  const uint32_t deadline = StartupNow() + kJoinReadyMs;
  while (!Passed(deadline)) {
    os::Msg m;
    if (!gCommQueue || !gCommQueue->Pop(&m)) {
      StartupPause(100);
      continue;
    }
    const uint32_t code = EntryCode(m);
    if (code == STARTUP_CANCEL) break;
    if (code == STARTUP_READY_QUERY && m.wp == 0 && m.message == gComm->HostId()) {
      // The phase changes before the answer goes out, because the host may broadcast
      // GM_START_ROUND as soon as the last ready answer is in.
      EnterTheGame();
      gComm->SendCodeTo(m.message, STARTUP_READY, 0);
      gJoinStarted = 1;
      StopAmbience();
      return STARTUP_STARTED;
    }
    FreeEntry(m);
  }
  gGame->roundRunning = 0;
  return leave("The Game Setup Failed");
}

// Handles at most one queue entry per call and returns STARTUP_NONE when nothing is decided, so it
// is meant to be called again and again. A GAME_SETUP entry makes it wait inside JoinHostedGame
// until the start succeeds or fails.
StartupResult JoinerStartupEntry() {
  os::Msg m;
  if (!gCommQueue || !gCommQueue->Pop(&m)) return STARTUP_NONE;
  switch (EntryCode(m)) {
    case PLAYER_INFO_REQUEST:
      gJoinStartupBegun = 1;
      SendClubHousePlayerInfo(uint32_t(m.lp));
      return STARTUP_NONE;
    case GAME_SETUP:
      return JoinHostedGame(m.lp);
    case STARTUP_CANCEL:
      Box("The group on the tee has started their round.");
      BlockVoice(0);
      gInputBlocked = 0;
      return STARTUP_LEAVES;
    default:
      FreeEntry(m);
      return STARTUP_NONE;
  }
}

// ---- Modem pair ----

StartupResult StartModemGame(intptr_t callerNameBlock) {
  // The caller's name; then the start, once.
  {
    // The name is taken before the flags are tested, so a repeated hello still updates it and has
    // its block released, though it starts nothing.
    OwnedCommBlock b(callerNameBlock);
    char name[16] = {};
    if (!ReadCallerName(b.payload(), b.length(), name)) return STARTUP_NONE;
    MakeRemoteNameSafe(name);
    std::memcpy(gModemCallerName, name, sizeof gModemCallerName);
  }
  if (gModemStartRunning || gModemStarted || !gComm || !gGame) return STARTUP_NONE;
  gModemStartRunning = 1;
  Game* game = gGame;
  CommTransport* comm = gComm;
  std::vector<uint8_t> mine;
  PrepareLocalGolfer(game, &mine);
  const uint32_t own = comm->GetPlayerId();
  comm->BuildPlayerList(1);
  const int32_t n = comm->GetPlayerCount() > 4 ? 4 : comm->GetPlayerCount();
  std::vector<uint32_t> ids;
  std::vector<std::string> names;
  for (int32_t i = 0; i < n; ++i) {
    const PlayerInfo* e = comm->GetPlayerInfo(i);
    // A missing list entry gets id 0, which keeps ids and names in step with the slot numbers.
    ids.push_back(e ? e->id : 0);
    // The caller is shown by the name it sent.
    names.emplace_back(e && e->id != own ? gModemCallerName : (e ? e->name : ""));
  }

  // Each other player's record in turn. The comm thread delivers what
  // arrives; the wait only pops.
  for (int32_t i = 0; i < n; ++i) {
    if (ids[size_t(i)] == own) {
      TakeGolferRecord(game, i, mine.data());
      continue;
    }
    comm->SendCodeTo(ids[size_t(i)], PLAYER_INFO_REQUEST, 0);
    // Each player gets a full wait of its own, and entries that arrive do not lengthen it.
    const uint32_t deadline = StartupNow() + kModemInfoMs;
    bool got = false;
    while (!got) {
      if (Passed(deadline)) {
        char text[96];
        std::snprintf(text, sizeof text, "Player %s did not respond to our game startup message",
                      names[size_t(i)].c_str());
        Box(text);
        gModemStartRunning = 0;
        return STARTUP_STAYS;
      }
      StepWaitCursor();
      os::Msg m;
      if (!gCommQueue || !gCommQueue->Pop(&m)) {
        StartupPause(100);
        continue;
      }
      const uint32_t code = EntryCode(m);
      if (code == GM_CONNECTION_LOST) {
        Box("Communications Lost! Please try again.");
        gModemStartRunning = 0;
        return STARTUP_LOST;
      }
      if (code != PLAYER_INFO) {
        FreeEntry(m);
        continue;
      }
      OwnedCommBlock b(m.lp);
      PlayerInfoView v;
      // Records are asked for one player at a time, so one from a different sender does not belong
      // in slot i and is dropped.
      if (b.sender() != ids[size_t(i)]) {
        Trace("PLAYER_INFO msg received from wrong player");
        continue;
      }
      if (!ReadPlayerInfo(b.payload(), b.length(), &v) || v.length != kPlayerInfoModemBytes) {
        Trace("PLAYER_INFO refused");
        continue;
      }
      if (!ReadGolferInto(game, i, v.golfer)) {
        Trace("PLAYER_INFO refused");
        continue;
      }
      got = true;
    }
  }

  // The game, to the caller with its slot.
  game->RefreshComputerPro();
  if (!game->CheckGolferData()) {
    Box("Golfers not installed, cannot continue!");
    gModemStartRunning = 0;
    return STARTUP_MAIN_MENU;
  }
  // Drawn now: the waits below hold the screen for up to a minute.
  ShowModemStatusNow(MODEM_STATUS_STARTING, 1);
  game->roundRunning = 1;
  game->SetNetworkGame(1);
  game->localPlayer = 0;
  Game::SetCurrentPlayer(&game->header, 0);
  ChooseHolesFor(game, n);
  for (int32_t i = 0; i < n; ++i)
    if (Player* p = game->roster->GetPlayer(i)) p->networkId = ids[size_t(i)];
  std::vector<uint8_t> setup;
  // The size 0 gives a block cut to the stream's length, where the club-house host sends a fixed
  // kGameSetupBytes.
  if (!BuildGameSetup(game, 0, &setup)) {
    Box("The Game Setup Failed");
    gModemStartRunning = 0;
    return STARTUP_STAYS;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (ids[size_t(i)] == own) continue;
    putleint(setup.data() + 28, uint32_t(i), 4);
    comm->SendTo(ids[size_t(i)], setup.data(), uint32_t(setup.size()));
  }

  // The caller is asked every 2 s, for 60 s at most.
  const uint32_t deadline = StartupNow() + kModemHostReadyMs;
  bool ready = false;
  while (!ready) {
    if (Passed(deadline)) {
      Box("Your opponent's computer has not responded. Game Canceled!");
      gModemStartRunning = 0;
      game->roundRunning = 0;
      return STARTUP_MAIN_MENU;
    }
    comm->SendCodeTo(2, STARTUP_READY_QUERY, 0);
    // 20 x 100 ms make the 2 s between queries. One entry is popped per turn, so an unrelated
    // entry costs another query and another 2 s, and the deadline is tested only between turns.
    for (int r = 0; r < 20; ++r) StartupPause(100);
    os::Msg m;
    if (!gCommQueue || !gCommQueue->Pop(&m)) continue;
    switch (EntryCode(m)) {
      case STARTUP_READY:
        ready = true;
        break;
      // The caller sends this when its player turns down the request for the course disc.
      case STARTUP_NO_COURSE:
        Box("Your opponent does not have the course CD you selected.");
        gModemStartRunning = 0;
        game->roundRunning = 0;
        return STARTUP_RESET;
      case GM_CONNECTION_LOST:
        Box("Communications Lost! Please try again.");
        gModemStartRunning = 0;
        game->roundRunning = 0;
        return STARTUP_LOST;
      default:
        FreeEntry(m);
        break;
    }
  }
  gModemStarted = 1;
  gModemStartRunning = 0;
  gInputBlocked = 1;
  EnterTheGame();
  // The caller answers ready before it enters the game phase, so these 3 s (30 x 100 ms) lie
  // between its answer and the start code.
  for (int r = 0; r < 30; ++r) StartupPause(100);
  comm->BroadcastCode(gLocalPlayer, GM_START_ROUND, 0);
  StopAmbience();
  return STARTUP_STARTED;
}

namespace {

// The caller waits for the host's ready query.
StartupResult CallerWaitReady() {
  const uint32_t deadline = StartupNow() + kModemCallerReadyMs;
  while (!Passed(deadline)) {
    os::Msg m;
    if (!gCommQueue || !gCommQueue->Pop(&m)) {
      for (int r = 0; r < 5; ++r) StartupPause(100);
      continue;
    }
    const uint32_t code = EntryCode(m);
    // The host repeats its query until it is answered, so one that was missed costs only another
    // turn. A query from anyone but the host is passed over.
    if (code == STARTUP_READY_QUERY && m.wp == 0 && m.message == gComm->HostId()) {
      gComm->SendCodeTo(1, STARTUP_READY, 0);
      EnterTheGame();
      StopAmbience();
      return STARTUP_STARTED;
    }
    // The call died with this machine's game set up: the box, and back to
    // the main menu.
    if (code == GM_CONNECTION_LOST) {
      Box("Communications Lost! Please try again.");
      gGame->roundRunning = 0;
      return STARTUP_MAIN_MENU;
    }
    FreeEntry(m);
  }
  Box("Your opponent's computer has not responded. Game Canceled!");
  gGame->roundRunning = 0;
  return STARTUP_RESET;
}

}  // namespace

void ModemCallerHello(uint32_t level) {
  if (!gComm) return;
  // A level outside 0 to 2 falls back to 1.
  if (level > 2) level = 1;
  gModemCallerLevel = int(level);
  SetUpNetGolfer(int32_t(level));
  uint8_t block[4 + 16] = {};
  putleint(block, STARTUP_CALLER_NAME, 4);
  const size_t len = strnlen(gNetPlayerName, kCallerNameMax);
  std::memcpy(block + 4, gNetPlayerName, len);
  // The length is the code's 4 bytes, the name and its terminator, which the zeroed block
  // supplies: "Ann" makes 3 + 5 = 8. An empty name makes 5, the least that ReadCallerName accepts.
  gComm->SendTo(1, block, uint32_t(len + 5));
}

void ModemCallerPlayerInfo(uint32_t requester) {
  if (!gComm) return;
  gInputBlocked = 1;
  std::vector<uint8_t> golfer;
  PrepareLocalGolfer(gGame, &golfer);
  std::vector<uint8_t> info;
  // The count of 0 selects the modem form, the only one StartModemGame takes.
  WritePlayerInfo(golfer.data(), 0, &info);
  gComm->SendTo(requester, info.data(), uint32_t(info.size()));
}

StartupResult ModemCallerGameSetup(intptr_t block) {
  // The host's game, this machine's slot, and the course.
  {
    OwnedCommBlock b(block);
    if (!gComm || b.sender() != gComm->HostId() || !TakeGameSetup(b)) {
      Box("The Game Setup Failed");
      return STARTUP_RESET;
    }
  }
  // Tries again after each OK, so the player can change discs as often as needed; any other answer
  // ends the start and tells the host.
  while (!SetHostCourse()) {
    char title[64] = {};
    const char* t = gGame->header.courseEntry.name;
    // The title is the part of the course name before a '^', cut to 63 characters; the zeroed
    // array supplies the terminator.
    size_t len = 0;
    while (len < sizeof title - 1 && t[len] && t[len] != '^') ++len;
    std::memcpy(title, t, len);
    char text[160];
    std::snprintf(text, sizeof text, "Please insert the %s Championship Course Disc, and THEN press OK...", title);
    if (ShowMessageBox(text, 2, kBoxOk, "Host Course Not Installed") != kBoxOk) {
      gInputBlocked = 0;
      gComm->SendCodeTo(1, STARTUP_NO_COURSE, 0);
      for (int r = 0; r < 30; ++r) StartupPause(100);
      return STARTUP_RESET;
    }
  }
  gInputBlocked = 1;
  if (!gGame->CheckGolferData()) {
    Box("Golfers not installed, cannot continue!");
    return STARTUP_MAIN_MENU;
  }
  // Set before the wait; CallerWaitReady clears it again when the connection is lost or the time
  // runs out.
  gGame->roundRunning = 1;
  return CallerWaitReady();
}
