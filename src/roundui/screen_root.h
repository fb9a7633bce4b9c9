// Input and ticks of the screen on top. Only the least of it is here yet:
// input goes straight to gCurrentScreen and the tick is the screen's idle
// pass after the animations'; the in-round root and the chat window come
// later.
#pragma once
#include <cstdint>

// While set, no input reaches the screens.
extern int32_t gInputBlocked;

void DispatchMouseDown(int32_t x, int32_t y, uint8_t flags);
void DispatchMouseUp(int32_t x, int32_t y, uint8_t flags);
void DispatchKeyDown(int16_t code);
void DispatchKeyUp(int16_t code);
// One frame's work of the active screen.
void TickActiveScreen();
