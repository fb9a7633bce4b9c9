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
// Whether the game disc is in (device arrival and removal); 1 at start.
extern int32_t gDiscPresent;
