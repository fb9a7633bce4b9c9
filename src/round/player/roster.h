// The four player slots of a game and the order of play: who is still in
// play, whether all have holed, who tees off next (honours: the lowest
// score on the last hole first), which slot is free, which professional may
// join, and whether every machine has acknowledged a state.
#pragma once
#include <cstdint>

#include "app/util/memory.h"

class Player;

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
  void PrepareForRound();
  void SortOrderOfPlay();
  uint16_t TakeNextInOrder();
  int NextPlayerOfHole(uint16_t* next);
  void SetOrder(uint16_t player);

  // random 0: the first inactive slot, else 4. Otherwise a professional's
  // golfer id that no active player has, or 4 when every one is taken.
  uint16_t PickFreeSlotOrPro(int random) const;

  void Deactivate(int32_t i);
  void ResetForNewGame();
  void FreeScorecards();
  void ReleaseArt();
  void CloseAnimations();
  void SetAck(uint32_t id, uint32_t state);
  void ClearAcks();
  // The last game's file is rewritten with the players' settings by the
  // saved games; until then there is nothing to do.
  int UpdateLastGameFile(const char* folder, const char* fileName);

  Player* players[kRosterSlots] = {};
  int32_t count = kRosterSlots;
  uint16_t order[kRosterSlots] = {};
  uint16_t orderCopy[kRosterSlots] = {};
};
