// The shared table of noise bytes: every byte value once, in a shuffled
// order, and the index that each draw advances. Drawing code that wants the
// same noise every time saves the index, sets its own seed and restores it.
#pragma once
#include <cstdint>

extern uint8_t gRandTable[256];
extern uint8_t gRandIndex;

// The next byte of the table; advances gRandIndex (wrapping at 256).
inline uint8_t NextRandByte() { return gRandTable[gRandIndex++]; }
