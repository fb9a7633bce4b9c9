#include "net/net_connection.h"

#include "app/ui/advmenu.h"
#include "app/util/app_globals.h"
#include "front/message_box.h"

void EnterNetConnection() {
  ShowMessageBox("Network play comes later.", 1);
  if (auto* menu = dynamic_cast<AdvMenu*>(gCurrentScreen)) menu->Enter();
}
