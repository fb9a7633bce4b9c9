/*
 * Defines both state records and resets them in place.
 */
#include "round/game/round_state.h"

MachineState gMachine;
RoundState gRound;

void ResetRoundState() {
  gMachine = MachineState{};
  // Deletes no game; references like gGame stay bound.
  gRound = RoundState{};
}
