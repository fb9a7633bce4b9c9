// Parts shared by the network menu screens (Net Connection, Configuration,
// modem): the bottom row's text buttons, the picture buttons of the
// "netcon" banks, the shell animation, the title bars, and the change of
// the current screen.
#pragma once
#include <cstdint>
#include <new>

#include "app/ui/advmenu.h"
#include "app/ui/generic_control.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"

class ImageButton;
class ShellAnimation;
class TextControl;

// Adds a control made with new (null: out of memory) to the screen, or
// reports the failure and deletes it; false then.
bool AddNetScreenControl(Screen* screen, GenericControl* control);
// A text button of the bottom row, with the click sound "click1".
TextControl* AddNetTextButton(AdvMenu* screen, int32_t x, uint16_t id, const char* text, const char* tip,
                              int16_t hotKey, FireCallback action);
// A picture button at one frame of the banks "netcon-b.fsh" (disabled),
// "netcon-c.fsh" (normal) and "netcon-e.fsh" (highlighted and pressed) of
// the front-end archive, with the click sound "button1".
ImageButton* AddNetChoiceButton(AdvMenu* screen, int32_t frame, int32_t x, int32_t y, const char* tip,
                                FireCallback action);
// "animnet.fsh" at its corner, started.
ShellAnimation* StartNetShellAnimation();
// A title bar in white on black into the drawn buffer.
void DrawNetTitle(AdvMenu* screen, int32_t x, int32_t y, const char* text);
// Marks the whole drawn buffer for the next flush.
void InvalidateDrawnBuffer();

// Deletes the current screen, makes a new S current (and *global), enters
// it and marks the display; out of memory goes back to the main menu.
// False then.
bool ReplaceNetScreenFailed();
template <class S>
S* ReplaceNetScreen(S** global) {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  auto* screen = new (std::nothrow) S();
  if (!screen) {
    ReplaceNetScreenFailed();
    return nullptr;
  }
  *global = screen;
  gCurrentScreen = screen;
  screen->Enter();
  InvalidateDrawnBuffer();
  return screen;
}
