#include "round/player/roster.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "app/util/file_spec.h"
#include "course/terrain/terrain.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"

namespace {

class Rosters : public testing::Test {
 protected:
  void SetUp() override {
    LoadDefaultGolferProfiles();
    game.header.currentRound = 0;
    game.header.currentHole = 3;
    own_ = game.roster;
    game.roster = &roster;
    gGame = &game;
    for (int i = 0; i < kRosterSlots; ++i) P(i)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  }
  void TearDown() override {
    game.roster = own_;  // the game deletes its own roster, never this one
    gGame = nullptr;
    gCurPlayer = nullptr;
    LoadDefaultGolferProfiles();
  }
  Player* P(int i) { return roster.GetPlayer(i); }
  void Strokes(std::vector<uint32_t> s) {
    for (int i = 0; i < int(s.size()); ++i) P(i)->Golfer::SetHoleScore(0, 3, s[i], 0);
  }
  std::vector<uint16_t> Order() const { return {roster.order, roster.order + kRosterSlots}; }
  std::vector<uint16_t> OrderCopy() const { return {roster.orderCopy, roster.orderCopy + kRosterSlots}; }
  Game game;
  Roster roster;
  Roster* own_ = nullptr;
};

constexpr uint16_t X = kNoOrderEntry;

TEST_F(Rosters, HonoursGoToTheLowestScoreAndTiesKeepTheirOrder) {
  const struct {
    const char* what;
    std::vector<uint16_t> played;  // orderCopy of the finished hole
    std::vector<uint32_t> strokes;  // per player
    uint32_t outPlayers;            // bit i: player i is out
    std::vector<uint16_t> next;
  } cases[] = {
      {"a tie keeps the earlier player first", {2, 0, 1, 3}, {4, 5, 4, 3}, 0, {3, 2, 0, 1}},
      {"all level", {1, 3, 0, 2}, {4, 4, 4, 4}, 0, {1, 3, 0, 2}},
      {"an out player sorts last even with the best score", {0, 1, 2, 3}, {5, 2, 4, 6}, 0x2, {2, 0, 3, X}},
      {"an empty position sorts last", {0, 1, 2, X}, {5, 3, 4, 0}, 0, {1, 2, 0, X}},
      {"a picked-up hole sorts after every holed score", {0, 1, 2, 3}, {1 | SCORE_PICKED_UP, 4, 5, 6}, 0,
       {1, 2, 3, 0}},
      {"two pick-ups tee last, the fewer strokes first", {2, 0, 1, 3}, {2 | SCORE_PICKED_UP, 7, 1 | SCORE_PICKED_UP, 5},
       0, {3, 1, 2, 0}},
      {"a pick-up in a three-ball tees last", {0, 1, 2, X}, {1 | SCORE_PICKED_UP, 3, 4, 0}, 0, {1, 2, X, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < kRosterSlots; ++i) {
      P(i)->flags = GOLFER_ACTIVE | GOLFER_HUMAN | ((c.outPlayers >> i) & 1 ? GOLFER_OUT : 0);
      roster.orderCopy[i] = c.played[i];
      roster.order[i] = X;
    }
    Strokes(c.strokes);
    roster.SortOrderOfPlay();
    EXPECT_EQ(Order(), c.next);
    EXPECT_EQ(OrderCopy(), c.next);
  }
}

TEST_F(Rosters, TakingTheNextInOrderSkipsConsumedAndOutEntries) {
  const struct {
    std::vector<uint16_t> order;
    uint32_t outPlayers;
    uint16_t taken;
    std::vector<uint16_t> left;
  } cases[] = {
      {{X, 2, X, 1}, 0, 2, {X, X, X, 1}},
      {{X, 2, X, 1}, 0x4, 1, {X, 2, X, X}},  // the out player's entry stays in place
      {{X, X, X, X}, 0, 4, {X, X, X, X}},
      {{3, 3, 3, 3}, 0x8, 4, {3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < kRosterSlots; ++i) {
      P(i)->flags = GOLFER_ACTIVE | ((c.outPlayers >> i) & 1 ? GOLFER_OUT : 0);
      roster.order[i] = c.order[i];
    }
    EXPECT_EQ(roster.TakeNextInOrder(), c.taken);
    EXPECT_EQ(Order(), c.left);
  }
}

TEST_F(Rosters, ARoundStartsWithoutItsEmptySlotAndWithComputerPlayers) {
  P(1)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(1)->golferId = 6;
  P(1)->Golfer::SetHoleScore(0, 0, 3, 1);
  P(3)->flags = 0;
  game.header.currentPlayer = 1;
  roster.PrepareForRound();
  EXPECT_EQ(Order(), (std::vector<uint16_t>{X, 1, 2, X}));
  EXPECT_EQ(OrderCopy(), (std::vector<uint16_t>{0, 1, 2, X}));
  EXPECT_EQ(P(1)->kind, PLAYER_KIND_COMPUTER);
  EXPECT_NE(dynamic_cast<ComputerPlayer*>(P(1)), nullptr);
  EXPECT_EQ(P(1)->golferId, 6);
  uint32_t s = 0;
  P(1)->Golfer::GetHoleScore(0, 0, &s, nullptr);
  EXPECT_EQ(s, 3u) << "the computer player copied the card";
  EXPECT_EQ(dynamic_cast<ComputerPlayer*>(P(0)), nullptr);
  EXPECT_EQ(gCurPlayer, P(1));

  uint16_t next = 0;
  EXPECT_EQ(roster.NextPlayerOfHole(&next), 1);
  EXPECT_EQ(next, 1);
  roster.SetOrder(1);  // a rehit: it plays again in this pass
  EXPECT_EQ(roster.TakeNextInOrder(), 1);
  EXPECT_EQ(roster.TakeNextInOrder(), 2);
  next = kHoleFinishedMark;
  EXPECT_EQ(roster.NextPlayerOfHole(&next), 0);
  EXPECT_EQ(next, 4);
}

// A game resumed from its file comes with the order its last hole left,
// not slot order: an empty slot's entry is wherever that hole put it, and
// the golfer holding that place keeps it, this hole and at its end.
TEST_F(Rosters, AResumedOrderKeepsEveryGolferAroundAnEmptySlot) {
  P(1)->flags = 0;
  P(3)->flags = 0;
  // Slot 2 had the honour and has teed off; slot 0 is still to play.
  roster.orderCopy[0] = 2, roster.orderCopy[1] = 0, roster.orderCopy[2] = X, roster.orderCopy[3] = X;
  roster.order[0] = X, roster.order[1] = 0, roster.order[2] = X, roster.order[3] = X;
  game.header.currentPlayer = 0;
  roster.PrepareForRound();
  EXPECT_EQ(OrderCopy(), (std::vector<uint16_t>{2, 0, X, X}));
  EXPECT_EQ(Order(), (std::vector<uint16_t>{X, 0, X, X}));
  EXPECT_EQ(roster.TakeNextInOrder(), 0) << "the golfer yet to tee off plays from the order";
  // Slot 0 wins the hole: the honour is his on the next tee.
  Strokes({3, 0, 5, 0});
  roster.SortOrderOfPlay();
  EXPECT_EQ(Order(), (std::vector<uint16_t>{0, 2, X, X}));
}

// The roster of a game made after a match of professionals copies their
// players (and their kind) into its own; the next round still plays them
// as computer players, and one already made stays the same object.
TEST_F(Rosters, APlayerCopiedFromAComputerPlayerStartsTheRoundAsOne) {
  ComputerPlayer before;
  before.flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  before.golferId = 6;
  P(2)->Assign(before);
  ASSERT_EQ(P(2)->kind, PLAYER_KIND_COMPUTER);
  ASSERT_EQ(dynamic_cast<ComputerPlayer*>(P(2)), nullptr);
  roster.PrepareForRound();
  EXPECT_NE(dynamic_cast<ComputerPlayer*>(P(2)), nullptr);
  EXPECT_EQ(P(2)->golferId, 6);
  Player* made = P(2);
  roster.PrepareForRound();
  EXPECT_EQ(P(2), made);
}

// A slot that held a professional in the game before and is given a
// golfer a person plays (the golfers screen fills the slot's object) starts
// the round as a player who waits for the person's swing, not one whose
// shots the computer plays; a professional a person plays as, too.
TEST_F(Rosters, AHumanGolferInAComputerPlayersSlotStartsTheRoundAsAPerson) {
  P(1)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(1)->golferId = 6;
  roster.PrepareForRound();
  ASSERT_NE(dynamic_cast<ComputerPlayer*>(P(1)), nullptr);
  for (uint32_t flags : {GOLFER_HUMAN, GOLFER_HUMAN | GOLFER_COMPUTER}) {
    SCOPED_TRACE(flags);
    Golfer person;
    person.InitDefaults(2, 1);
    person.flags = (person.flags & ~(GOLFER_HUMAN | GOLFER_COMPUTER)) | flags;
    std::snprintf(person.name, sizeof person.name, "%s", "Pia");
    P(1)->InitFromGolfer(2, person);
    P(1)->Golfer::SetHoleScore(0, 0, 4, 2);
    game.header.currentPlayer = 1;
    gCurPlayer = P(1);
    roster.PrepareForRound();
    EXPECT_EQ(dynamic_cast<ComputerPlayer*>(P(1)), nullptr);
    EXPECT_EQ(P(1)->kind, PLAYER_KIND_HUMAN);
    EXPECT_TRUE(P(1)->IsHuman());
    EXPECT_STREQ(P(1)->name, "Pia");
    uint32_t s = 0;
    P(1)->Golfer::GetHoleScore(0, 0, &s, nullptr);
    EXPECT_EQ(s, 4u) << "the card went with the golfer";
    EXPECT_EQ(gCurPlayer, P(1));
    // The professional again for the next case.
    P(1)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
    roster.PrepareForRound();
    ASSERT_NE(dynamic_cast<ComputerPlayer*>(P(1)), nullptr);
  }
}

TEST_F(Rosters, OnceTheOrderIsUsedUpTheFarthestFromThePinPlays) {
  for (int i = 0; i < kRosterSlots; ++i) roster.order[i] = X;
  P(0)->ballLiePoint = {0.0f, 10.0f, 0.0f};
  P(1)->ballLiePoint = {0.0f, 50.0f, 0.0f};
  P(2)->ballLiePoint = {0.0f, 90.0f, 0.0f};
  P(2)->GetBallState()->flags |= BALL_HOLED;
  P(3)->flags |= GOLFER_OUT;
  P(3)->ballLiePoint = {0.0f, 200.0f, 0.0f};
  // Between shots each ball lies at its lie point.
  for (int i = 0; i < kRosterSlots; ++i) P(i)->GetBallState()->position = P(i)->ballLiePoint;
  uint16_t next = 0;
  EXPECT_EQ(roster.NextPlayerOfHole(&next), 1);
  EXPECT_EQ(next, 1);
}

TEST_F(Rosters, AllHoledDoesNotExcuseAnOutPlayer) {
  for (int i = 0; i < 3; ++i) P(i)->GetBallState()->flags |= BALL_HOLED;
  P(3)->flags |= GOLFER_OUT;
  EXPECT_EQ(roster.AllHoled(), 0);
  P(3)->flags &= ~GOLFER_ACTIVE;
  EXPECT_EQ(roster.AllHoled(), 1) << "an inactive slot is not asked";
  EXPECT_EQ(roster.CountActive(), 3);
}

TEST_F(Rosters, GroupQuestions) {
  P(0)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(1)->flags |= GOLFER_OUT;
  P(2)->flags = 0;
  P(3)->flags = GOLFER_ACTIVE | GOLFER_HUMAN | GOLFER_OUT;
  EXPECT_EQ(roster.CountActive(), 1);
  EXPECT_EQ(roster.NoHumansLeft(), 1);
  EXPECT_EQ(roster.AllOut(), 0);
  EXPECT_EQ(roster.AnyStrokesThisHole(), 0);
  P(1)->Golfer::SetHoleScore(0, 3, 2, 0);
  EXPECT_EQ(roster.AnyStrokesThisHole(), 0) << "an out player's strokes do not count";
  P(0)->Golfer::SetHoleScore(0, 3, 1, 0);
  EXPECT_EQ(roster.AnyStrokesThisHole(), 1);
  P(0)->GetBallState()->SetLie(LIE_FRINGE);
  EXPECT_EQ(roster.AllOnGreen(), 0);
  P(0)->GetBallState()->SetLie(LIE_GREEN);
  EXPECT_EQ(roster.AllOnGreen(), 1);
  P(0)->flags |= GOLFER_OUT;
  EXPECT_EQ(roster.AllOut(), 1);
}

TEST_F(Rosters, AcknowledgementsByNetworkId) {
  for (int i = 0; i < kRosterSlots; ++i) P(i)->networkId = 100 + i;
  P(2)->flags = 0;
  EXPECT_EQ(roster.FindByNetworkId(101), 1);
  EXPECT_EQ(roster.FindByNetworkId(102), -1) << "inactive";
  roster.SetAck(100, 0x711);
  roster.SetAck(101, 0x711);
  EXPECT_EQ(roster.AllAcked(0x711), 0);
  roster.SetAck(103, 0x711);
  EXPECT_EQ(roster.AllAcked(0x711), 1);
  roster.ClearAcks();
  EXPECT_EQ(roster.AllAcked(0x711), 0);
}

TEST_F(Rosters, AFreeSlotIsTheFirstInactiveOne) {
  EXPECT_EQ(roster.PickFreeSlotOrPro(0), 4);
  P(2)->flags = 0;
  P(3)->flags = 0;
  EXPECT_EQ(roster.PickFreeSlotOrPro(0), 2);
}

TEST_F(Rosters, ARandomProfessionalIsNeverOneAlreadyPlaying) {
  const int32_t pros = GetProfileGolferCount() - kGenericGolfers;
  for (int i = 0; i < 3; ++i) P(i)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(0)->golferId = kFirstProGolferId + pros - 1;  // the last one: a choice of it wraps to id 4
  P(1)->golferId = kFirstProGolferId;
  P(2)->golferId = kFirstProGolferId + 1;
  std::set<uint16_t> seen;
  for (int draw = 0; draw < 200; ++draw) {
    const uint16_t id = roster.PickFreeSlotOrPro(1);
    ASSERT_GE(id, kFirstProGolferId);
    ASSERT_LT(id, kFirstProGolferId + pros);
    EXPECT_NE(id, P(0)->golferId);
    EXPECT_NE(id, P(1)->golferId);
    EXPECT_NE(id, P(2)->golferId);
    seen.insert(id);
  }
  EXPECT_EQ(seen.count(uint16_t(kFirstProGolferId + 2)), 1u) << "the wrap past the last and the first two lands here";
}

TEST_F(Rosters, WhenEveryProfessionalIsTakenThePickFailsInsteadOfLooping) {
  gGolferProfiles.header[1] = 3;  // three professionals, ids 4 to 6
  for (int i = 0; i < 3; ++i) {
    P(i)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
    P(i)->golferId = kFirstProGolferId + i;
  }
  EXPECT_EQ(roster.PickFreeSlotOrPro(1), 4);
  gGolferProfiles.header[1] = 0;
  EXPECT_EQ(roster.PickFreeSlotOrPro(1), 4) << "no professionals at all";
  P(2)->flags = 0;
  gGolferProfiles.header[1] = 3;
  EXPECT_EQ(roster.PickFreeSlotOrPro(1), kFirstProGolferId + 2);
}

// A pick's 4 is the first professional unless an active player is him.
TEST_F(Rosters, APickOfTheFirstProfessionalIsAProfessionalUnlessHeIsPlaying) {
  gGolferProfiles.header[1] = 3;  // three professionals, ids 4 to 6
  P(0)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  P(0)->golferId = 0;
  const struct {
    uint16_t id;
    bool free;
  } cases[] = {{0, false}, {3, false}, {4, true}, {6, true}, {7, false}, {kRosterSlots + 60, false}};
  for (const auto& c : cases) EXPECT_EQ(roster.IsFreePro(c.id), c.free) << c.id;
  P(1)->flags = GOLFER_ACTIVE | GOLFER_COMPUTER;
  P(1)->golferId = kFirstProGolferId;
  EXPECT_FALSE(roster.IsFreePro(kFirstProGolferId)) << "he plays already";
  P(1)->flags = 0;
  EXPECT_TRUE(roster.IsFreePro(kFirstProGolferId)) << "out of play, he may be picked";
}

TEST_F(Rosters, CopiesAndNewGames) {
  P(0)->Golfer::SetHoleScore(0, 0, 4, 2);
  P(1)->flags |= GOLFER_OUT;
  P(2)->networkId = 55;
  roster.order[0] = X;
  Roster snapshot;
  snapshot.Assign(roster);
  EXPECT_EQ(snapshot.GetPlayer(2)->networkId, 55u);
  EXPECT_EQ(snapshot.order[0], X);
  EXPECT_NE(snapshot.GetPlayer(0)->scoreCard, P(0)->scoreCard);
  uint32_t s = 0;
  snapshot.GetPlayer(0)->Golfer::GetHoleScore(0, 0, &s, nullptr);
  EXPECT_EQ(s, 4u);

  roster.ResetForNewGame();
  EXPECT_EQ(P(0)->scoreCard, 0);
  EXPECT_EQ(P(1)->flags & GOLFER_OUT, 0u);
  roster.Deactivate(2);
  EXPECT_EQ(P(2)->flags & GOLFER_ACTIVE, 0u);
  roster.ResetOrder();
  EXPECT_EQ(Order(), (std::vector<uint16_t>{0, 1, 2, 3}));
  // A resumed game leaves the last game's file alone.
  game.holeRestarted = 1;
  EXPECT_EQ(roster.UpdateLastGameFile(&gInstallDir, "LastGame.dat"), 0);
  game.holeRestarted = 0;
}

}  // namespace
