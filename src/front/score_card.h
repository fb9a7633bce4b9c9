// The score-card dialog over the 3-D view: the course's title, one nine of
// the card with the golfers' strokes or putts, and picture buttons that
// switch the nine and the page, open the statistics and close the card.
// The round opens it between holes (display only), at the end of a stroke
// round and from the Settings menu (modal); the saved-games screen shows it
// as a preview.
#pragma once
#include <cstdint>

#include "app/ui/adv_dialog.h"

class DialogImageButton;

constexpr const char* kScoreCardArchive = "scoredlg.viv";
constexpr const char* kScoreCardBackground = "scorebkg.fsh";

enum ScoreCardMode : int32_t {
  SCORE_CARD_MODAL = 0,    // waits for Exit or Esc
  SCORE_CARD_DISPLAY = 1,  // drawn and left on the screen
  SCORE_CARD_PREVIEW = 2,  // inside the saved-games screen, run by it
};

// The buttons by index (also their ids and the results 4 and 5).
enum ScoreCardButton : uint32_t {
  SCORE_CARD_FRONT_NINE = 0,
  SCORE_CARD_BACK_NINE = 1,
  SCORE_CARD_STROKES = 2,
  SCORE_CARD_PUTTS = 3,
  SCORE_CARD_STATS = 4,
  SCORE_CARD_EXIT = 5,
  SCORE_CARD_BUTTONS = 6,
};

class ScoreCardDialog : public AdvDialog {
 public:
  ScoreCardDialog(int32_t frontNine, int32_t putts, int32_t statsAllowed, int32_t mode, const char* background);
  ~ScoreCardDialog() override;

  void Present(int32_t flush) override;
  // front 1 shows holes 1 to 9; the button that switches to the other nine
  // is the one shown.
  void SelectNine(int32_t front);
  // strokes 1 shows the strokes page, 0 the putts.
  void SelectPage(int32_t strokes);
  void ShowStatsButton(int32_t show);
  // An index of 6 or more, or a button not made, is left alone.
  void ShowButton(uint32_t index, int32_t show);
  void EnableButton(uint32_t index, int32_t enable);
  // Shows, enables and highlights one button of a pair that shares a
  // place, and hides the other.
  void ShowOneOfPair(uint32_t shown, uint32_t hidden);

  int32_t mode;
  DialogImageButton* buttons[SCORE_CARD_BUTTONS] = {};
  char titleText[80] = {};
  int32_t frontNine = 1;
  int32_t putts = 0;
  int32_t statsAllowed = 0;
  DialogButton* titleControl = nullptr;
};

// Erases the current screen's controls, then RunScoreCardDialog.
void OpenScoreCardDialog(int32_t mode, uint32_t timeoutMs = 0);
// 0 when closed with Esc (or after timeoutMs without being closed, when
// given), 5 after Exit and always in display mode. Stats opens the
// statistics and then the card again, on the page it showed. When the game
// is over, closing the card ends the game (GM_END_GAME).
int32_t RunScoreCardDialog(int32_t mode, uint32_t timeoutMs = 0);
// "<course>: Scores" or "<course>: Putts" into a buffer of 80; without a
// game the buffer keeps its text.
void FormatScoreCardTitle(char* buffer, int32_t putts);
