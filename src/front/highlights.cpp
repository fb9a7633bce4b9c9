#include "front/highlights.h"

#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "front/main_menu.h"

void OpenHighlightsScreen(int32_t) {
  if (gCurrentScreen) {
    Screen* old = gCurrentScreen;
    gCurrentScreen = nullptr;
    delete old;
  }
  LeaveRoundOrExit();
}
