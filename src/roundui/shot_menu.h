// The toolbar's "Shot" tear-off (row 3, hot key Alt+S): the kind of shot.
// A pick stores the shot type in the player and plans the shot for it: Auto
// and Putt let the player's own planning choose aim and club, Straight aims
// at the landing point again, Draw and Fade curve the ball and turn the aim
// step by step so that the curved flight still lands near the point aimed
// at, and Pitch, Chip and Punch take their typical club. The power meter
// and the launch follow the shot type.
#pragma once
#include <cstdint>

class Toolbar;
class TearOffMenu;
class ScrollListItem;
class Player;

// The rows in list order ("Punch" before "Chip") with their shot types.
struct ShotMenuRow {
  int32_t shotType;
  int32_t textRow;  // of GameUiTextTable
};
constexpr int kShotMenuRows = 8;
extern const ShotMenuRow kShotMenuList[kShotMenuRows];
// The first of the eight row texts in GameUiTextTable, in shot-type order.
constexpr int kShotTypeTextRow = 115;

// The clubs the short-game types take when the bag holds them.
constexpr uint32_t kPitchClub = 13, kChipClub = 10, kPunchClub = 5;

// Builds the menu as row 3's button; 1.
int CreateShotMenu(Toolbar* toolbar);
TearOffMenu* ShotMenu();

// The callbacks.
void OnShotTypeChosen(ScrollListItem* item);
void OnShotMenuOpen(TearOffMenu* menu);
void OnShotMenuClose(TearOffMenu* menu);
// The draw (+50) and fade (-50) re-aim: the side spin grows in five steps
// to 0.75 x spin while the aim turns the other way by the curve's
// deflection, each step drawn.
void AimCurvedShot(float spin);
// A draw or fade put back to Auto without a new plan (a mulligan keeps the
// aim): the side spin the curve set goes, and the aim turns back, at its
// distance, onto the line the curved flight was landing on, so that the arc
// and the stroke fly straight as the Auto the list now shows. The back
// spin stays.
void StraightenCurvedShot(Player* player);
