#include "front/message_box.h"

#include "os/msgbox.h"

int ShowMessageBox(const char* text, int buttons, Screen* owner, int32_t timeoutMs) {
  (void)owner;
  (void)timeoutMs;
  const int id = os::messagebox(text, "Fairmoor Links", buttons > 1 ? os::MB_OKCANCEL : os::MB_OK);
  return id == os::IDOK ? 1 : 2;
}
