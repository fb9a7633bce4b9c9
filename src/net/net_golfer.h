// The net golfer: the one golfer file that carries the net-golfer flag,
// named with the player's network name. Only what the golfer editor needs
// is here yet.
#pragma once

// The network player name, default "GOLFER".
extern char gNetPlayerName[16];
// true when a golfer file of a net golfer bears the name (any letter case).
bool FindNetGolfer(const char* name);
// The golfer editor closed in net mode (cancelled non-zero): the network
// set-up screen under it draws itself again.
void ReturnFromNetGolferSetup(int cancelled);
