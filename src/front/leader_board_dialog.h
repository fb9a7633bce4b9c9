// The result boards' dialog: a picture panel centred on the screen with the
// title on a red bar, grey rules, the three board fonts and the Continue
// and More picture buttons. The tournament's leader board is this dialog
// with the standings drawn on it (ShowLeaderBoard); the skins and
// shoot-out boards derive from it and draw their own rows. Every text a
// board draws is noted in gBoardTexts, for whoever looks (and the tests).
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/ffn_font.h"
#include "app/ui/adv_dialog.h"
#include "app/ui/generic_control.h"

class DialogImageButton;

// The board's title kinds (also the tournament board's modes).
constexpr uint8_t LEADERBOARD_ROUND = 0;
constexpr uint8_t LEADERBOARD_RESULTS = 1;
constexpr uint8_t LEADERBOARD_FINAL = 2;

// The buttons' ids.
constexpr uint16_t kBoardContinueId = 1;
constexpr uint16_t kBoardMoreId = 2;

// A held-up network board closes itself after this long without input.
constexpr uint32_t kLeaderBoardTimeoutMs = 15000;

// What the boards drew since their last paint began.
struct BoardText {
  int32_t x, y;      // where it was drawn, as given to the font
  uint32_t colour;   // RGB565
  char text[64];
};
constexpr int kBoardTextCapacity = 160;
struct BoardTextLog {
  int32_t count = 0;
  int32_t dropped = 0;  // texts past the capacity
  BoardText texts[kBoardTextCapacity] = {};
  int32_t paints = 0;   // paints since the last clear
};
extern BoardTextLog gBoardTexts;
void ClearBoardTexts();

// What ShowLeaderBoard did, for whoever looks.
struct LeaderBoardRecord {
  int32_t shown = 0;          // boards shown since the last clear
  int32_t lastResult = -1;    // the last one's modal result
  int32_t winnerMovies = 0;   // "winner.uv" played
  char lastMovie[256] = {};   // its path
};
extern LeaderBoardRecord gLeaderBoards;
void ClearLeaderBoardRecord();

class LeaderBoardDialog : public AdvDialog {
 public:
  int32_t boardMode;   // the pending match message (0 none, 1 or 2)
  uint8_t kind;        // LEADERBOARD_ROUND, _RESULTS or _FINAL
  int32_t firstRow = 0;
  int32_t drawFlag = 1;
  FfnFont largeFont = nullptr;  // "qrfadv20.ffn", the title's
  FfnFont smallFont = nullptr;  // "qrfadv14.ffn", the column heads'
  Brush redBar{};
  Brush greyBar{};

  // The background picture from the interface folder; the dialog font
  // "qrfadv.ffn" is the rows' font.
  LeaderBoardDialog(int32_t boardMode, uint8_t kind, const char* background);
  ~LeaderBoardDialog() override;

  // The panel, then (with a game) the board's texts; marks the rectangle.
  void Present(int32_t update) override;
  // Takes the board off the whole screen: the Erase buffer over the Drawn.
  void Hide(int32_t update) override;
  void RestoreBackground(const Rect* rect, int32_t copyNow) override;
  // A headless run draws the board and closes it as a time-out would.
  int32_t RunModal() override;
  // Once closed: while the round goes on the board comes off the Drawn
  // page (a turn that follows without a new view, as after a round's
  // opening board, takes its clean view from there); the last board of a
  // game stays until the menus draw over it.
  void TakeOffView();

  // The board's own texts: the tournament's title and rows here; the
  // skins and shoot-out boards draw theirs.
  virtual void PaintBoard();

  // The title on the red bar, centred on x with its foot at y.
  void DrawCenteredText(int32_t x, int32_t y, const char* text);
  // The grey rule with its top-left corner at (x, y), clipped to the buffer.
  void FillBar(int32_t x, int32_t y);
  // Text in a font with the alignment and colour, noted in gBoardTexts;
  // upper draws it in capitals.
  void DrawBoardText(FfnFont f, uint8_t align, uint32_t colour, int32_t x, int32_t y, const char* text,
                     bool upper = false);
  // Continue ("btnconti.fsh", keys C and c, id 1, highlighted with the
  // focus) and More ("btnmore.fsh", keys M and m, id 2).
  DialogImageButton* AddContinueButton(int32_t x, int32_t y, FireCallback action);
  DialogImageButton* AddMoreButton(int32_t x, int32_t y, FireCallback action);

  // Whether the background picture was found: a board without it is not
  // made.
  bool Made() const { return hasBackground != 0; }
};

// Whether a board can be put on the screen now: a game, its window and
// the buffers to draw in.
bool CanShowBoard();

// Shows the tournament board: hold 0 runs it with Continue and More (in a
// network game not over it closes itself after 15 s); a positive hold
// shows it for that many seconds. The board goes on once, through
// LeaderBoardContinue, however it closed; a board that cannot be made
// goes on at once. After the final board of a human winner "winner.uv"
// plays. The modal result (0 for Esc, the time-out or a held board).
int32_t ShowLeaderBoard(int32_t boardMode, uint8_t kind, int32_t holdSeconds);

// The champion's movie: DATA\VIDEO\winner.uv of the installation, else of
// the game disc; true with its path when found.
bool FindWinnerMovie(char* out, uint32_t size);
