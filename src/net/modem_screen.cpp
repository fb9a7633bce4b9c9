#include "net/modem_screen.h"

#include "app/ui/advmenu.h"
#include "app/util/app_globals.h"
#include "front/message_box.h"

void OpenModemScreen() {
  ShowMessageBox("Modem games are not available yet.", 1);
  if (auto* menu = dynamic_cast<AdvMenu*>(gCurrentScreen)) menu->Enter();
}
