// The net golfer: the golfer file that carries the net-golfer flag, whose
// name is the player's network name.
#pragma once
#include <cstddef>
#include <cstdint>

// The network player name, default "GOLFER".
extern char gNetPlayerName[16];
// true when a golfer file of a net golfer bears the name (any letter case).
bool IsNetGolfer(const char* name);
// Copies the name of the net golfer into the buffer (size bytes; the last
// marked file of the walk wins); false, the buffer untouched, when no file
// that loads carries the mark. Without a marked file, the player a network
// game left in "NetPlayr.dat" is the net golfer when it carries the mark
// and its golfer file loads (IsNetGolfer answers for it too).
bool FindNetGolfer(char* buffer, size_t size);
// The golfer editor closed in net mode (cancelled non-zero): back to the
// main menu when it was cancelled on the way from there, else the Net
// Connection screen.
void ReturnFromNetGolferSetup(int cancelled);

// A network game is played with one golfer per machine: the current game's
// roster emptied, the net golfer's file read into slot 0 at the level (0
// novice, 1 amateur, 2 pro), the game marked as a network game. When the
// file cannot be read slot 0 is a fresh human golfer of that name.
void SetUpNetGolfer(int32_t level);
