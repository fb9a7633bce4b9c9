// The saved-games menu: the saved games one at a time as a card, PREVIOUS
// and NEXT to step between them, DELETE (after a question) and RESUME.
// While it is up the game that was current waits aside, and gGame is the
// saved game shown.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/util/file_spec.h"
#include "front/menus/menu_base.h"

class CaptionButton;
class Game;
class SlidingGraphic;

class SavedGamesMenu : public MenuBase {
 public:
  SlidingGraphic* banner = nullptr;
  MenuTextArea* card = nullptr;
  CaptionButton* deleteButton = nullptr;
  CaptionButton* previousButton = nullptr;
  CaptionButton* nextButton = nullptr;
  CaptionButton* resumeButton = nullptr;
  Brush bannerBrush{};

  SavedGamesMenu();
  ~SavedGamesMenu() override;
  // PREVIOUS only past the first game, NEXT only before the last.
  void ShowSteps();
};

extern SavedGamesMenu* gSavedGamesMenu;
// The number of saved games, the one shown (from 1), the game kept aside
// and the folder.
extern int32_t gSavedGameCount, gSavedGameIndex;
extern Game* gSavedGamesKeptGame;
extern FileSpec gSavedGamesMenuFolder;

void OpenSavedGamesMenu();
// Loads the index-th file of the folder as gGame; 1 when it loaded.
int LoadSavedGameNumber(int32_t index);
void LeaveSavedGamesMenu();
void SavedGamesPrevious();
void SavedGamesNext();
// Asks; yes deletes the game shown.
void SavedGamesDeleteClicked();
void SavedGamesDeleteShown(int32_t);
void SavedGamesResume();
// The card's lines for the game shown.
void SavedGameCardLines(char lines[][96], int count);
