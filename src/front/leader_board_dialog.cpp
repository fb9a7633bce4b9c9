/*
 * The tournament's result board is run here from opening to close. ShowLeaderBoard clears the
 * view, builds the dialog, runs it modally or holds it for a fixed time, lets the round go on and
 * then deletes the board. Painting goes through Present, which draws the panel and then calls the
 * virtual PaintBoard, so a derived board need replace only that step. Boards are drawn into the
 * Drawn buffer, while the Erase buffer holds the picture without them; copying Erase over Drawn is
 * how a board comes off.
 */
#include "front/leader_board_dialog.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/res/course_data.h"
#include "app/res/uv_movie.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/view/game_view.h"
#include "front/dialog_image_button.h"
#include "front/dialog_preview.h"
#include "os/time.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/player.h"
#include "roundui/leader_board.h"

BoardTextLog gBoardTexts;
LeaderBoardRecord gLeaderBoards;

void ClearBoardTexts() { gBoardTexts = BoardTextLog{}; }
void ClearLeaderBoardRecord() { gLeaderBoards = LeaderBoardRecord{}; }

namespace {

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }
OffscreenBuffer* EraseBuffer() { return &gOffscreens[gEraseOffscreen]; }

// Once the log is full, further texts are only counted in dropped. Longer texts are cut to the 63
// characters that fit, and a null text is logged as an empty one.
void Note(int32_t x, int32_t y, uint32_t colour, const char* text) {
  if (gBoardTexts.count >= kBoardTextCapacity) {
    ++gBoardTexts.dropped;
    return;
  }
  BoardText& t = gBoardTexts.texts[gBoardTexts.count++];
  t.x = x;
  t.y = y;
  t.colour = colour;
  std::snprintf(t.text, sizeof t.text, "%s", text ? text : "");
}

// The whole screen from the Erase buffer: the 3-D view without any board.
void CleanView() {
  // The last shot's inset off both pages first, as every results panel does.
  if (gGame) ClearInsetView(gGame->view);
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  CopyBufferRect(Drawn(), &screen, EraseBuffer(), &screen);
  InvalidateScreenRect(&screen);
}

// The Continue button of the tournament board: the board goes on, then its
// loop ends with the button's id, so that the caller does not go on twice.
void ContinueAndEnd(GenericControl* button) {
  auto* board = dynamic_cast<LeaderBoardDialog*>(OwnerDialog(button));
  if (!board) return;
  LeaderBoardContinue(board);
  board->EndModal(kBoardContinueId);
}

void NextPage(GenericControl* button) { LeaderBoardNextPage(button); }

}  // namespace

// ShowLeaderBoard uses gGame without a further test once this has returned true.
bool CanShowBoard() {
  return gGame && gMainWindow && Drawn()->window && EraseBuffer()->window;
}

LeaderBoardDialog::LeaderBoardDialog(int32_t boardMode_, uint8_t kind_, const char* background)
    : AdvDialog(&gUiDir, background, 0, 0, &gFontsDir, "qrfadv.ffn", 0, 0), boardMode(boardMode_), kind(kind_) {
  // Centred on the screen (the picture's size centres it already; without
  // one the rectangle is empty and the board is not made).
  x = 400 - width / 2;
  y = 300 - height / 2;
  // A 600 by 400 picture gives x = 400 - 300 = 100 and y = 300 - 200 = 100, so the frame is 100,
  // 100, 700, 500. DrawCenteredText may later raise its top edge.
  frame = Rect{x, y, x + width, y + height};
  // A font that fails to load is reported but does not stop construction; the text methods test
  // the handle before they use it.
  if (LoadFfnFont(&largeFont, &gFontsDir, "qrfadv20.ffn", 8) != ERR_NONE) ErrorBox(ERR_FILE_NOT_FOUND, 0);
  if (LoadFfnFont(&smallFont, &gFontsDir, "qrfadv14.ffn", 8) != ERR_NONE) ErrorBox(ERR_FILE_NOT_FOUND, 0);
  redBar = Brush{};
  greyBar = Brush{};
  // The results of both loads are left unchecked because the drawing methods test the brush's
  // loaded flag and leave the bar out without it.
  Brush::Load(&redBar, &gUiDir, "redbar.fsh", 0, 0, 0, 0);
  Brush::Load(&greyBar, &gUiDir, "bargray.fsh", 0, 0, 0, 0);
  SetHideOnEnd(0);
  SetRedrawOwnerOnClose(0);
}

LeaderBoardDialog::~LeaderBoardDialog() {
  Brush::Free(&redBar);
  Brush::Free(&greyBar);
  FreeFfnFont(&largeFont);
  FreeFfnFont(&smallFont);
}

void LeaderBoardDialog::Present(int32_t update) {
  // Only the counters are reset, so entries at or beyond count are left over from earlier paints
  // and must not be read.
  gBoardTexts.count = gBoardTexts.dropped = 0;
  ++gBoardTexts.paints;
  AdvDialog::Draw(0);
  if (gGame) PaintBoard();
  // This has to follow PaintBoard: a title bar reaching above the panel enlarges the frame, and
  // the copy must cover it.
  CopyDrawnOrMark(frame, update);
}

void LeaderBoardDialog::PaintBoard() {
  DrawLeaderBoardTitle(this);
  DrawLeaderBoardRows(this);
}

void LeaderBoardDialog::Hide(int32_t update) {
  // The whole screen is restored, not just the frame. With update set it is copied to the display
  // at once; otherwise it is only marked for a later refresh.
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  CopyBufferRect(Drawn(), &screen, EraseBuffer(), &screen);
  if (update)
    CopyBufferRect(&gDisplay, &screen, Drawn(), &screen);
  else
    InvalidateScreenRect(&screen);
}

void LeaderBoardDialog::TakeOffView() {
  // ShowLeaderBoard calls this after LeaderBoardContinue, so gameOver is read as the continued
  // round left it.
  if (gGame && !gGame->gameOver) Hide(0);
}

void LeaderBoardDialog::RestoreBackground(const Rect* rect, int32_t copyNow) {
  AdvDialog::RestoreBackground(rect, copyNow);
}

int32_t LeaderBoardDialog::RunModal() {
  if (!gHeadlessRun) return AdvDialog::RunModal();
  // Nobody looks at a headless run: the board is laid out and closes as
  // its time-out would close it.
  Present(0);
  return EndModal(0);
}

void LeaderBoardDialog::DrawBoardText(FfnFont f, uint8_t align, uint32_t colour, int32_t tx, int32_t ty,
                                      const char* text, bool upper) {
  if (!text) return;
  // Noted before the font test, so the log is complete even when a font is missing. It keeps the
  // text as passed in, also when upper draws it in capitals.
  Note(tx, ty, colour, text);
  if (!f) return;
  SetFfnFont(f, Drawn(), align, colour, 0x0000, 0, 1);
  if (upper)
    DrawTextUpper(tx, ty, text);
  else
    DrawText(tx, ty, text);
}

void LeaderBoardDialog::DrawCenteredText(int32_t cx, int32_t cy, const char* text) {
  if (!text) return;
  int32_t w = 0;
  if (largeFont) {
    // The font must be selected before GetTextWidth can measure with it.
    SetFfnFont(largeFont, Drawn(), kAlignCentre, 0xFFFF, 0x0000, 0, 1);
    w = GetTextWidth(text, kAllText);
  }
  // The bar is 250 pixels wider than the text, 125 on each side. A text 150 wide centred on 400
  // gets a bar 400 wide starting at 200; with no font the width counts as 0 and the bar is 250.
  const int32_t left = cx - (w + 250) / 2, top = cy - 22;
  if (redBar.loaded) {
    Rect drawn;
    const Rect clip = Drawn()->rect;
    Brush::DrawScaledIfLoaded(&redBar, Drawn(), &drawn, w + 250, redBar.height, left, top, &clip);
    // Erasing the board takes the bar with it.
    if (top < frame.top) frame.top = top;
  }
  DrawBoardText(largeFont, kAlignCentre, 0xFFFF, cx, cy - 11, text);
}

void LeaderBoardDialog::FillBar(int32_t bx, int32_t by) {
  if (!greyBar.loaded) return;
  Rect drawn;
  const Rect clip = Drawn()->rect;
  Brush::DrawClipped(&greyBar, Drawn(), bx, by, &drawn, &clip);
}

DialogImageButton* LeaderBoardDialog::AddContinueButton(int32_t bx, int32_t by, FireCallback action) {
  DialogImageButton* b = AddDialogImageButton(this, kBoardContinueId, 'C', "btnconti.fsh", bx, by, action);
  if (!b) return nullptr;
  b->hotKeys[1] = 'c';
  b->hotKeys[2] = 0;
  b->SetHighlight(1);
  SetFocus(b);
  return b;
}

DialogImageButton* LeaderBoardDialog::AddMoreButton(int32_t bx, int32_t by, FireCallback action) {
  DialogImageButton* b = AddDialogImageButton(this, kBoardMoreId, 'M', "btnmore.fsh", bx, by, action);
  if (!b) return nullptr;
  b->hotKeys[1] = 'm';
  b->hotKeys[2] = 0;
  return b;
}

bool FindWinnerMovie(char* out, uint32_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  FileSpec installed{};
  if (FileSpec::SetProgramFolder(&installed) == ERR_NONE) {
    FileSpec::AppendPath(&installed, "DATA|VIDEO");
    if (FileSpec::FileExists(&installed, "winner.uv")) {
      const int n = std::snprintf(out, size, "%s%s\\%s", installed.root, installed.path, "winner.uv");
      // snprintf returns the length the full path needs, so n at or above size means it was cut.
      // With a 256-byte buffer, 255 characters is the longest path accepted; a longer one falls
      // through to the disc.
      if (n > 0 && uint32_t(n) < size) return true;
    }
  }
  LocateGameDisc();
  // A copy, so that appending the folder leaves gDiscDir unchanged.
  FileSpec disc = gDiscDir;
  if (!disc.root[0]) return false;
  FileSpec::AppendPath(&disc, "DATA|VIDEO");
  if (!FileSpec::FileExists(&disc, "winner.uv")) return false;
  const int n = std::snprintf(out, size, "%s%s\\%s", disc.root, disc.path, "winner.uv");
  if (n > 0 && uint32_t(n) < size) return true;
  out[0] = 0;
  return false;
}

int32_t ShowLeaderBoard(int32_t boardMode, uint8_t kind, int32_t holdSeconds) {
  ++gLeaderBoards.shown;
  if (!CanShowBoard()) {
    // Nowhere to draw it: the round goes on as after Continue.
    LeaderBoardGoOn(boardMode, kind);
    gLeaderBoards.lastResult = 0;
    return 0;
  }
  // The earlier state is kept and put back on the way out, so animations that were already
  // suspended stay so.
  const int32_t suspended = GetAnimationsSuspended();
  const bool network = gGame->IsNetworkGame() != 0;
  SetAnimationsSuspended(1);
  gGame->SetModalDialogUp(1);
  CleanView();

  auto* board = new (std::nothrow) LeaderBoardDialog(boardMode, kind, "bgleader.fsh");
  // Made is false when the background picture was not found; deleting a null board is harmless.
  if (!board || !board->Made()) {
    delete board;
    ErrorBox(ERR_FILE_NOT_FOUND, 0);
    SetAnimationsSuspended(suspended);
    gGame->SetModalDialogUp(0);
    // A board that cannot be shown still lets the round go on.
    LeaderBoardGoOn(boardMode, kind);
    gLeaderBoards.lastResult = 0;
    return 0;
  }
  int32_t result = 0;
  if (holdSeconds == 0) {
    board->AddContinueButton(gScreenWidth / 2 + gScreenWidth / 4, 384, ContinueAndEnd);
    board->AddMoreButton(gScreenWidth / 2 - gScreenWidth / 4, 384, NextPage);
    // Result 0 sends the time-out down the same path as Esc, so LeaderBoardContinue is called
    // below.
    if (network && !gGame->gameOver) {
      board->timeoutMs = kLeaderBoardTimeoutMs;
      board->timeoutResult = 0;
    }
    result = board->RunModal();
  } else {
    board->Present(0);
    // Present(0) only marks the rectangle, so the screen is flushed before the sleep blocks this
    // thread.
    FlushScreen();
    if (!gHeadlessRun) os::sleepms(uint32_t(holdSeconds) * 1000u);
    board->EndModal(0);
  }
  // Esc, the time-out and a held board go on here; Continue went on
  // already. Either way exactly once.
  if (result == 0) LeaderBoardContinue(board);
  // Must come before the delete, and after the round has gone on, because it depends on gameOver.
  board->TakeOffView();
  delete board;
  gLeaderBoards.lastResult = result;

  if (kind == LEADERBOARD_FINAL && gGame && gGame->roster) {
    auto* t = dynamic_cast<TournamentGame*>(gGame);
    // Without a tournament or any positions, first is -1 and no player is looked up.
    const int32_t first = t && t->positions > 0 ? t->order[0] : -1;
    // Entrant numbers from kFirstRosterEntrant upwards stand for roster slots: kFirstRosterEntrant
    // + 2 is slot 2. A lower number gives no player, and so no movie.
    const Player* p = first >= kFirstRosterEntrant ? gGame->roster->GetPlayer(first - kFirstRosterEntrant) : nullptr;
    char path[256];
    if (p && (p->flags & GOLFER_HUMAN) && FindWinnerMovie(path, sizeof path)) {
      // The count and path are recorded in a headless run too; only the playback is skipped.
      ++gLeaderBoards.winnerMovies;
      std::snprintf(gLeaderBoards.lastMovie, sizeof gLeaderBoards.lastMovie, "%s", path);
      if (!gHeadlessRun) PlayUvMovie(-1, -1, 2, 640, 480, 1, 1, path);
    }
  }
  SetAnimationsSuspended(suspended);
  if (gGame) gGame->SetModalDialogUp(0);
  return result;
}
