// The main menu's tee-off: the default round, a one-hole practice on the
// ninth hole of the default course for one human golfer. The program starts
// it at once after start-up, and every round left without an exit request
// starts it again.
#pragma once
#include <cstdint>

class Control;

// The default round's course key, hole, golfer and name.
constexpr const char* kDefaultCourseKey = "MARVEN";
constexpr uint16_t kDefaultRoundHole = 8;  // the ninth, from 0
constexpr int32_t kDefaultRoundGolferId = 14;
constexpr const char* kDefaultGolferName = "Ashcombe";

// Starts a round. From the tee button (a calling control): the game shown
// on the main menu's panel, as it is prepared; with none: the default round,
// whose set-up replaces the game's. When the course's data is missing and the disc prompt is given up,
// nothing changes but the range ambience, and the control is redrawn.
void StartDefaultRound(Control* control);
// Makes the new game the default round's: practice on the default course's
// ninth hole for the default golfer alone. false when no game can be made.
bool SetUpDefaultRound();
// StartDefaultRound with no calling control.
void StartDefaultGame();
