// The golfer editor: a golfer's name, figure (with its portrait), caddie,
// fourteen play options and, through the clubs screen, its bag. Opened from
// the golfers screen's New and Edit it edits a player golfer and updates
// that screen's lists on saving; opened from the network set-up it edits
// the net golfer, of which only the level may change. Saving writes the
// golfer's file "^" + name + ".amt". The editor lies over the screen that
// opened it, which comes back when it closes.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/advmenu.h"

class EditField;
class GenericControl;
class OptionButton;
class Player;
class ScrollList;
class SwitchButton;
struct Golfer;

class GolferEditorScreen : public AdvMenu {
 public:
  GolferEditorScreen(const char* name, uint32_t netMode);
  ~GolferEditorScreen() override;
  void Enter() override;
  void Leave() override;

  uint32_t netMode;
};

constexpr int kCaddiePictureCount = 4;
extern Player* gEditedGolfer;
extern GolferEditorScreen* gGolferEditor;
extern Screen* gGolferEditorPrevScreen;
extern EditField* gGolferNameField;
extern OptionButton* gGolferOptionButtons[14];
extern ScrollList* gFigureList;
extern ScrollList* gCaddieList;
extern SwitchButton *gAnimationSwitch, *gCaddieSwitch;
extern Brush gCaddiePictures[kCaddiePictureCount];
extern int32_t gAmateurNameFound;
// Whether the working golfer came from its file (or is a new one): false
// after a failed load, when Save changes cannot write.
extern bool gEditedGolferLoaded;

// The golfers screen's New (null name) and Edit.
void OpenLocalGolferEditor(const char* name);
// The network set-up's editor of the net golfer.
void OpenGolferEditor(const char* name);
// Closes the editor; cancelled non-zero for the Cancel button.
void LeaveGolferEditor(GenericControl* cancelled);
void LeaveGolferEditorAfter(int cancelled);
void SaveEditedGolfer(GenericControl* = nullptr);

void DrawLookPreview(GenericControl* = nullptr);
void LoadEditorControls();
void OnLevelChanged(GenericControl*);
void OnPresetOptionChanged(GenericControl*);
void OnTapInsChanged(GenericControl*);
void OnAnimationSwitch(GenericControl*);
void OnCaddieSwitch(GenericControl*);
void OnNameEntered(GenericControl*);

// The option rows' mapping between a golfer record and the row's choice.
uint32_t GolferOptionChoice(const Golfer& golfer, int row);
void StoreGolferOption(Golfer* golfer, int row, uint32_t choice);
// The level a choice of the Level row stands for; the choice the row then
// shows (Custom goes back to Novice; Simulation is Novice in net mode).
uint8_t LevelForChoice(uint32_t choice, bool netMode, uint32_t* shown);
// The notice (a row of gGolferEditorText) that refuses the new name, or 0
// when it may be saved. oldName is empty for a new golfer.
int CheckGolferName(const char* oldName, const char* newName, bool netMode);
// Writes the golfer under its new name: a rename writes the new file before
// the old one is deleted, and a failed write keeps the old file. 0 or the
// file's code.
ErrorCode WriteRenamedGolfer(Golfer* golfer, const char* oldName);
