// The pros menu: puts a professional into a player slot, as a golfer the
// player controls (PLAY AS) or as a computer opponent (PLAY AGAINST), with
// the pro's card, the amateur set-up panel for a pro played by a person,
// and the way to the pro's profile.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "front/menus/menu_base.h"

class AmateurSetupPanel;
class CaptionButton;
class ListBox;
class SlidingGraphic;
class StaticGraphic;

class ProsMenu : public MenuBase {
 public:
  ListBox* proList = nullptr;
  SlidingGraphic* banner = nullptr;
  StaticGraphic* proCard = nullptr;
  AmateurSetupPanel* setup = nullptr;
  CaptionButton* playButton = nullptr;
  CaptionButton* settingsButton = nullptr;
  CaptionButton* profileButton = nullptr;
  CaptionButton* backButton = nullptr;
  int32_t origin;
  Brush bannerBrush{};
  Brush cardBrush{};
  int32_t cardLoaded = 0;
  int32_t cardFontLoaded = 0;

  explicit ProsMenu(int32_t origin);
  ~ProsMenu() override;
};

extern ProsMenu* gProsMenu;
// Kept between openings: the chosen pro's golfer id (-1 for none), the
// slot being set up, PLAY AS (1) or AGAINST (0), and the settings shown.
extern int32_t gSelectedPro;
extern int32_t gProsSlot;
extern int32_t gPlayAs;
extern int32_t gProSettingsShown;

extern const char* const kGolferNotInstalledText;

// A slot, or -1 to come back to the remembered slot and pro.
void OpenProsMenu(int32_t slot);
void OpenProsMenuFirst(int32_t mode);

// The list's choice of the pro of that golfer id (-1 for none).
void ChoosePro(int32_t golferId);
void ProsTogglePlayAs(GolfButton* = nullptr);
void ProsOpenSettings(GolfButton* = nullptr);
void ProsCloseSettings(GolfButton* = nullptr);
void ProsProfile(GolfButton* = nullptr);
void ProsBack(GolfButton* = nullptr);
