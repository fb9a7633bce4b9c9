// The way into network play from the main menu.
#pragma once

// Opens the network connection screen. Not built yet: a box says so over
// the menu, which stays as it was.
void EnterNetConnection();
