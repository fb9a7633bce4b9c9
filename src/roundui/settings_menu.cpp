/*
 * Fills a toolbar tear-off list with the round's actions and runs the one picked. The list gets
 * three callbacks: opening suspends the animations and decides which rows can be picked, closing
 * redraws the round and lets the animations go on, and a pick hides the list and switches on the
 * row's value. The branches that change the view share a pattern: clean picture, dialog, then a
 * fresh view if the dialog returns nonzero, or just the overlay, widgets and aim if not.
 */
#include "roundui/settings_menu.h"

#include "app/util/app_globals.h"
#include "course/anim/anim_list.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "front/camera_position_dialog.h"
#include "front/display_settings_dialog.h"
#include "front/hole_overview_dialog.h"
#include "front/rotate_view_dialog.h"
#include "front/score_card.h"
#include "front/setup_dialog.h"
#include "app/audio/game_audio.h"
#include "app/util/input_poll.h"
#include "app/util/timeout.h"
#include "os/window.h"
#include "round/game/game_queries.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"
#include "roundui/power_meter.h"
#include "roundui/scorecard_page.h"
#include "roundui/target_arc.h"
#include "roundui/tear_off_menu.h"
#include "roundui/toolbar.h"

namespace {

// Does nothing, as picks arrive through OnSettingsMenuPick instead.
void SettingsButtonAction(GenericControl*) {}

// Finds the row by its data, not its place, and skips a row the list does not hold, such as "Next
// hole" outside practice.
void EnableRow(TearOffMenu* menu, int32_t data, bool on) {
  if (!menu->list) return;
  if (ScrollListItem* item = menu->list->FindByData(data)) ScrollListItem::SetEnabled(item, on ? 1 : 0);
}

// The view goes back to the clean picture before a dialog takes the
// screen: the list, the arc and the panels are out of it.
void RestoreCleanView() {
  CopyBufferRect(&gOffscreens[gDrawnOffscreen], &gScreenRect, &gOffscreens[gEraseOffscreen], &gScreenRect);
  InvalidateScreenRect(&gScreenRect);
}

// The golfer's aim over the view again, once a dialog has covered it or the
// view was drawn afresh: the arc's segments follow the camera.
void RedrawAim() {
  // The first 0 keeps the prediction from being asked to choose a club, the second leaves the
  // inset view out.
  if (gTargetArc && gTargetArc->Visible() && gCurPlayer && gCurPlayer->IsHuman() && CurrentGameIsLocalTurn())
    gTargetArc->Refresh(0, 0);
}

void RedrawRound() {
  if (CurrentGameView()) {
    CurrentGameView()->DrawOverlay();
    CurrentGameView()->RedrawWidgets();
  }
  // Comes last because Refresh draws the arc and flushes the screen itself.
  RedrawAim();
}

// The view drawn afresh after a dialog changed how it is seen.
void RefreshRound() {
  RefreshInRoundScreen(1);
  RedrawAim();
}

}  // namespace

TearOffMenu* SettingsMenu() { return static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_SETTINGS].button); }

// Returns 1 even when no menu could be made, so the result does not tell the two apart.
int CreateSettingsMenu(Toolbar* toolbar) {
  TearOffMenu* menu = MakeToolbarTearOff(toolbar, TOOLBAR_SETTINGS, SettingsButtonAction, false);
  if (!menu) return 1;
  static const char* const kRows[] = {"End game",         "Save game",   "Overview",    "Scorecard", "Display",
                                      "Putting analyzer", "Rotate view", "Change view", "Setup",     "Next hole"};
  const bool practice = gGame && CurrentGameType() == GAME_TYPE_PRACTICE;
  // The row number is both the index into kRows and the row's data, so labels and constants must
  // keep the same order. Outside practice the rows run from 0 to 8; practice adds 9.
  for (int32_t row = kSettingsEndGame; row <= kSettingsNextHole; ++row)
    if (row != kSettingsNextHole || practice) menu->AddRow(kRows[row], row);
  menu->SelectRow(0);
  menu->SetPickCallback(OnSettingsMenuPick);
  menu->SetOpenCallback(OnSettingsMenuOpen);
  menu->SetCloseCallback(OnSettingsMenuClose);
  return 1;
}

// Works the rows out at each opening, since the turn, the golfer and the ball's lie change while
// the menu lives.
void OnSettingsMenuOpen(TearOffMenu* menu) {
  const bool human = gCurPlayer && gCurPlayer->IsHuman();
  const bool local = CurrentGameIsLocalTurn();
  const bool network = CurrentGameIsNetwork();
  const bool practice = gGame && CurrentGameType() == GAME_TYPE_PRACTICE;
  SetAnimationsSuspended(1);
  // Without a player the lie is LIE_NONE, which greys the putting analyzer.
  const uint8_t lie = gCurPlayer ? gCurPlayer->ball.GetLie() : uint8_t(LIE_NONE);
  char overview[kOverviewPathSize];
  EnableRow(menu, kSettingsEndGame, true);
  EnableRow(menu, kSettingsSaveGame, gGame && !network && !practice);
  // The picture is looked for only on a local turn; the path written to the buffer is not used
  // further.
  EnableRow(menu, kSettingsOverview, local && FindHoleOverviewPicture(overview));
  EnableRow(menu, kSettingsScorecard, true);
  EnableRow(menu, kSettingsDisplay, true);
  EnableRow(menu, kSettingsPuttingAnalyzer, lie == LIE_GREEN || lie == LIE_FRINGE);
  EnableRow(menu, kSettingsRotateView, local && human);
  EnableRow(menu, kSettingsChangeView, local);
  EnableRow(menu, kSettingsSetup, local && human);
  EnableRow(menu, kSettingsNextHole, practice);
}

namespace {

// A practice round's "Next hole": the round skips to the next hole once,
// with the shot's panels put away.
void SkipPracticeHole() {
  if (!gGame || CurrentGameType() != GAME_TYPE_PRACTICE) return;
  if (CurrentGameView()) CurrentGameView()->RemoveOverlay();
  // Posting only queues the skip, so the panels below are put away without waiting for it.
  os::postmessage(gMainWindow, WM_GOLF_MESSAGE, GM_SKIP_HOLE, 0);
  if (gTargetArc) gTargetArc->ShowEnable(0, 1);
  if (gToolbarStrip) gToolbarStrip->UpdateTurnButtons(0);
  if (gPowerMeter) gPowerMeter->ShowEnable(0, 1);
  FadeOutAllSounds(1000);
}

}  // namespace

void OnSettingsMenuClose(TearOffMenu*) {
  RedrawRound();
  SetAnimationsSuspended(0);
}

void OnSettingsMenuPick(ScrollListItem* item) {
  TearOffMenu* menu = item ? TearOffMenu::Of(item) : nullptr;
  if (!menu) return;
  // A computer golfer's turn waits while the action runs.
  const bool watching = !(gCurPlayer && gCurPlayer->IsHuman());
  if (watching) RestartTimeout(1);
  menu->ShowList(0, 1);
  switch (item->value) {
    case kSettingsEndGame:
      ConfirmEndGame();
      break;
    case kSettingsSaveGame:
      SaveGameFromRound(reinterpret_cast<intptr_t>(menu));
      break;
    case kSettingsOverview:
      OpenHoleOverviewDialog();
      RedrawRound();
      break;
    case kSettingsScorecard:
      OpenScoreCardDialog(0);
      break;
    case kSettingsDisplay:
      RestoreCleanView();
      if (OpenDisplaySettings())
        RefreshRound();
      else
        RedrawRound();
      break;
    case kSettingsPuttingAnalyzer:
      RestoreCleanView();
      OpenRotateViewDialog(kPuttingAnalyzerMode);
      RedrawRound();
      break;
    case kSettingsRotateView:
      // The dialog drags the view.
      TakeDownChatPanels();
      RestoreCleanView();
      if (OpenRotateViewDialog(kRotateViewMode)) {
        RefreshInRoundScreen(1);
        // Must precede RedrawAim, which draws the arc for the aim set here. An aim point that
        // projects to x = -5 is off the screen, so it swings onto the camera's heading at its old
        // distance: 170 from the ball stays 170. One still on the screen is left alone.
        if (gTargetArc) gTargetArc->KeepAimInView(&gMainCamera);
        RedrawAim();
      } else {
        RedrawRound();
      }
      break;
    case kSettingsChangeView:
      RestoreCleanView();
      if (OpenCameraPositionDialog())
        RefreshRound();
      else
        RedrawRound();
      break;
    case kSettingsSetup:
      RestoreCleanView();
      // Unlike the branches above, a nonzero result brings no redraw here.
      if (!OpenSetupDialog()) RedrawRound();
      break;
    case kSettingsNextHole:
      SkipPracticeHole();
      break;
    default:
      break;
  }
  // Branches must leave by break: a return would skip this call, which pairs with the one before
  // the switch, and the flush after it.
  if (watching) RestartTimeout(0);
  FlushInput();
}
