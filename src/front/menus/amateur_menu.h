// The amateur menu: the saved amateur golfers, a name field for a new one,
// the golfer card, and two panels that take the list's place: the club
// set-up and the amateur set-up (play options and portrait). It fills one
// player slot of the game with the amateur chosen.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/control_group.h"
#include "front/menus/menu_base.h"
#include "front/player_name.h"

class CaptionButton;
class ClubSetupPanel;
class EditText;
class ListBox;
class Player;
class SlidingGraphic;
class StaticGraphic;
class ToggleButton;

// Golfer flag bit of the waggle option.
constexpr uint32_t kGolferWaggle = 0x2000;
constexpr int kAmateurOptions = 6;
constexpr int kPortraitChoices = 4;

// The play options and the portrait of the edited player.
class AmateurSetupPanel : public ControlGroup {
 public:
  ToggleButton* options[kAmateurOptions] = {};
  Player* edited = nullptr;
  Brush portraits[2 * kPortraitChoices] = {};  // normal, then chosen
  StaticGraphic* chooser[kPortraitChoices] = {};
  int32_t hasChooser;

  AmateurSetupPanel(Screen* owner, int withChooser);
  ~AmateurSetupPanel() override;
  // The player whose record the options write; the buttons show its values.
  void SetPlayer(Player* player);
  // The option row's button was stepped to its current choice.
  void OptionChanged(int row);
  void PortraitChosen(int choice);
};

class AmateurMenu : public MenuBase {
 public:
  SlidingGraphic* banner = nullptr;
  StaticGraphic* card = nullptr;
  EditText* nameField = nullptr;
  ListBox* roster = nullptr;
  AmateurSetupPanel* setup = nullptr;
  ClubSetupPanel* clubs = nullptr;
  CaptionButton* newButton = nullptr;
  CaptionButton* deleteButton = nullptr;
  CaptionButton* clubsButton = nullptr;
  CaptionButton* settingsButton = nullptr;
  CaptionButton* backButton = nullptr;
  int32_t origin;
  Brush bannerBrush{};
  Brush cardBrush{};
  int32_t cardLoaded = 0;
  int32_t cardFontLoaded = 0;

  explicit AmateurMenu(int32_t origin);
  ~AmateurMenu() override;
  void SelectAmateur(int32_t row, int select);
  void FillRosterList();
};

extern AmateurMenu* gAmateurMenu;
// 0 the roster list, 1 the amateur set-up, 2 the club set-up.
extern int32_t gAmateurPage;
extern int32_t gAmateurSlot;
extern int32_t gAmateurRow;
extern char gAmateurName[kPlayerNameLongest + 1];

void OpenAmateurMenu(int32_t slot);
void OpenAmateurMenuFirst(int32_t mode);

// The buttons' and the name field's actions.
void NewClicked(GolfButton* = nullptr);
void DeleteClicked(GolfButton* = nullptr);
void ClubsClicked(GolfButton* = nullptr);
void SettingsClicked(GolfButton* = nullptr);
void CardClicked(GolfButton* = nullptr);
void BackClicked(GolfButton* = nullptr);
void NameEntered(GolfButton* = nullptr);

extern const char* const kInvalidNameText;
extern const char* const kDuplicateNameText;
extern const char* const kInvalidAmateurText;
