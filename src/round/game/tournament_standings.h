// The standings of a tournament: the field of computer professionals and
// the roster's players as entrants, in standing order with their totals.
// Only the least of it is here yet, what the announcer reads; the
// tournament mode keeps it up to date.
#pragma once
#include <cstdint>

// Entrants 0..57 are the computer professionals of the field; roster player
// i is entrant 58 + i.
constexpr int kTourFieldPros = 58;
constexpr int kFirstRosterEntrant = kTourFieldPros;
constexpr int kMaxTourEntrants = kTourFieldPros + 4;
constexpr int kMaxTourRounds = 4;
constexpr int kTourHoles = 18;

struct TournamentStandings {
  int32_t entrantCount = 0;
  int32_t order[kMaxTourEntrants] = {};   // entrant ids, best first
  int32_t totals[kMaxTourEntrants] = {};  // to par, in standing order
  uint8_t tied[kMaxTourEntrants] = {};    // by entrant id
  uint8_t inField[kTourFieldPros] = {};   // by professional
  // Strokes minus par of each professional's holes.
  int8_t holeToPar[kTourFieldPros][kMaxTourRounds][kTourHoles] = {};

  // An entrant's score to par in a round through its first holes (0..18).
  int32_t GetScore(int32_t entrant, int32_t round, int32_t holes) const;
};

// The standings of the tournament being played; null outside one.
extern TournamentStandings* gTournamentStandings;
