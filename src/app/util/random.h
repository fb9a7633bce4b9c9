// The game's shared random numbers, drawn from the noise table of
// rand_table.h through two rolling indices. The first index moves by a fixed
// step, the second by a step that depends on the value drawn, so the pair
// drifts and does not repeat every 256 draws. All state is the two indices,
// so a caller that wants a repeatable run sets gRandIndex first; the
// machines of a network game stay in step the same way.
#pragma once
#include <cstdint>

#include "app/util/rand_table.h"

extern uint8_t gRandIndex2;

// 0 to 32767.
int Random15();
// 0 to 2147483647.
int Random31();
// Both indices from two readings of the millisecond clock.
void SeedRandom(uint32_t firstTicks, uint32_t secondTicks);
