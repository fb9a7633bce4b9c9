/*
 * Runs the result boards of skins and shoot-out games, with the message boxes and money text that
 * go with them. A show function notes the event in gMatchPanels, clears the view, builds its
 * dialog, runs it modally with animations suspended, then puts that state back. The dialog's
 * PaintBoard reads the standings straight from gGame each time it paints. Every way out of a show
 * function has to post one message that moves the game on: GM_CONTINUE, or GM_END_GAME once
 * gameOver is set.
 */
#include "roundui/match_results.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/view/game_view.h"
#include "front/message_box.h"
#include "round/game/game.h"
#include "round/game/match_modes.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "round/player/roster.h"
#include "roundui/game_ui_text.h"
#include "roundui/screen_root.h"

// Indexed by ShowMatchMessage's index: entries 0 to 4 are whole messages, while those from 5 on
// are appended to a player's name.
const char* const kMatchMessageText[kMatchMessages] = {
    GameUiTextTable[70], GameUiTextTable[71], GameUiTextTable[72], GameUiTextTable[73], GameUiTextTable[74],
    GameUiTextTable[75], GameUiTextTable[76], GameUiTextTable[77], GameUiTextTable[78],
};

// Filled in before the checks for a usable screen, so the counts and last values are also kept
// when nothing is displayed.
MatchPanelRecord gMatchPanels;

void ClearMatchPanels() { gMatchPanels = MatchPanelRecord{}; }

namespace {

constexpr uint32_t kWhite = 0xFFFF;

// The board's way on: the round goes on, or ends with the game.
void GoOn() { Game::Post(gGame && gGame->gameOver ? GM_END_GAME : GM_CONTINUE); }

// The inset taken off, then the whole screen from the Erase buffer.
void CleanView() {
  if (gGame) ClearInsetView(gGame->view);
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  CopyBufferRect(&gOffscreens[gDrawnOffscreen], &screen, &gOffscreens[gEraseOffscreen], &screen);
  InvalidateScreenRect(&screen);
}

// The course's label up to its first "^", cut to the buffer: the board's
// titles are sized for that much.
void CourseLabel(char* out, size_t size) {
  const char* name = gGame ? gGame->header.courseEntry.name : "";
  // A label without "^" is taken whole. One byte is kept for the terminator, so size must be at
  // least 1: a 0 would wrap round to a huge limit.
  const size_t n = std::min(std::strcspn(name, "^"), size - 1);
  std::memcpy(out, name, n);
  out[n] = 0;
}

// A text centred on x or left at x in a font, white.
void Text(LeaderBoardDialog* b, FfnFont f, uint8_t align, int32_t x, int32_t y, const char* text) {
  b->DrawBoardText(f, align, kWhite, x, y, text);
}

// The label and its figure as one text.
void Line(LeaderBoardDialog* b, int32_t y, const char* label, const char* value) {
  char text[96];
  std::snprintf(text, sizeof text, "%s%s", label, value);
  Text(b, b->font, kAlignLeft, 132, y, text);
}

}  // namespace

// An index out of range is dropped without being counted. Any other is recorded first and only
// then considered for display, and a null name leaves just the table's text.
void ShowMatchMessage(int32_t index, const char* name) {
  if (index < 0 || index >= kMatchMessages) return;
  ++gMatchPanels.messages;
  gMatchPanels.lastMessage = index;
  if (index < 5)
    std::snprintf(gMatchPanels.lastText, sizeof gMatchPanels.lastText, "%s", kMatchMessageText[index]);
  else
    std::snprintf(gMatchPanels.lastText, sizeof gMatchPanels.lastText, "%.15s%s", name ? name : "",
                  kMatchMessageText[index]);
  // Nobody reads a box in a headless run or without a screen.
  if (!CanShowBoard() || gHeadlessRun || !gMatchPanels.lastText[0]) return;
  // Only a network game passes a time limit; elsewhere the box gets 0.
  const int32_t timeout = gGame->IsNetworkGame() ? int32_t(kMatchMessageTimeoutMs) : 0;
  if (gCurrentScreen) gCurrentScreen->Erase(1);
  ShowMessageBox(gMatchPanels.lastText, 1, kBoxOk, nullptr, timeout);
}

// Writes a dollar sign, then the amount in groups of three: 1234567 becomes "$1,234,567" and -1500
// becomes "$-1,500". The longest result, "$-2,147,483,648", takes 16 bytes with its terminator, so
// out must hold at least 16.
void FormatMoney(int32_t amount, char* out) {
  char digits[16];
  const int n = std::snprintf(digits, sizeof digits, "%d", amount);
  // The minus sign stands before the groups; only the digits are grouped.
  const int first = digits[0] == '-' ? 1 : 0;
  const int count = n - first;
  int at = 0;
  out[at++] = '$';
  if (first) out[at++] = '-';
  for (int i = 0; i < count; ++i) {
    // A comma goes in when the digits still to be written are a multiple of three: with seven
    // digits that is before i = 1 and i = 4. The test on i keeps one from leading a six-digit
    // amount.
    if (i > 0 && (count - i) % 3 == 0) out[at++] = ',';
    out[at++] = digits[first + i];
  }
  out[at] = 0;
}

// ---- skins -------------------------------------------------------------

SkinsResultsDialog::SkinsResultsDialog() : LeaderBoardDialog(0, LEADERBOARD_ROUND, "bgskins.fsh") {}

void SkinsResultsDialog::PaintBoard() {
  char label[128], title[160];
  CourseLabel(label, sizeof label);
  std::snprintf(title, sizeof title, "The Skins Game at %s", label);
  DrawCenteredText(400, 58, title);
  DrawSkinsBoard(this);
}

void DrawSkinsBoard(LeaderBoardDialog* b) {
  auto* skins = dynamic_cast<SkinsGame*>(gGame);
  if (!b || !gGame) return;
  Text(b, b->smallFont, kAlignLeft, 132, 124, GameUiTextTable[53]);
  Text(b, b->smallFont, kAlignCentre, 454, 124, GameUiTextTable[54]);
  Text(b, b->smallFont, kAlignCentre, 630, 124, GameUiTextTable[55]);
  char value[48];
  // Purse, holes played and the stake are drawn only while the game runs; the final board has just
  // the players' table.
  if (!gGame->gameOver && skins) {
    FormatMoney(int32_t(skins->GetTotalPurse()), value);
    Line(b, 400, GameUiTextTable[56], value);
    std::snprintf(value, sizeof value, "%d", skins->holesPlayed);
    Line(b, 432, GameUiTextTable[57], value);
    char money[16];
    FormatMoney(int32_t(skins->ComputeSkinValue()), money);
    // Exactly 1 takes the text at 59; 0 and 2 upwards take 54, which also heads the skins column.
    const int carried = gGame->skinsAtStake;
    std::snprintf(value, sizeof value, "%d %s%s", carried, carried == 1 ? GameUiTextTable[59] : GameUiTextTable[54], money);
    Line(b, 464, GameUiTextTable[58], value);
  }
  b->FillBar(90, 154);
  b->FillBar(90, 368);
  const bool network = gGame->IsNetworkGame() != 0;
  int32_t y = 186;
  for (int32_t s = 0; gGame->roster && s < kRosterSlots; ++s) {
    Player* p = gGame->roster->GetPlayer(s);
    if (!p) continue;
    // In a network game a slot counts if it has a net name, otherwise if its golfer is active.
    // Skipped slots leave no gap, because y moves on only after a drawn row.
    if (network ? !p->netName[0] : !(p->flags & GOLFER_ACTIVE)) continue;
    char name[24];
    if (network)
      std::snprintf(name, sizeof name, "%.15s", p->netName);
    else if (p->IsHuman() && (p->flags & GOLFER_COMPUTER))
      std::snprintf(name, sizeof name, "As %.12s", p->name);
    else
      std::snprintf(name, sizeof name, "%.15s", p->name);
    name[15] = 0;
    Text(b, b->font, kAlignLeft, 132, y, name);
    // No skins shows as a dash, while the money column still reads "$0" for nothing won.
    if (p->skins)
      std::snprintf(value, sizeof value, "%d", p->skins);
    else
      std::snprintf(value, sizeof value, "-");
    Text(b, b->font, kAlignCentre, 454, y, value);
    FormatMoney(int32_t(p->money), value);
    Text(b, b->font, kAlignCentre, 630, y, value);
    y += 40;
  }
}

// Only closes the dialog, with the button's id as its result; ShowSkinsResults posts the next step
// itself once RunModal returns.
void EndDialogWithButtonId(GenericControl* button) {
  if (AdvDialog* d = OwnerDialog(button)) d->EndModal(button->id);
}

void ShowSkinsResults() {
  ++gMatchPanels.panels;
  // Taken before the screen check, so the pot and purse are recorded even if no board follows.
  if (auto* skins = dynamic_cast<SkinsGame*>(gGame)) {
    gMatchPanels.lastPot = skins->ComputeSkinValue();
    gMatchPanels.lastPurse = skins->GetTotalPurse();
  }
  if (!CanShowBoard()) {
    GoOn();
    return;
  }
  // Kept so that animations already suspended by a caller stay suspended afterwards.
  const int32_t suspended = GetAnimationsSuspended();
  const bool network = gGame->IsNetworkGame() != 0;
  auto* board = new (std::nothrow) SkinsResultsDialog();
  // The nothrow new gives null on failure, and deleting null is harmless, so one branch serves
  // both a failed allocation and a dialog that was not made.
  if (!board || !board->Made()) {
    delete board;
    ErrorBox(ERR_MEMORY_FULL, 0);
    // The round never stalls on a board it could not show.
    GoOn();
    return;
  }
  CleanView();
  board->AddContinueButton(550, 420, EndDialogWithButtonId);
  SetAnimationsSuspended(1);
  // Only a network game still in progress closes the board by itself; the final board gets no time
  // limit here.
  if (network && !gGame->gameOver) {
    board->timeoutMs = kMatchBoardTimeoutMs;
    board->timeoutResult = kSkinsTimeoutResult;
  }
  gMatchPanels.lastResult = board->RunModal();
  board->TakeOffView();
  delete board;
  SetAnimationsSuspended(suspended);
  if (gGame) gGame->SetModalDialogUp(0);
  GoOn();
}

void SkinsShowHoleResult() {
  if (!gGame || gGame->gameOver) return;
  if (CanShowBoard() && gCurrentScreen) gCurrentScreen->Erase(1);
  if (gGame->extraHolePending) {
    ShowMatchMessage(0, nullptr);
    // Cleared once announced, so message 0 appears a single time; later calls during the play-off
    // show message 2.
    gGame->extraHolePending = 0;
  } else if (gGame->playoff) {
    ShowMatchMessage(2, nullptr);
  }
  ShowSkinsResults();
}

// An ordinary hole is left to PostAfterHoleState. In a play-off, or with one pending, the order of
// play is sorted first, the next player is taken from it and made current, and only then is
// GM_NEXT_HOLE posted.
void SkinsEndOfHole() {
  if (!gGame) return;
  if (gGame->gameOver) {
    Game::Post(GM_END_GAME);
    return;
  }
  if (!gGame->playoff && !gGame->extraHolePending) {
    gGame->PostAfterHoleState();
    return;
  }
  if (gGame->roster) {
    gGame->roster->SortOrderOfPlay();
    Game::SetCurrentPlayer(&gGame->header, gGame->roster->TakeNextInOrder());
  }
  Game::Post(GM_NEXT_HOLE);
}

// ---- shoot-out ---------------------------------------------------------

ShootOutResultsDialog::ShootOutResultsDialog(int32_t winner_)
    : LeaderBoardDialog(0, LEADERBOARD_ROUND, "bgshoot.fsh"), winner(winner_) {}

void ShootOutResultsDialog::PaintBoard() {
  char label[128], title[160];
  CourseLabel(label, sizeof label);
  std::snprintf(title, sizeof title, "Shoot-Out at %s", label);
  DrawCenteredText(400, 58, title);
  DrawShootOutBoard(this);
}

// Draws one row per listed player, 44 apart, with the closing bar below the last: three players
// put it at 142 + 3 * 44 = 274.
void DrawShootOutBoard(ShootOutResultsDialog* b) {
  if (!b || !gGame) return;
  Text(b, b->smallFont, kAlignLeft, 200, 98, GameUiTextTable[53]);
  Text(b, b->smallFont, kAlignLeft, 500, 98, "STATUS");
  b->FillBar(90, 131);
  const bool network = gGame->IsNetworkGame() != 0;
  int32_t y = 142;
  for (int32_t s = 0; gGame->roster && s < kRosterSlots; ++s) {
    Player* p = gGame->roster->GetPlayer(s);
    if (!p || (network && !p->netName[0])) continue;
    char name[40];
    if (network) {
      std::snprintf(name, sizeof name, "%s", p->netName);
    } else if ((p->flags & GOLFER_COMPUTER) && p->IsHuman()) {
      std::snprintf(name, sizeof name, "%s %s", "as", p->name);
    } else if (p->flags & GOLFER_COMPUTER) {
      // The profile's choice name is used only if the id is within the table; otherwise the
      // player's own name stands in.
      const int32_t id = p->golferId;
      std::snprintf(name, sizeof name, "%.29s",
                    id >= 0 && id < kMaxProfileGolfers ? gGolferProfiles.choiceNames[id] : p->name);
    } else {
      std::snprintf(name, sizeof name, "%s", p->name);
    }
    // Cuts every form to 17 characters, the "as " prefix included.
    name[17] = 0;
    Text(b, b->font, kAlignLeft, 200, y, name);
    // Being out takes precedence over winning. The winner, a roster slot number, is marked only
    // once the game is over; everyone else has no status.
    const char* status = (p->flags & GOLFER_OUT)                    ? GameUiTextTable[60]
                         : (s == b->winner && gGame->gameOver) ? GameUiTextTable[61]
                                                               : nullptr;
    if (status) Text(b, b->font, kAlignLeft, 500, y, status);
    y += 44;
  }
  b->FillBar(90, y);
}

// Posts the next step itself before closing the dialog. The button's id must therefore not be 0,
// since ShowShootOutResults takes a result of 0 to mean that nothing has been posted yet.
void ShootOutContinue(GenericControl* button) {
  if (gGame && gGame->IsNetworkGame()) gGame->SetModalDialogUp(0);
  GoOn();
  if (AdvDialog* d = OwnerDialog(button)) d->EndModal(button->id);
}

void ShowShootOutResults(int32_t winner) {
  ++gMatchPanels.panels;
  gMatchPanels.lastWinner = winner;
  if (!CanShowBoard()) {
    GoOn();
    return;
  }
  const int32_t suspended = GetAnimationsSuspended();
  const bool network = gGame->IsNetworkGame() != 0;
  CleanView();
  auto* board = new (std::nothrow) ShootOutResultsDialog(winner);
  if (!board || !board->Made()) {
    delete board;
    ErrorBox(ERR_MEMORY_FULL, 0);
    GoOn();
    return;
  }
  board->AddContinueButton(gScreenWidth * 3 / 4, 406, ShootOutContinue);
  SetAnimationsSuspended(1);
  if (network && !gGame->gameOver) {
    board->timeoutMs = kMatchBoardTimeoutMs;
    // The time-out shares result 0, so it reaches the GoOn at the end of this function.
    board->timeoutResult = 0;
  }
  // The input block is lifted just for the modal run and then put back as it was found.
  const int32_t blocked = gInputBlocked;
  gInputBlocked = 0;
  const int32_t result = board->RunModal();
  gInputBlocked = blocked;
  gMatchPanels.lastResult = result;
  board->TakeOffView();
  delete board;
  SetAnimationsSuspended(suspended);
  if (gGame) gGame->SetModalDialogUp(0);
  // Continue went on already; Esc and the time-out go on here.
  if (result == 0) GoOn();
}
