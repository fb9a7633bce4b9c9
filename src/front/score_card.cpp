/*
 * Builds and runs the score card and turns its buttons into state changes or a result.
 * RunScoreCardDialog picks the nine and the page, then loops: it makes a card, runs it, and after
 * Stats opens the statistics and makes a new card. The nine and page live in the globals
 * gScorecardFrontNine and gScorecardPutts, so a choice made on one card outlasts it. A click
 * reaches OnButton, which either selects and redraws the same card or ends the modal run with the
 * button's id. Display mode skips both the buttons and the modal run.
 */
#include "front/score_card.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/res/vfile.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/file_spec.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "front/dialog_image_button.h"
#include "front/statistics_dialog.h"
#include "os/window.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "roundui/scorecard_page.h"

namespace {

constexpr int32_t kScreenCentreX = 400;
constexpr int32_t kPreviewX = 110, kPreviewY = 113;
constexpr int32_t kPreviewGridX = 131, kPreviewGridY = 73, kGridX = 116, kGridY = 98;
// The page names of the title line.
constexpr const char* kScoresWord = "Scores";
constexpr const char* kPuttsWord = "Putts";

struct ButtonDef {
  const char* bank;
  int16_t key;
  int32_t x, y;            // from the dialog's corner, modal and display
  int32_t previewX, previewY;
};
// The order must follow ScoreCardButton, because the constructor uses the index as the button's id
// and as its slot in buttons. The two buttons of a pair share one place, so only one of them may
// show at a time.
constexpr ButtonDef kButtons[SCORE_CARD_BUTTONS] = {
    {"btnfron9.fsh", 'f', 50, 330, -86, 110},  {"btnback9.fsh", 'b', 50, 330, -86, 110},
    {"btnscore.fsh", 'r', 200, 330, -86, 190}, {"btnputz.fsh", 'p', 200, 330, -86, 190},
    {"btnstats.fsh", 's', 350, 330, 0, 0},     {"btnexit.fsh", 'e', 500, 330, 0, 0},
};

void OnButton(GenericControl* control) {
  // A control without an owner, or owned by another kind of dialog, gives null here and the click
  // is ignored.
  auto* card = dynamic_cast<ScoreCardDialog*>(control ? control->owner : nullptr);
  if (!card) return;
  switch (control->id) {
    case SCORE_CARD_FRONT_NINE: card->SelectNine(1); break;
    case SCORE_CARD_BACK_NINE: card->SelectNine(0); break;
    case SCORE_CARD_STROKES: card->SelectPage(1); break;
    case SCORE_CARD_PUTTS: card->SelectPage(0); break;
    default:
      // Stats and Exit end the run with their ids, 4 and 5, which become RunModal's result. They
      // return at once, since a closing card needs no redraw.
      card->EndModal(control->id);
      return;
  }
  card->Hide(0);
  card->Present(1);
}

}  // namespace

void FormatScoreCardTitle(char* buffer, int32_t putts) {
  if (!gGame || !buffer) return;
  // One byte longer than the field and zeroed, so the name is terminated even if it fills the
  // whole field.
  char name[sizeof gGame->header.courseEntry.name + 1] = {};
  std::memcpy(name, gGame->header.courseEntry.name, sizeof gGame->header.courseEntry.name);
  // Only the part before the caret is shown: "Marven Bay^Links" gives "Marven Bay".
  if (char* caret = std::strchr(name, '^')) *caret = 0;
  const char* page = putts ? kPuttsWord : kScoresWord;
  // The page's word is never lost to a long course name: the name gives
  // way, cut with "...".
  constexpr size_t kTitleSize = 80;
  // For "Scores" this leaves 80 - 1 - 2 - 6 = 71 characters for the name, for "Putts" 72.
  const size_t room = kTitleSize - 1 - std::strlen(": ") - std::strlen(page);
  // With room 71 the dots take indexes 68 to 70 and the terminator 71, so the whole title comes to
  // 79 characters and just fits.
  if (std::strlen(name) > room) std::snprintf(name + room - 3, sizeof name - (room - 3), "...");
  std::snprintf(buffer, kTitleSize, "%s: %s", name, page);
}

ScoreCardDialog::ScoreCardDialog(int32_t frontNine_, int32_t putts_, int32_t statsAllowed_, int32_t mode_,
                                 const char* background)
    : AdvDialog(&gUiDir, background, 0, 0, &gFontsDir, "qrfadv.ffn", 0, 0), mode(mode_) {
  const bool preview = mode == SCORE_CARD_PREVIEW;
  if (preview) {
    x = kPreviewX;
    y = kPreviewY;
    // The base was constructed at 0, 0, so the frame has to follow the new corner; Present
    // invalidates the screen by it.
    frame = Rect{x, y, x + width, y + height};
    gScorecardX = kPreviewGridX;
    gScorecardY = kPreviewY;
  } else {
    gScorecardX = kGridX;
    gScorecardY = kGridY;
  }
  frontNine = frontNine_;
  putts = putts_;
  statsAllowed = statsAllowed_;
  // FormatScoreCardTitle leaves the buffer alone without a game, so the blank is what the title
  // then shows. The preview keeps it throughout.
  std::snprintf(titleText, sizeof titleText, " ");
  if (!preview) FormatScoreCardTitle(titleText, putts);

  titleControl = new (std::nothrow) DialogButton(kScreenCentreX, y + 10, titleText, font, this, 0, kAlignCentre, 0,
                                                 CONTROL_KIND_BUTTON, 0, 0, "click1");
  if (titleControl) {
    titleControl->SetColors(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
    if (AddControl(titleControl) != ERR_NONE) {
      delete titleControl;
      titleControl = nullptr;
    } else {
      titleControl->Show(1, 0);
      titleControl->Enable(0, 0);
    }
  }
  // The slots of buttons stay null in this mode, which ShowButton and EnableButton allow for.
  if (mode == SCORE_CARD_DISPLAY) return;

  for (uint32_t i = 0; i < SCORE_CARD_BUTTONS; ++i) {
    const ButtonDef& def = kButtons[i];
    auto* b = new (std::nothrow) DialogImageButton(this, def.key, uint16_t(i), CONTROL_KIND_BUTTON,
                                                   CONTROL_ENABLED | CONTROL_VISIBLE, "button1");
    if (!b) {
      ErrorBox(ERR_MEMORY_FULL, 0);
      continue;
    }
    // Offsets count from the dialog's corner. In the preview the nine's pair lands at 110 - 86 =
    // 24 across and 113 + 110 = 223 down.
    b->SetDialogImages(&gUiDir, def.bank, x + (preview ? def.previewX : def.x), y + (preview ? def.previewY : def.y));
    b->fireCallback = OnButton;
    if (AddControl(b) != ERR_NONE) {
      delete b;
      continue;
    }
    b->ShowEnable(1, 0);
    buttons[i] = b;
  }
  SelectNine(frontNine);
  // The sense flips here: putts 0 asks for the strokes page, which SelectPage takes as 1.
  SelectPage(putts == 0 ? 1 : 0);
  ShowStatsButton(statsAllowed);
  // The two selections above highlight the buttons they show, so this must come after them for the
  // card to open with none highlighted.
  for (DialogImageButton* b : buttons)
    if (b) b->SetHighlight(0);
  if (preview) {
    ShowButton(SCORE_CARD_EXIT, 0);
    EnableButton(SCORE_CARD_EXIT, 0);
  }
}

ScoreCardDialog::~ScoreCardDialog() = default;

void ScoreCardDialog::Present(int32_t flush) {
  gScorecardY = mode == SCORE_CARD_PREVIEW ? kPreviewGridY : kGridY;
  AdvDialog::Draw(0);
  // Drawn after the dialog so that the figures lie over its background. Without a game, as a
  // preview may be, the grid stays empty.
  if (gGame) DrawScoreCard(font);
  InvalidateScreenRect(&frame);
  if (flush) FlushScreen();
}

void ScoreCardDialog::ShowButton(uint32_t index, int32_t show) {
  if (index < SCORE_CARD_BUTTONS && buttons[index]) buttons[index]->Show(show, 0);
}

void ScoreCardDialog::EnableButton(uint32_t index, int32_t enable) {
  if (index < SCORE_CARD_BUTTONS && buttons[index]) buttons[index]->Enable(enable, 0);
}

void ScoreCardDialog::ShowOneOfPair(uint32_t shown, uint32_t hidden) {
  ShowButton(hidden, 0);
  EnableButton(hidden, 0);
  ShowButton(shown, 1);
  EnableButton(shown, 1);
  if (shown < SCORE_CARD_BUTTONS && buttons[shown]) buttons[shown]->SetHighlight(1);
}

void ScoreCardDialog::SelectNine(int32_t front) {
  // Of the pair only the button to the other nine shows.
  if (front)
    ShowOneOfPair(SCORE_CARD_BACK_NINE, SCORE_CARD_FRONT_NINE);
  else
    ShowOneOfPair(SCORE_CARD_FRONT_NINE, SCORE_CARD_BACK_NINE);
  // The global is set along with the member because the next card is built from the global after
  // the statistics close.
  gScorecardFrontNine = frontNine = front ? 1 : 0;
}

void ScoreCardDialog::SelectPage(int32_t strokes) {
  if (strokes)
    ShowOneOfPair(SCORE_CARD_PUTTS, SCORE_CARD_STROKES);
  else
    ShowOneOfPair(SCORE_CARD_STROKES, SCORE_CARD_PUTTS);
  // Set before the title is formatted, since the page's word is chosen from putts.
  gScorecardPutts = putts = strokes ? 0 : 1;
  if (mode != SCORE_CARD_PREVIEW) FormatScoreCardTitle(titleText, putts);
  if (titleControl) titleControl->SetText(titleText);
}

void ScoreCardDialog::ShowStatsButton(int32_t show) {
  ShowButton(SCORE_CARD_STATS, show ? 1 : 0);
  EnableButton(SCORE_CARD_STATS, show ? 1 : 0);
}

int32_t RunScoreCardDialog(int32_t mode, uint32_t timeoutMs) {
  const int32_t suspended = GetAnimationsSuspended();
  SetAnimationsSuspended(1);
  Game* game = gGame;
  // Skins and shootout games open on the strokes page, whatever page was chosen last; other games
  // keep that page.
  if (game && (game->gameType == GAME_TYPE_SKINS || game->gameType == GAME_TYPE_SHOOTOUT)) gScorecardPutts = 0;
  const int32_t statsAllowed = gCurPlayer && !(gCurPlayer->flags & GOLFER_COMPUTER) ? 1 : 0;
  // Hole indexes start at 0, so 8, the ninth hole, still opens the front nine and 9 the back.
  // Without a game the front nine is taken.
  gScorecardFrontNine = !game || game->header.currentHole < 9 ? 1 : 0;
  // Popped at the end only if the push succeeded, to keep the archive stack balanced. It stays
  // pushed across the loop, so the statistics dialog also opens with this archive current.
  const bool pushed = PushBigFile(&gUiDir, kScoreCardArchive) == ERR_NONE;
  int32_t result = 0;
  do {
    auto* card = new (std::nothrow)
        ScoreCardDialog(gScorecardFrontNine, gScorecardPutts, statsAllowed, mode, kScoreCardBackground);
    if (!card) {
      // Without the card the round goes on as after Esc.
      ErrorBox(ERR_MEMORY_FULL, 0);
      result = 0;
      // Leaves the loop rather than the function, so the archive and the animation state are still
      // restored below.
      break;
    }
    if (mode == SCORE_CARD_DISPLAY) {
      card->Present(0);
      FlushScreen();
      // Set before EndModal, so that ending the card neither hides it nor redraws the owner over
      // it.
      card->SetHideOnEnd(0);
      card->SetRedrawOwnerOnClose(0);
      card->EndModal(0);
      delete card;
      result = SCORE_CARD_EXIT;
      break;
    }
    // A card that closes by itself stays while it is read and used: each
    // key or click gives it its time again.
    card->timeoutMs = timeoutMs;
    card->inputRestartsTimeout = timeoutMs != 0 ? 1 : 0;
    result = card->RunModal();
    delete card;
    if (result == SCORE_CARD_STATS) {
      // Each dialog draws the screen below again as it closes; erased
      // before the next dialog covers it, its panels (the translucent aim
      // among them) are drawn once over the view, not stacked.
      if (gCurrentScreen) gCurrentScreen->Erase(0);
      OpenStatisticsDialog();
      if (gCurrentScreen) gCurrentScreen->Erase(0);
    }
  } while (result == SCORE_CARD_STATS);
  if (pushed) PopBigFile();
  // Puts back the value found on entry rather than 0, so a caller that had already suspended the
  // animations keeps them so.
  SetAnimationsSuspended(suspended);
  // Once, after the last card of the game closed.
  if (gGame && gGame->gameOver) os::postmessage(gMainWindow, WM_GOLF_MESSAGE, GM_END_GAME, 0);
  return result;
}

void OpenScoreCardDialog(int32_t mode, uint32_t timeoutMs) {
  if (gCurrentScreen) gCurrentScreen->Erase(0);
  // The result is dropped; a caller that must tell Exit from Esc uses RunScoreCardDialog directly.
  RunScoreCardDialog(mode, timeoutMs);
}
