// The saved-games screen of the main menu's "Saved games": the games of the
// "Games" folder listed as Game #1, Game #2 and so on (files that do not
// load as saved games are left out), the selected one previewed as its
// score card with a line about it, and Resume, Delete (after a question)
// and Main menu. While it is up the game the menu prepared is held aside
// and gGame is the saved game being looked at; every way back to the menu
// gives the held game back, Resume plays the saved one.
//
// The screen is two objects: SavedGamesScreen draws the background and
// owns the font, and the preview (a score card in its preview mode) is the
// current screen and holds every control, so that it takes the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/advmenu.h"
#include "front/score_card.h"

class Game;
class GenericControl;
class ImageButton;
class ScrollList;
class ScrollListItem;
class TextControl;
struct FileSpec;

constexpr const char* kSavedGamesBackground = "bgsaved.uv";
constexpr const char* kSavedGamePreviewBackground = "savebkgd.fsh";

class SavedGamesScreen : public AdvMenu {
 public:
  SavedGamesScreen();
  ~SavedGamesScreen() override;

  ImageButton* deleteButton = nullptr;
  ImageButton* resumeButton = nullptr;
  TextControl* mainMenuButton = nullptr;
};

class SavedGamePreviewDialog : public ScoreCardDialog {
 public:
  SavedGamePreviewDialog();
  ~SavedGamePreviewDialog() override;
  // The background again over the whole screen with the selected game's
  // description; every presentation of the preview starts with it.
  void Hide(int32_t update) override;
};

extern Game* gSavedGamesHeldGame;
extern FileSpec gSavedGamesFolder;
extern SavedGamesScreen* gSavedGamesScreen;
extern SavedGamePreviewDialog* gSavedGamePreview;
extern ScrollList* gSavedGamesList;

// The main menu's action.
void OpenSavedGames();
// Lists every file of the folder that loads as a saved game; the last one
// listed is selected. Without any, Delete and Resume are disabled.
void FillSavedGamesList();
// Loads the entry's file as gGame (none without an entry or when it does
// not load) and shows its card.
void ShowSavedGamePreview(ScrollListItem* entry);
// The two lines about gGame: its kind and course, then round, hole and
// date. Empty without a game.
void DescribeSavedGameText(char* out, size_t size);
// The description's lines as drawn in the selected font: a line wider than
// the panel leaves it (keeping its comma) after the last ", " that fits, and
// goes on below; a late round and hole with the date ran past the panel.
std::vector<std::string> SavedGameDescriptionLines(const char* text);
// The width a description line has on the panel.
int32_t SavedGameDescriptionWidth();
void DescribeSavedGame(SavedGamesScreen* screen, ScrollListItem* entry);

void ResumeSavedGame(GenericControl* control);
void ConfirmDeleteSavedGame(GenericControl* control);
void DeleteSelectedSavedGame(int32_t);
void LeaveSavedGames(GenericControl* control);
