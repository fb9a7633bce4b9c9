// The golfers screen: who plays the game being prepared. "Players" lists
// the golfers people made (their golfer files), "Opponents" the built-in
// professionals, "Selected Golfers" the roster of at most four. Golfers
// move onto and off the roster, show their portrait and profile (a
// professional's biography, a player's statistics), and player golfers are
// made, edited (in the golfer editor) and deleted here. "Main menu" writes
// the roster into the game's players; "Cancel" keeps the players the game
// had.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/ui/advmenu.h"
#include "round/player/golfer_profiles.h"

class GenericControl;
class ImageButton;
class ScrollList;
class ScrollListItem;
class TextControl;

// A list item's value: the golfer id whose portrait it shows, or this.
constexpr int32_t kNoPortrait = -1;

class GolfersScreen : public AdvMenu {
 public:
  GolfersScreen();
  ~GolfersScreen() override;
  void Enter() override;
  void Leave() override;

  FfnFont nameFont = nullptr;  // "qrfadv26.ffn"
};

// One portrait per golfer id (image 0 of the profile table's picture bank),
// loaded by the golfers screen; the golfer editor's preview shows them too.
extern Brush gGolferPortraits[kMaxProfileGolfers];
extern GolfersScreen* gGolfersScreen;
extern ScrollList* gPlayersList;
extern ScrollList* gOpponentsList;
extern ScrollList* gRosterList;
extern ImageButton *gAddGolferButton, *gRemoveGolferButton, *gNewGolferButton, *gEditGolferButton,
    *gProfileButton, *gDeleteGolferButton, *gProfileDoneButton;
extern TextControl *gGolfersCancelButton, *gGolfersMainMenuButton;
extern ScrollListItem* gShownGolferItem;

// The main menu's golfers button.
void OpenGolfersScreen();
// Loads gGolferPortraits for every id of the profile table (a missing bank
// leaves that portrait unloaded); FreeGolferPortraits lets them go.
void LoadGolferPortraits();
void FreeGolferPortraits();
// The portrait of a list item, or null.
Brush* PortraitOf(const ScrollListItem* item);

// What the golfer editor calls when it closes: the controls back, the
// screen drawn again.
void RedrawGolfersScreen();
void ShowGolferControls();
void HideGolferControls();
// Puts a golfer whose file loads (and that is no net golfer) at the top of
// the list, with its figure's portrait. The callback form of
// EnumerateGolferFiles takes the list as its context.
void AddGolferFileToList(const char* name, void* list);
// The professional's golfer id for a name (any letter case), else -1.
int32_t ProfessionalIdOf(const char* name);

ScrollListItem* GetSelectedGolferItem();
bool IsPlayerGolferItem(const ScrollListItem* item);
void UpdateGolferButtons();
void RefreshGolfersScreen(int32_t = 0);

void OnPlayersListClick(GenericControl* list);
void OnOpponentsListClick(GenericControl* list);
void OnRosterListClick(GenericControl* list);
void OnAddGolfer(GenericControl*);
void OnRemoveGolfer(GenericControl*);
void OnNewGolfer(GenericControl*);
void OnEditGolfer(GenericControl*);
void OnDeleteGolfer(GenericControl*);
void DeleteGolferConfirmed(int32_t);
void OnShowProfile(GenericControl*);
void OnProfileDone(GenericControl*);
void OnGolfersCancel(GenericControl*);
void OnGolfersMainMenu(GenericControl*);

// The check of Main menu: the text row of the failing check for a roster of
// that many golfers in the game type, or 0 when it passes.
int GolfersRosterCheck(uint16_t gameType, int32_t rosterCount);
// Writes the roster list's golfers into the game's four players (Main
// menu's step): professionals as computer players, player golfers from
// their files. A golfer whose file does not load fills no slot; its name
// is reported through failed (when given) and the rows after it move up.
// The number of players set.
int32_t WriteRosterIntoGame(int32_t* failedCount = nullptr);
