// The atmospheres behind the menus (a driving range) and the network
// club-house screens (a bar): a slowly varying background loop plus a table
// of occasional sounds, each repeating at random intervals with random
// volume, pitch and pan.
#pragma once
#include <cstdint>

class SoundObject;

struct AmbientSoundDef {
  SoundObject* sound;  // made on first start
  const char* name;
  int32_t volumeLow, volumeHigh;
  int32_t pitchLow, pitchHigh;
  int32_t panLow, panHigh;  // for a sweep, the start and end pan
  int32_t sweep;
  int32_t repeatInterval;  // ms
};

constexpr int kRangeAmbienceCount = 21;
constexpr int kClubhouseAmbienceCount = 11;
extern AmbientSoundDef gRangeAmbience[kRangeAmbienceCount];
extern AmbientSoundDef gClubhouseAmbience[kClubhouseAmbienceCount];

extern SoundObject* gRangeLoop;
extern SoundObject* gClubhouseLoop;
extern bool gRangeAmbienceOn;
extern bool gClubhouseAmbienceOn;

void StartRangeAmbience();
void StopRangeAmbience();
void StartClubhouseAmbience();
void StopClubhouseAmbience();
void StopAmbience();
