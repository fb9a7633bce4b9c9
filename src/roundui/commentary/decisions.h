// The announcer's decisions on a shot: before it (by the lie of the ball),
// while it flies, after a tee shot, when the ball drops and when a player
// picks up. Each decision fills a CueCall from the round as it stands; the
// entry points of commentary.h say what it holds. The decisions draw their
// random numbers also when the call is not said in the end.
#pragma once
#include <cstdint>

#include "app/audio/sound_object.h"
#include "roundui/commentary/commentary.h"

// What one decision says: up to two cues from one folder, in order.
struct CueCall {
  int folder = 0;  // a row of CommentCueTable naming a sound folder
  CueBuffer first = {};
  CueBuffer second = {};
  bool Empty() const { return !first[0] && !second[0]; }
};

// Queues the call's cues and starts the queue (SayCues).
void SayCall(const CueCall& call);

void DecideBeforeShot(CueCall* call);
void DecideBallInFlight(uint8_t startLie, int32_t carryYards, uint32_t club, CueCall* call);
void DecideTeeShotResult(int32_t holed, CueCall* call);
// True when it built a cue.
bool DecideTeeShotHazard(CueCall* call);
void DecideHoleOut(CueCall* call);
// True when it built a cue (the tournament standing call).
bool DecideTournamentHoleOut(CueCall* call);
void DecidePickUp(uint8_t n, CueCall* call);

// The putt's break call from the pin's rise (whole inches) and the break
// (inches, negative to the left); one draw. Empty when nothing is said.
void BuildPuttBreakCue(int32_t rise, float brk, char* cue);
// The pin's place on the green from the green centre minus the pin (yards);
// the caller has made the 1-in-3 draw and checked the distance.
bool BuildApproachPinCueAt(float dx, float dy, char* cue);
// The cue builders of the pre-shot calls; true when they wrote a cue.
bool BuildHoleNumberCue(char* a);
bool BuildLastRoundHoleCue(char* a, char* b);
bool BuildPreviousHoleCue(char* a);
bool BuildWaterCue(char* a);
bool BuildWindCue(char* a);
bool BuildApproachPinCue(char* a);
bool BuildFairwayCue(char* a, char* b);
bool BuildRoughCue(char* a);
bool BuildBunkerCue(char* a);
bool BuildElevationCue(char* a);

// Set once a straight putt has had its own call; it has it once a run.
extern int32_t gStraightPuttCalled;
// A straight putt gets its call when closer than this, inches.
constexpr int32_t kStraightPuttInches = 120;
// The in-flight clip waits for the shown ball to release it.
constexpr uint32_t kInFlightSpeechOption = SOUND_WAIT_FOR_BALL;
