// The four player slots of a game and the order of play: who is still in
// play, whether all have holed, who tees off next (honours: the lowest
// score on the last hole first), which slot is free, which professional may
// join, and whether every machine has acknowledged a state.
#pragma once
#include <cstdint>

#include "app/util/memory.h"

struct FileSpec;
class Player;
class RecordBuffer;

constexpr int kRosterSlots = 4;
// An order entry that has been consumed or stands for no player.
constexpr uint16_t kNoOrderEntry = 0xFFFF;
// The shoot-out's mark that its hole is finished.
constexpr uint16_t kHoleFinishedMark = 12;

class Roster : public GameAllocated {
 public:
  explicit Roster(int32_t count = kRosterSlots);
  virtual ~Roster();
  virtual void Assign(const Roster& other);
  Roster(const Roster&) = delete;
  Roster& operator=(const Roster&) = delete;

  Player* GetPlayer(int32_t i) const { return i >= 0 && i < count ? players[i] : nullptr; }

  int32_t CountActive() const;
  int AllOut() const;
  int NoHumansLeft() const;
  int AllHoled() const;
  int AllOnGreen() const;
  int AnyStrokesThisHole() const;
  uint16_t FindOrderPosition(uint16_t player) const;
  int32_t FindByNetworkId(uint32_t id) const;
  int AllAcked(uint32_t state) const;

  void ResetOrder();
  // A round's start or a resumed hole: empty slots leave the order, the
  // computer players take their class, and the game's player to play is
  // made current (the first golfer in the order when it names no golfer).
  void PrepareForRound();
  void SortOrderOfPlay();
  uint16_t TakeNextInOrder();
  // The golfer TakeNextInOrder would give, the order left as it is.
  uint16_t PeekNextInOrder() const;
  int NextPlayerOfHole(uint16_t* next);
  void SetOrder(uint16_t player);

  // random 0: the first inactive slot, else 4. Otherwise a professional's
  // golfer id that no active player has, or 4 when every one is taken.
  uint16_t PickFreeSlotOrPro(int random) const;
  // Whether a professional's pick gave one: 4 is both "none left" and the
  // first professional's id, and is none only when an active player has it.
  bool IsFreePro(uint16_t id) const;

  void Deactivate(int32_t i);
  void ResetForNewGame();
  // Clears every player's out flag and nothing else: who the last game put
  // out (a shoot-out's losers, a missed cut) plays the one being set up.
  void ReadmitAll();
  void FreeScorecards();
  void ReleaseArt();
  void CloseAnimations();
  void SetAck(uint32_t id, uint32_t state);
  void ClearAcks();

  // The human players' golfer files (roster_files.cpp). ResetHumanTotals
  // clears the skins, money and out flag of every active player that is no
  // computer professional and updates its golfer file; ReloadGolferFiles
  // reads those files again by the players' names.
  void ResetHumanTotals();
  void ReloadGolferFiles();
  // Rewrites the players' settings in place in the last game's file (the
  // records its offset table points at), leaving scores as they were;
  // after a network game writes the local player to "NetPlayr.dat"
  // instead. Nothing for a replay or a resumed game. 0 or the code: the
  // file's when it cannot be read, 5 for another version, ERR_READ for an
  // offset table that points outside the file; a failed write keeps the
  // old file.
  int UpdateLastGameFile(FileSpec* folder, const char* fileName);
  // The roster's part of a saved game: each record's offset goes into the
  // table at file offsets 4 to 19, the record at the end of the file, then
  // order and orderCopy. The stream form: the four players' stream forms,
  // orderCopy, then order. Readers refuse (ERR_READ) a cut buffer or an
  // order entry that names no slot; the file's reader also an active player
  // out of range (StoredGolferInRange).
  int SaveToFile(RecordBuffer* file);
  int LoadFromFile(RecordBuffer* file);
  int SaveToStream(RecordBuffer* stream);
  int LoadFromStream(RecordBuffer* stream);

  Player* players[kRosterSlots] = {};
  int32_t count = kRosterSlots;
  uint16_t order[kRosterSlots] = {};
  uint16_t orderCopy[kRosterSlots] = {};
};
