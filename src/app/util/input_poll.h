// Polling of mouse and keyboard outside the window procedure, for screens,
// long loops and the shot code, and the shared input state it keeps with
// the window procedure.
#pragma once
#include <cstdint>

#include "app/util/app_globals.h"

extern int32_t gMouseX, gMouseY;   // last known cursor position, screen pixels
extern int32_t gMouseButtonDown;   // 1 while a mouse button is held
extern int32_t gKeyDown;           // 1 between a key-down and the next key-up
extern uint32_t gLastButtonTime;   // when the window procedure last saw a button
extern int32_t gInputPollFlag;     // 0 while a poll below drains messages
// While set, no input reaches the screens (the round blocks it between
// turns); the machine's, in app_globals.h.
inline int32_t& gInputBlocked = gAppMachine.inputBlocked;

// The pointer's position; a move counts as input. Removes one pending mouse
// move of the main window.
void GetMousePosition(int16_t* x, int16_t* y);
// Moves the pointer, unless a button was pressed in the last 250 ms (so a
// click is never pulled away from where it was made); true when it moved.
bool SetMousePosition(int16_t x, int16_t y);
// Whether the left or right button is down now; drains the pending button
// messages, keeping their positions, and adds the releases among them to
// *releases when it is given.
int32_t PollMouseButtons(int32_t* releases = nullptr);
// The next press among the main window's pending input, in the order it
// came: the left or right button going down (a double click too) or a key
// down of vk that is no auto-repeat. The messages before it and the press
// itself are taken; *time is when the press came. Button releases taken on
// the way are added to *releases when it is given. False when no press is
// waiting: however short a press was, its message is still there.
bool TakePressEvent(uint16_t vk, uint32_t* time, int32_t* releases = nullptr);
// After a press tracked with PollMouseButtons has ended: the window thread
// marks the button up just before it posts the release, so the release may
// still be on its way; waits a little for it and takes it, so that it never
// reaches the screen. seen: the releases the polls already took.
void TakeRelease(int32_t seen);
// Waits 125 ms, then drops every pending mouse and key message and marks
// every key and button up in the keyboard state; the held state that the
// polling loops read keeps what is still held.
void FlushInput();
// Takes pending key-downs and key-ups one at a time until one of the key
// (or of any key) changes gKeyDown, or none is left; returns gKeyDown.
int32_t WaitKeyToggle(uint16_t vk);
int32_t WaitAnyKeyToggle();
// Waits up to ms milliseconds for a key or mouse message of the main
// window, taking none; true when one is waiting.
bool WaitForInput(uint32_t ms);
// Whether the program has been asked to end: the exit flag is set, or a
// close or a quit waits in the queue. Loops that poll the input without
// returning to the main loop end on it.
bool QuitPending();
