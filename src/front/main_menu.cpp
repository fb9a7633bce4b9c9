#include "front/main_menu.h"

#include <new>

#include "app/main/credits.h"
#include "app/res/ffn_font.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "os/time.h"
#include "round/files/preferences.h"

namespace {
// The middle of the background's panel.
constexpr int32_t kNoticeCentreX = 184, kNoticeTop = 300;
}  // namespace

MainMenu::MainMenu()
    : AdvMenu(kMainMenuBackground, "qrfsml.fsh", 34, 5, &gMenusDir), openedAt_(gTickNow), keyHeldAtOpen_(gKeyDown != 0) {
  // The line goes into the clean background too, so that whatever is erased
  // over it comes back with it.
  if (font) {
    for (int16_t buffer : {gEraseOffscreen, gDrawnOffscreen}) {
      SetFfnFont(font, &gOffscreens[buffer], kAlignCentre, 0xFFFF, 0x0000, 0, 1);
      int32_t y = kNoticeTop;
      for (const char* line : kMainMenuNotice) {
        DrawText(kNoticeCentreX, y, line);
        y += GetFontHeight() + 6;
      }
    }
    SetFfnFont(nullptr, nullptr, 0, 0, 0, 0, 0);
  }
  const Rect all{0, 0, gScreenWidth, gScreenHeight};
  InvalidateScreenRect(&all);
}

void MainMenu::Enter() {
  openedAt_ = gTickNow;
  AdvMenu::Enter();
}

bool MainMenu::KeyDown(int16_t) { return true; }

bool MainMenu::KeyUp(int16_t) {
  if (keyHeldAtOpen_) {
    keyHeldAtOpen_ = false;
    return true;
  }
  QuitFromMainMenu();  // deletes this menu
  return true;
}

bool MainMenu::MouseDown(int32_t, int32_t, uint8_t) {
  buttonPressed_ = true;
  return true;
}

bool MainMenu::MouseUp(int32_t, int32_t, uint8_t) {
  if (!buttonPressed_) return true;
  QuitFromMainMenu();
  return true;
}

bool MainMenu::Idle() {
  AdvMenu::Idle();
  const uint32_t since = gTickNow - (static_cast<int32_t>(gLastInputTime - openedAt_) > 0 ? gLastInputTime : openedAt_);
  if (since >= kMainMenuIdleQuitMs && !gQuitRequested) {
    QuitFromMainMenu();
    return false;
  }
  return true;
}

void EnterMainMenuAtStartup() {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  gTickNow = os::ticks();
  MainMenu* menu = new (std::nothrow) MainMenu;
  if (!menu) return;
  gCurrentScreen = menu;
  menu->Enter();
}

void QuitFromMainMenu() {
  gQuitRequested = 1;
  if (gCurrentScreen) {
    Screen* screen = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete screen;
  }
  SavePreferences();
  ShowCredits();
}
