// The net golfer: the one golfer file that carries the net-golfer flag,
// named with the player's network name. Only what the golfer editor needs
// is here yet.
#pragma once
#include <cstdint>

// The network player name, default "GOLFER".
extern char gNetPlayerName[16];
// true when a golfer file of a net golfer bears the name (any letter case).
bool FindNetGolfer(const char* name);
// The golfer editor closed in net mode (cancelled non-zero): the network
// set-up screen under it draws itself again.
void ReturnFromNetGolferSetup(int cancelled);

// A network game is played with one golfer per machine: the current game's
// roster emptied, the net golfer's file read into slot 0 at the level (0
// novice, 1 amateur, 2 pro), the game marked as a network game. When the
// file cannot be read slot 0 is a fresh human golfer of that name.
void SetUpNetGolfer(int32_t level);
