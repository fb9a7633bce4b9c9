// The front end's texts by row: FrontEndTextTable of the menu screens.
// Rows that no screen uses yet are empty texts. The menus' own tables are
// in menu_text.h.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "app/ui/generic_control.h"

class AdvMenu;
class Control;
class Screen;

constexpr int kFrontEndTextRows = 110;
extern const char* const FrontEndTextTable[kFrontEndTextRows];

// Rows shared by the setup screens.
constexpr int kTextCancel = 0, kTextMainMenu = 1;
constexpr int kTipCancel = 3, kTipMainMenu = 4;

// A front-end text button: row's text in white in the screen's font at
// (x, y), its hot keys, row tip's text as its tooltip, action on a click.
// A control that cannot be made or added is reported and nothing is left.
void AddFrontTextButton(AdvMenu* screen, int row, int32_t x, int32_t y, std::initializer_list<int16_t> keys, int tip,
                        FireCallback action, uint16_t id = 0);

// Adds a control made with new to the screen; a null control (no memory)
// or a refused one is reported, the refused one deleted. Whether it was
// added.
bool AddToScreen(Screen* screen, Control* control);
