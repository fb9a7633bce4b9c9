// The match modes: skins (a prize on every hole, halved holes carried on),
// the shoot-out (one player out per hole, ties settled from a drawn spot)
// and the tournament (the roster in a field of professionals who play from
// score patterns). Each is a Game whose few overrides are here; the panels
// they show between holes are the in-round interface's (roundui).
#pragma once
#include <cstdint>

#include "app/util/memory.h"
#include "round/game/game.h"
#include "round/game/tournament_standings.h"
#include "round/player/roster.h"


// The score card's statistics counters the modes add to (by number, from 1).
constexpr int kStatTournamentWins = 23;
constexpr int kStatTournamentEarnings = 24;
constexpr int kStatSkinsWins = 26;
constexpr int kStatSkinsEarnings = 27;

// The size the free-space check asks for beyond the base game.
constexpr uint32_t kSkinsSaveExtra = 2886;
constexpr uint32_t kShootoutSaveExtra = 6;
constexpr uint32_t kTournamentSaveExtra = 584;

// Fills the roster's empty slots with random professionals until `target`
// players are in play: each gets the course's highest tee set, no money and
// no skins; the first one is human-controlled when nobody was in play. 0, or
// the first error: ERR_UNKNOWN when no slot is free or every professional
// is taken (the search never goes round for ever), else the fill's code.
int FillRosterWithPros(Roster* roster, GameHeader* header, int32_t target);

class SkinsGame : public Game {
 public:
  SkinsGame();
  ~SkinsGame() override;
  void ShowOpeningScreen() override;
  void ShowHoleResults() override;
  void ShowFinalResults() override;
  void OnAfterHoleScreens() override;
  int NextHole(uint16_t* round, uint16_t* hole) override;
  int IsHoleOver(uint16_t* winner, int32_t* flag) override;
  int FindNextToPlay(uint16_t* next) override;
  int NoneHoled(int32_t* none) override;
  void OnGameOver() override;
  void AddRandomPro() override;
  // A round from the tee is a new match on the game the menu kept: what
  // the last match left (holes played, stake, halved holes, a play-off,
  // regulation cards) goes; a resumed game keeps its file's.
  void StartRound() override;
  void Reset() override;
  uint32_t GetSaveSize() override { return Game::GetSaveSize() + kSkinsSaveExtra; }
  // After the base body: stake, purse row, holes played, the halved flags,
  // then per slot whether a saved card follows and the card.
  int SaveToFile(RecordBuffer* file) override;
  int LoadFromFile(RecordBuffer* file) override;
  // After the base stream: the purse row, so that every machine of a
  // network game prices the holes as the host drew them.
  int SaveToStream(RecordBuffer* stream) override;
  int LoadFromStream(RecordBuffer* stream) override;

  // The money of the skins at stake from the course's purse row; 0 when
  // the score card cannot be had. Kept in pot.
  uint32_t ComputeSkinValue();
  // The purse of every hole of the round.
  uint32_t GetTotalPurse();
  // After the last hole of the round: 1 when the game is decided.
  int SettleRound();
  // The purse of game position p in the purse row (an 18-hole game prices
  // position p with entry p, a nine with entry 2p); 0 outside the row.
  uint32_t PurseAt(const void* card, int32_t position) const;

  uint32_t pot = 0;
  uint16_t purseRow = 0;
  uint16_t holesPlayed = 0;
  uint32_t halved[kCourseHoles] = {};  // by hole number
  MemHandle savedCards[4] = {};        // regulation cards kept during a play-off
};

// The shoot-out's tie-breaker spot block (GM_PLAYOFF_SETUP): the code, then
// the spot's x, y and z as floats, little-endian.
constexpr uint32_t kPlayoffSpotCode = 0x725;
constexpr uint32_t kPlayoffSpotBytes = 16;

class ShootoutGame : public Game {
 public:
  ShootoutGame();
  ~ShootoutGame() override;
  void ShowHoleResults() override;
  // The board once more at the end, with the last player standing.
  void ShowFinalResults() override;
  void OnAfterHoleScreens() override;
  void GolfMessage(uint32_t state, intptr_t data) override;
  void AfterShot() override;
  int NextHole(uint16_t* round, uint16_t* hole) override;
  int IsHoleOver(uint16_t* winner, int32_t* flag) override;
  int RecordHoleStats() override;
  int FindNextToPlay(uint16_t* next) override;
  int NoneHoled(int32_t* none) override;
  void AddRandomPro() override;
  int IsShootoutPlayoff() override { return tieBreaker ? 1 : 0; }
  // A match from the tee on the game the menu kept: no tie-breaker runs.
  void StartRound() override;
  void Reset() override;
  uint32_t GetSaveSize() override { return Game::GetSaveSize() + kShootoutSaveExtra; }
  // After the base body: the tie-breaker flag, the snapshot roster, the
  // shots left. The snapshot is written last, so the file's offset table
  // points at its records.
  int SaveToFile(RecordBuffer* file) override;
  int LoadFromFile(RecordBuffer* file) override;
  int IsHost() override;
  // A network game: one hole fewer than players, from a random first hole.
  void ChooseHoles(int32_t players);
  using Game::ChooseHoles;  // the base's, without players, stays in view beside it

  // The tie-breaker's rating: 1 when every player in play is as far from
  // the pin as the others (as the distance is shown); else 0 and far[i] set
  // for the farthest.
  int FindFarthestFromPin(int32_t far[4]);
  // The rounded distance the rating compares, in inches: below a yard whole
  // inches, below ten yards whole feet, else whole yards; at least one unit.
  static int32_t RatedDistance(float yards);
  void ChoosePlayoffSpot(Vec3* spot);
  void ApplyPlayoffSpot(const Vec3& spot);
  // With nobody human-controlled in play, a random player in play: 1.
  int PickRandomIfNoHumans(uint16_t* slot);
  // A player left a network game (its network id).
  void PlayerLeft(uint32_t id);

  uint32_t tieBreaker = 0;
  Roster* snapshot = nullptr;  // owned
  uint16_t shotsLeft = 0;
  uint16_t hostId = 1;
  // Players who left while sitting out a tie-breaker, by network id, in the
  // order they left; -1 when empty.
  int64_t departures[2] = {-1, -1};
  // The remembered departure posted to be handled now (after the results
  // panel); any other word of a remembered departure is a repeat.
  int64_t departureDue = -1;

 private:
  int TieBreakerShot(uint16_t* winner);
  // The player is out; the order is sorted again and its first plays.
  void Eliminate(uint16_t slot, uint16_t* winner);
  void StartTieBreaker();
};

// The tournament's professionals play from score patterns: for each round a
// pattern of 18 scores to par drawn from a pool through one of two tables.
constexpr int kTourPatternRounds = 5;  // four rounds and the play-off
constexpr int kTourPoolPatterns = 52;
constexpr int kTourDraws = 210;
// The cut after the second round keeps the first 40 places, ties included.
constexpr int32_t kTourCutPlace = 40;

// The pool pattern entry k of table A (b = 0) or B (b = 1) selects.
int32_t TourPatternOfDraw(int table, int32_t k);
// The pool's pattern, its 18 scores to par.
const int8_t* TourPoolPattern(int32_t pattern);

class TournamentGame : public Game {
 public:
  TournamentGame();
  ~TournamentGame() override;
  void ShowOpeningScreen() override;
  void ShowHoleResults() override;
  void ShowFinalResults() override;
  void OnAfterHoleScreens() override;
  int NextHole(uint16_t* round, uint16_t* hole) override;
  int IsHoleOver(uint16_t* winner, int32_t* flag) override;
  void OnGameOver() override;
  void CreateScorecard() override;
  void SetNetworkGame(int32_t flag) override;
  uint32_t GetSaveSize() override { return Game::GetSaveSize() + kTournamentSaveExtra; }
  // After the base body: the pattern choices, then first-turn pending (1).
  // The stream draws the field afresh first, so that every machine plays
  // against the host's.
  int SaveToFile(RecordBuffer* file) override;
  int LoadFromFile(RecordBuffer* file) override;
  int SaveToStream(RecordBuffer* stream) override;
  int LoadFromStream(RecordBuffer* stream) override;
  // The same stream with the field as it stands, drawing nothing.
  int SaveToStreamAsItStands(RecordBuffer* stream);

  // Score to par of entrant e in round r over its first n holes (in a
  // play-off, of the current round's hole n - 1 alone).
  int32_t GetScore(int32_t e, int32_t r, int32_t n);
  // Builds the standings: the field in groups teeing off later holes, the
  // totals of the finished rounds and, with withCurrent, of today.
  void AssignTeeTimes(int withCurrent);
  void SortStandings();
  void AssignPlaces();
  void ApplyCut(int announce);
  int FindWinner(int announce);
  void ComputeWinnings();
  void CompleteProScores();
  int SettleLeadTies();
  void CheckRoundEnd();
  void DrawProPattern(int32_t r, int32_t p);
  void RestoreProPattern(int32_t r, int32_t p);
  int32_t GetRosterEntrants() const { return kRosterSlots; }
  const char* EntrantName(int32_t e) const;
  // The course's play-off hole; 0 without its score card.
  uint16_t PlayoffHole() const;
  // The position of entrant e in the standings, or -1.
  int32_t PositionOf(int32_t e) const;

  uint16_t patternChoices[kTourPatternRounds][kTourFieldPros] = {};
  uint32_t firstTurnPending = 1;
  int8_t patterns[kTourPatternRounds][kTourFieldPros][kTourHoles] = {};
  // A professional level with a roster leader at the end drops a stroke.
  uint8_t leadTieStroke[kTourFieldPros] = {};
  int32_t positions = 0;  // entrants in the standings
  int32_t totals[kMaxTourEntrants] = {};    // by position
  int32_t thru[kMaxTourEntrants] = {};      // by entrant
  int32_t winnings[kMaxTourEntrants] = {};  // by position
  int32_t place[kMaxTourEntrants] = {};     // by entrant
  int32_t tied[kMaxTourEntrants] = {};      // by entrant
  int32_t order[kMaxTourEntrants] = {};     // entrant by position
  int32_t inField[kMaxTourEntrants] = {};   // by entrant
  TournamentStandings published;            // what the announcer reads

 private:
  void Publish();
  void MoveToFront(int32_t position);
};
