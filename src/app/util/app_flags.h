// Flags of the application's spine that the layers above the utility layer
// set or read: the front end asks for the exit and reads the switches of the
// command line; the change-disc dialog reads whether a disc is in.
#pragma once
#include <cstdint>

// An exit was asked for; the main loop ends at its next pass.
extern int32_t gQuitRequested;
// "/NODEMO": the main menu never starts its self-running demonstration.
extern int32_t gNoDemo;
// "/INETREADY": kept, read by nothing.
extern int32_t gInetReady;
// Nonzero for a run without drawing or sound, as the tests and benchmarks
// run whole rounds: the view, the animations, the sounds and the cursor read
// it where they draw or play and do neither, and the computer player takes
// its shot without its pause. The round's states follow one another in the
// same order and to the same results as in a drawn round.
extern int32_t gHeadlessRun;
// Whether the game disc is in (device arrival and removal); 1 at start.
extern int32_t gDiscPresent;
