// The front end's texts by row: FrontEndTextTable of the menu screens and
// gMenuText of the menus' shorter lines. Rows that no screen uses yet are
// empty texts.
#pragma once

constexpr int kFrontEndTextRows = 110;
extern const char* const FrontEndTextTable[kFrontEndTextRows];
constexpr int kMenuTextRows = 26;
extern const char* const gMenuText[kMenuTextRows];

// Rows shared by the setup screens.
constexpr int kTextCancel = 0, kTextMainMenu = 1;
constexpr int kTipCancel = 3, kTipMainMenu = 4;
