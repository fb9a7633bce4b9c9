#include "front/pending_screens.h"

#include "app/ui/advmenu.h"
#include "app/util/app_globals.h"
#include "front/message_box.h"

namespace {
void NotYet(const char* what) {
  ShowMessageBox(what, 1);
  // The box has drawn over the menu: the menu draws itself again.
  if (auto* menu = dynamic_cast<AdvMenu*>(gCurrentScreen)) menu->Enter();
}
}  // namespace

void OpenSavedGamesScreen() { NotYet("The saved games screen comes later."); }
void OpenSoundPrefsDialog() { NotYet("The sound options come later."); }
