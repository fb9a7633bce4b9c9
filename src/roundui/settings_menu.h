// The toolbar's "Settings" tear-off (row 4, hot key 't'): the round's own
// actions. Ending and saving the game, the views of the hole (the
// overview, the score card, the putting analyzer, the rotated view and the
// camera's place), the display settings and the golfer's setup open their
// prompts and dialogs; a practice round's "Next hole" skips the hole. Rows
// that need this machine's turn, a human golfer, a ball on the green, a
// game that may be saved or a hole with an overview are greyed when the
// list opens without them.
#pragma once
#include <cstdint>

class Toolbar;
class TearOffMenu;
class ScrollListItem;

// The rows' data: each row's number, from the top of the list.
constexpr int32_t kSettingsEndGame = 0;
constexpr int32_t kSettingsSaveGame = 1;
constexpr int32_t kSettingsOverview = 2;
constexpr int32_t kSettingsScorecard = 3;
constexpr int32_t kSettingsDisplay = 4;
constexpr int32_t kSettingsPuttingAnalyzer = 5;
constexpr int32_t kSettingsRotateView = 6;
constexpr int32_t kSettingsChangeView = 7;
constexpr int32_t kSettingsSetup = 8;
constexpr int32_t kSettingsNextHole = 9;  // a practice round's only

// Builds the menu as row 4's button; 1.
int CreateSettingsMenu(Toolbar* toolbar);
TearOffMenu* SettingsMenu();

void OnSettingsMenuOpen(TearOffMenu* menu);
void OnSettingsMenuClose(TearOffMenu* menu);
void OnSettingsMenuPick(ScrollListItem* item);
