/*
 * Adds up a professional's holes from the published standings; roster entrants give 0, since
 * holeToPar has rows for professionals only.
 */
#include "round/game/tournament_standings.h"

TournamentStandings* gTournamentStandings = nullptr;

int32_t TournamentStandings::GetScore(int32_t entrant, int32_t round, int32_t holes) const {
  if (entrant < 0 || entrant >= kTourFieldPros || round < 0 || round >= kMaxTourRounds) return 0;
  if (holes > kTourHoles) holes = kTourHoles;
  int32_t sum = 0;
  for (int32_t h = 0; h < holes; ++h) sum += holeToPar[entrant][round][h];
  return sum;
}
