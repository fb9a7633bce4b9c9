// For the tests of screens and dialogs below the program's top: a queue
// window procedure that gives the framework's modal loops what the game's
// window procedure gives them (the idle step, the game's modal-dialog flag)
// and every other message the default processing, as a test's own window.
#pragma once
#include "app/util/app_globals.h"
#include "main/app_main.h"
#include "os/window.h"

namespace maintest {

inline os::lresult ModalLoopQueueProc(os::hwnd window, uint32_t message, os::wparam wp, os::lparam lp) {
  if (message == WM_IDLE_STEP || message == WM_MODAL_LOOP) return MainWindowProc(window, message, wp, lp);
  return os::defwindowproc(window, message, wp, lp);
}

}  // namespace maintest
