#include "app/util/error_box.h"

int16_t gErrorContext = 0;

#include <cstdio>
#include <cstdlib>

#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "lib/sys/fatal.h"
#include "lib/sys/windisplay.h"
#include "os/input.h"
#include "os/msgbox.h"
#include "os/window.h"

const char ErrorTable[kErrorCount][kErrorRowSize] = {
    "No Error",
    "An Unknown Error Has Occured",
    "memory was full",
    "operated on a free block",
    "operated on an invalid handle",
    "resource file was not found",
    "resource was not found",
    "file was not found",
    "volume was not found",
    "volume not initialized",
    "disk was full",
    "A duplicate file or directory name was used",
    "screen depth is not supported",
    "pixmap was purged and can no longer be accessed",
    "Movie component was not installed",
    "Movie component is an old version",
    "Some movie error occurred.",
    "Movie was invalid",
    "Movie track was invalid.",
    "Movie time was invalid.",
    "Movie duration was invalid",
    "Sound error occurred.",
    "Sound manager is too old for required capabilities",
    "No more sound channels were available",
    "Channel was already playing a sound",
    "Required sound hardware was not present.",
    "Insufficient sound hardware",
    "User Abort",
    "Error reading file",
    "Error Writing file",
    "Error seeking file",
};

const char* ErrorMessage(int code) {
  if (code < 0 || code >= kErrorCount) return ErrorTable[ERR_UNKNOWN];
  return ErrorTable[code];
}

namespace {

constexpr const char* kProductName = "Fairmoor Links";

void ShowBox(const char* text, int fatal) {
  // A box the player must answer: the game's own cursor cannot be drawn
  // while it is up, so the system pointer is shown.
  // The box takes the focus: the queue window is told, as the system would
  // tell it, and its procedure deactivates the application.
  if (!fatal) os::sendmessage(gMainWindow, os::WM_ACTIVATE, os::WA_INACTIVE, 0);
  os::setcursorvisible(true);
  for (int i = 0; i < 8 && os::showcursor(true) < 0; ++i) {
  }
  // The display window would cover the box: it goes down while the box is
  // up, and it (not the hidden queue window) comes back afterwards.
  const os::hwnd display = windisplay.window.load();
  if (display) os::showwindow(display, os::SW_MINIMIZE);
  os::messagebox(text, kProductName,
                 os::MB_OK | os::MB_SETFOREGROUND | (fatal ? os::MB_ICONEXCLAMATION : os::MB_ICONHAND));
  if (fatal) {
    // Nothing is saved or freed; the status tells the caller it failed.
    std::fflush(nullptr);
    std::_Exit(FATAL_EXIT_STATUS);
  }
  if (!display) return;
  os::showwindow(display, os::SW_RESTORE);
  // The display is back and the focus is the game's again: the queue window
  // is told so as it was told of the loss, and has the paint that brings
  // the cursor, the sounds and the screen back. A display that never lost
  // the focus to the box (no window manager hands it round) brings neither
  // of its own, and the game stayed deactivated, drawing nothing.
  os::sendmessage(gMainWindow, os::WM_ACTIVATE, os::WA_ACTIVE, 0);
  os::sendmessage(gMainWindow, os::WM_PAINT, 0, 0);
}

}  // namespace

void ErrorBox(int16_t code, int fatal) {
  if (code == ERR_NONE) return;
  ShowBox(ErrorMessage(code), fatal);
}

void ErrorBoxText(const char* text, int fatal) {
  if (text == nullptr) return;
  ShowBox(text, fatal);
}

ErrorCode MapWin32Error(uint32_t err) {
  switch (err & 0xFFFFu) {
    case 0: return ERR_NONE;
    case 2: case 3: return ERR_FILE_NOT_FOUND;
    case 6: return ERR_INVALID_HANDLE;
    case 8: case 14: return ERR_MEMORY_FULL;
    case 15: case 20: case 53: case 55: return ERR_VOLUME_NOT_FOUND;
    case 39: case 112: return ERR_DISK_FULL;
    case 52: case 80: case 183: return ERR_DUPLICATE_NAME;
    case 157: return ERR_FREE_BLOCK;
    default: return ERR_UNKNOWN;
  }
}


namespace {
int gModalDone = 0;
}  // namespace

void SetModalDone(int flag) { gModalDone = flag; }

int RunKeyModalLoop(Screen* dialog, int32_t* result) {
  auto finish = [result](int32_t answer) {
    gModalDone = 1;
    if (result) *result = answer;
  };
  while (gModalDone == 0) {
    // Closed (the close box, or a close signal): nobody is left to answer.
    if (gMainWindowDestroyed) {
      finish(3);
      break;
    }
    os::Msg m;
    if (!os::peekmessage(&m, 0, 0, 0x3FF, os::PM_REMOVE)) {
      PacedIdleStep(1, 0x3FF);
      continue;
    }
    if (m.message == os::WM_CHAR) {
      const uint8_t c = uint8_t(m.wp & 0xFF);
      if (c == 13) {
        finish(1);
      } else if (c == 27 || c == '.') {
        finish(3);
      } else if (dialog) {
        dialog->KeyDown(int16_t(int8_t(c)));
      }
      continue;
    }
    os::translatemessage(&m);
    os::dispatchmessage(&m);
  }
  return 0;
}
