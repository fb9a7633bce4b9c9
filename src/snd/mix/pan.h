// Rate steps, pan and position levels and the Pro-Logic surround levels
// that the platform dispatch hands to the mixer.
//
// Levels are 0..127 (127 full); Pro-Logic levels are -127..127, a negative
// level inverting its channel. Angles are binary, 65536 a turn: azimuth 0
// ahead, 0x4000 right, 0x8000 behind, 0xC000 left; elevation 0x4000 up.
#pragma once
#include <cstdint>

// Left level of azimuth index i (azimuth >> 9); the right level is entry 127 - i.
extern const uint8_t sndpantable[128];
// Entry k is 2^(2^k / 1200).
extern const float sndcentstable[13];

// 2^(cents / 1200) by the cents table, for -8191..8191 cents (larger
// pitches are taken as the nearest end).
float iSNDcentstoratio(int32_t cents);
// The 16.16 step that plays a sample of `rate` Hz at `cents` on outputrate.
uint32_t iSNDcalcrate(int32_t rate, int32_t outputrate, int32_t cents);
void iSNDpanlevels(int32_t pan, int32_t volume, int32_t* left, int32_t* right);
int32_t iSNDposlevels(int32_t azimuth, int32_t elevation, int32_t volume, int32_t* left, int32_t* right);
int32_t iSNDazimuthlevels(int32_t azimuth, int32_t volume, int32_t* left, int32_t* right);
int32_t iSNDspatiallevels(int32_t azimuth, int32_t elevation, int32_t volume, int32_t* left, int32_t* right);
// The caller keeps the results as prevleft and prevright for the next call
// (0 and 0 for a new voice).
int32_t iSNDprologiclevels(int32_t azimuth, int32_t elevation, int32_t volume, int32_t* left, int32_t* right,
                           int32_t prevleft, int32_t prevright);
