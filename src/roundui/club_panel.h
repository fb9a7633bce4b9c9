// The club in hand: the "Clubs" tear-off on the toolbar (its label reads the
// club and its distance, its list offers the clubs of the bag), the club
// display in the bottom-right corner (the club head turning with the side
// spin set on the power meter) and the inert club-key placeholder of the
// in-round root.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/control.h"
#include "app/ui/golf_button.h"
#include "app/util/memory.h"

class Player;
class Screen;
class TearOffMenu;
class Toolbar;

// Names and list texts of the clubs, in club-table order: three characters
// of short name, then the distance the list shows.
extern char ClubNameTable[17][12];

struct SpinBand {
  float lower, upper;  // (lower, upper]
};
extern const SpinBand SpinBands[5];
// The band of a side spin, 5 when it is in none.
int32_t SpinBandOf(float sideSpin);
extern const int8_t DistanceRounding[10];

// Images of the display, in load order.
enum ClubImage : int32_t {
  CLUB_IMAGE_PLATE = 0,       // "bgclub.fsh"
  CLUB_IMAGE_PLATE_WIND = 1,  // "bgclub2.fsh"
  CLUB_IMAGE_WOOD = 2,        // wood01..05
  CLUB_IMAGE_IRON = 7,        // iron01..05
  CLUB_IMAGE_WEDGE = 12,      // wedge01..05
  CLUB_IMAGE_PUTTER = 17,
  kClubImages = 18,
};
extern const char* const kClubImageFiles[kClubImages];
// The picture the display shows for a club in a band.
int32_t ClubPictureFor(uint32_t club, int32_t band);

constexpr int32_t kClubDisplayX = 704, kClubDisplayY = 495;

class ClubPanel : public Control, public GameAllocated {
 public:
  explicit ClubPanel(uint32_t club);
  ~ClubPanel() override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;

  // Formats gClubLabel for the current player's club and selects it in the
  // list, when the Clubs button exists. 0.
  static int ShowCurrentClub();
  void SetClub(uint32_t c, int redraw);
  void RestoreBackground();
  // The background and picture the last draw showed.
  int32_t shownPlate = -1, shownPicture = -1;

  Brush images[kClubImages]{};
  int32_t club = 0;
  int32_t marked = 0;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

class ClubButton : public GolfButton {
 public:
  ClubButton();
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  bool MatchKey(int16_t key) override;
  void Draw(int32_t update) override;
  void Erase(int32_t update) override;
};

extern ClubButton* gClubButton;
extern ClubPanel* gClubDisplay;
extern char gClubLabel[32];
// The Clubs tear-off (row 5's button), null while there is none.
TearOffMenu* ClubsTearOff();

ErrorCode CreateClubButton(Screen* root);
int CreateClubTearOff(Toolbar* toolbar);
// The club tear-off's open and close: the list's rows follow the bag, and
// the wind indicator under it is hidden while it is open.
void OnClubMenuOpen(TearOffMenu* menu);
void OnClubMenuClose(TearOffMenu* menu);
int FormatClubLabel(uint32_t club, Player* player, char* out);
int ClubDistanceText(uint32_t club, Player* player, char* out);
int RefreshClubPanel();
