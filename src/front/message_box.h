// The game's modal message box. Only the least of it is here yet: the
// system's box, with OK or OK and Cancel.
#pragma once
#include <cstdint>

class Screen;

// A box with one button (OK) or two (OK, Cancel); the number of the button
// pressed, 1 for the first. Owner and time-out are not used yet.
int ShowMessageBox(const char* text, int buttons, Screen* owner = nullptr, int32_t timeoutMs = 0);
