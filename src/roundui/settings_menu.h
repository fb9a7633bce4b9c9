// The toolbar's "Settings" tear-off (row 4, hot key 't'): the round's own
// actions. The views of the hole (the overview, the putting analyzer, the
// rotated view and the camera's place) open their dialogs; skipping the
// hole and quitting go to the round as golf messages. Rows that need this
// machine's turn, a human golfer or a ball on the green are greyed when
// the list opens without them.
#pragma once
#include <cstdint>

class Toolbar;
class TearOffMenu;
class ScrollListItem;

// The rows' data: the dialogs' rows by their number, the others the golf
// message they post.
constexpr int32_t kSettingsOverview = 2;
constexpr int32_t kSettingsScorecard = 3;
constexpr int32_t kSettingsDisplay = 4;
constexpr int32_t kSettingsPuttingAnalyzer = 5;
constexpr int32_t kSettingsRotateView = 6;
constexpr int32_t kSettingsChangeView = 7;

// Builds the menu as row 4's button; 1.
int CreateSettingsMenu(Toolbar* toolbar);
TearOffMenu* SettingsMenu();

void OnSettingsMenuOpen(TearOffMenu* menu);
void OnSettingsMenuClose(TearOffMenu* menu);
void OnSettingsMenuPick(ScrollListItem* item);
