// Input and ticks of the screen on top: the main loop's per-frame update of
// the active screen, and the routing of mouse and key events to it, past
// the open chat window of a network round, with the input block and the
// end of a self-running demonstration.
#pragma once
#include <cstdint>

#include "round/game/round_state.h"
#include "roundui/in_round_screen.h"

#include "app/util/input_poll.h"

class Screen;

// The roots of the round's screens: the in-round screen (in_round_screen.h)
// and the replay screen; null while they are not up.
extern Screen* gReplayRoot;

// Presses (x, y, button flags) and releases; releases have the flags 0.
void DispatchMouseDown(int32_t x, int32_t y, uint8_t flags);
void DispatchMouseUp(int32_t x, int32_t y, uint8_t flags);
// The wheel turned by notches (away from the person positive) with the
// pointer at (x, y), to the control under it on the screen on top.
void DispatchMouseWheel(int32_t x, int32_t y, int32_t notches);
// A key as the window procedure codes a press: a character, 0x100 plus the
// virtual key of a special key, or 0x2000 with the key for Alt.
void DispatchKeyDown(int16_t code);
// The raw virtual key of a release (0x2000 with it for Alt); converted here
// to the code of the key's press, letters in lower case.
void DispatchKeyUp(int16_t code);
// The release's code as the screens see it.
int16_t ConvertKeyUp(int16_t vk);
// One frame's work of the active screen.
void TickActiveScreen();
