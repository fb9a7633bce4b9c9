#include "roundui/settings_menu.h"

#include "app/main/app_main.h"
#include "app/util/app_globals.h"
#include "course/anim/anim_list.h"
#include "course/view/camera.h"
#include "course/view/game_view.h"
#include "front/camera_position_dialog.h"
#include "front/display_settings_dialog.h"
#include "front/hole_overview_dialog.h"
#include "front/rotate_view_dialog.h"
#include "front/score_card.h"
#include "os/window.h"
#include "round/game/game.h"
#include "round/player/player.h"
#include "roundui/in_round_screen.h"
#include "roundui/target_arc.h"
#include "roundui/tear_off_menu.h"
#include "roundui/toolbar.h"

namespace {

void SettingsButtonAction(GenericControl*) {}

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

void RedrawRound() {
  if (gGame && gGame->view) {
    gGame->view->DrawOverlay();
    gGame->view->RedrawWidgets();
  }
}

}  // namespace

TearOffMenu* SettingsMenu() { return static_cast<TearOffMenu*>(ToolbarButtonTable[TOOLBAR_SETTINGS].button); }

int CreateSettingsMenu(Toolbar* toolbar) {
  TearOffMenu* menu = MakeToolbarTearOff(toolbar, TOOLBAR_SETTINGS, SettingsButtonAction, false);
  if (!menu) return 1;
  menu->AddRow("Overview", kSettingsOverview);
  menu->AddRow("Display", kSettingsDisplay);
  menu->AddRow("Putting analyzer", kSettingsPuttingAnalyzer);
  menu->AddRow("Rotate view", kSettingsRotateView);
  menu->AddRow("Change view", kSettingsChangeView);
  menu->AddRow("Scorecard", kSettingsScorecard);
  menu->AddRow("Skip hole", int32_t(GM_SKIP_HOLE));
  menu->AddRow("Quit game", int32_t(GM_QUIT));
  menu->SelectRow(0);
  menu->SetPickCallback(OnSettingsMenuPick);
  menu->SetOpenCallback(OnSettingsMenuOpen);
  menu->SetCloseCallback(OnSettingsMenuClose);
  return 1;
}

void OnSettingsMenuOpen(TearOffMenu* menu) {
  const bool human = gCurPlayer && gCurPlayer->IsHuman();
  const bool local = gGame && gGame->IsLocalTurn();
  SetAnimationsSuspended(1);
  const uint8_t lie = gCurPlayer ? gCurPlayer->ball.GetLie() : uint8_t(LIE_NONE);
  EnableRow(menu, kSettingsPuttingAnalyzer, lie == LIE_GREEN || lie == LIE_FRINGE);
  EnableRow(menu, kSettingsRotateView, local && human);
  EnableRow(menu, kSettingsChangeView, local);
}

void OnSettingsMenuClose(TearOffMenu*) {
  RedrawRound();
  SetAnimationsSuspended(0);
}

void OnSettingsMenuPick(ScrollListItem* item) {
  TearOffMenu* menu = TearOffMenu::Of(item);
  if (!menu) return;
  menu->ShowList(0, 1);
  switch (item->value) {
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
        RefreshInRoundScreen(1);
      else
        RedrawRound();
      break;
    case kSettingsPuttingAnalyzer:
      RestoreCleanView();
      OpenRotateViewDialog(kPuttingAnalyzerMode);
      RedrawRound();
      break;
    case kSettingsRotateView:
      RestoreCleanView();
      if (OpenRotateViewDialog(kRotateViewMode)) {
        RefreshInRoundScreen(1);
        if (gTargetArc && gTargetArc->KeepAimInView(&gMainCamera)) gTargetArc->Refresh(0, 0);
      } else {
        RedrawRound();
      }
      break;
    case kSettingsChangeView:
      RestoreCleanView();
      if (OpenCameraPositionDialog())
        RefreshInRoundScreen(1);
      else
        RedrawRound();
      break;
    default:
      // A golf message; a network game broadcasts it through the
      // transport, until there is one every game is single.
      os::postmessage(gMainWindow, WM_GOLF_MESSAGE, uint32_t(item->value), gGame ? gGame->localPlayer : 0);
      break;
  }
}
