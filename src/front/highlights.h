// The highlights screen: the list of saved shots with what each one was,
// the replay of the chosen one and its deletion. While it is up the game
// that was current is kept aside and a blank stroke game stands in for it
// (a replay borrows that one); "Main menu" gives the kept game back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "app/ui/advmenu.h"

class Game;
class GenericControl;
class ImageButton;
class ScrollList;
class ScrollListItem;
struct SavedShotRecord;

// The information panel and the part of the screen its title and lines
// take, which leaving and selecting clear again.
constexpr int32_t kHighlightsPanelLeft = 220, kHighlightsPanelTop = 430, kHighlightsPanelRight = 595,
                  kHighlightsPanelBottom = 550;
constexpr int32_t kHighlightsListX = 280, kHighlightsListY = 132, kHighlightsListRows = 7,
                  kHighlightsListWidth = 240;
constexpr int32_t kHighlightsDeleteX = 350, kHighlightsDeleteY = 325;
constexpr int32_t kHighlightsPlayX = 500, kHighlightsPlayY = 448;
constexpr int32_t kHighlightsMainMenuX = 656, kHighlightsMainMenuY = 565;

class HighlightsScreen : public AdvMenu {
 public:
  HighlightsScreen();
  ~HighlightsScreen() override;
  void Enter() override;
  void Leave() override;
  // The menu's ticks; then, when the list's selection has moved off the shot
  // on the panel (the arrow keys, a drag past the rows' ends), the panel
  // follows it, so that it always describes what Delete and Play act on.
  bool Idle() override;

  // The list's fire callback.
  static void OnSelect(GenericControl* list);
  // The item's shot on the panel; nothing for a null item.
  void ShowShotInfo(ScrollListItem* item);
  static void OnPlay(GenericControl* button);
  // Asks first; OK deletes the selected shot's file.
  static void OnDelete(GenericControl* button);
  static void OnMainMenu(GenericControl* button);

  ImageButton* deleteButton = nullptr;
  ImageButton* playButton = nullptr;
  // The item whose shot the panel describes, null while it is clear.
  ScrollListItem* shownItem = nullptr;
};

extern HighlightsScreen* gHighlightsScreen;
extern ScrollList* gHighlightList;
// The game put aside at the first visit, null when none is.
extern Game* gHighlightsKeptGame;

// Deletes the current screen and opens the highlights screen over the
// range ambience. Also where a saved-shot replay comes back to.
void OpenHighlightsScreen();

// The panel's four lines for a header (course and hole; ordinal, club and
// where it ended; golfer; file), each ending in '\n' but the last. The
// course is named by its list entry's title, or by the folder the header
// names when the course is not installed.
void FormatShotInfo(const SavedShotRecord& header, const char* fileName, char* out, size_t size);
// Deletes the selected shot's file (no question): the list and the headers
// are read again. False, with everything as it was, when nothing is
// selected, the name is not one of the folder's or the deletion fails.
bool DeleteSelectedShot();
