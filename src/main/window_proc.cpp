/*
 * Turns window messages into the game's input state and dispatch calls, and gives up sound and
 * cursor while the window is inactive. MainWindowProc receives each message; mouse buttons and the
 * wheel go on to helpers, which store the pointer position before they dispatch. Losing activation
 * runs DeactivateApplication, which sets gRestorePending; gaining it only marks the application
 * active. The first paint after that, with the display active too, clears the flag and runs
 * RestoreAfterActivation, so the two must stay mirror images of each other.
 */
#include <cstdio>

#include "app/audio/game_audio.h"
#include "main/app_main.h"
#include "main/startup.h"
#include "app/ui/generic_control.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/util/refresh.h"
#include "net/comm.h"
#include "os/input.h"
#include "os/msgbox.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"

namespace {

// These are compared with the wp of WM_DEVICECHANGE and switch gDiscPresent on and off.
constexpr uint32_t DBT_DEVICEARRIVAL = 0x8000;
constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;

// Set by each deactivation, cleared by the restore: the restore runs once
// per activation. It flushes the input, so running it on every paint would
// throw away whatever the player typed or clicked in between.
bool gRestorePending = false;

// These keys produce no WM_CHAR, so they are dispatched from the key-down message. The added 0x100
// keeps them apart from characters: the left arrow, 0x25, becomes 0x125, while a plain 0x25 is the
// character '%'. A result of 0 means that the key-down message dispatches nothing.
int16_t SpecialKeyCode(uint32_t vk) {
  switch (vk) {
    case os::VK_PRIOR:
    case os::VK_NEXT:
    case os::VK_END:
    case os::VK_HOME:
    case os::VK_LEFT:
    case os::VK_UP:
    case os::VK_RIGHT:
    case os::VK_DOWN:
    case os::VK_DELETE:
    case os::VK_F1:
      return static_cast<int16_t>(0x100 + vk);
    default:
      return 0;
  }
}

void InputTime() { gLastInputTime = gTickNow; }

// Takes back, step by step, what DeactivateApplication did: the cursor, the audio, the recording
// block and the dialogOpen mark of a network game.
void RestoreAfterActivation() {
  const Rect r{0, 0, 640, 480};
  InvalidateScreenRect(&r);
  SetAppActive(true);
  InitGameCursor();
  RefreshScreen();
  ResetCursorFlag();
  EnsureGameAudio();
  // The audio was shut down on deactivation, so sounds loaded before it no longer count. They are
  // marked unloaded before the effects are created anew.
  MarkAllSoundsUnloaded();
  CreateSoundEffects();
  FlushInput();
  if (gVoiceProcessor) gVoiceProcessor->BlockRecording(0);
  if (gGame && gGame->IsNetworkGame()) gGame->dialogOpen = 0;
}

// Builds the flags for a press: 0x01 right button, 0x02 Control, 0x04 Shift, 0x08 double click. A
// right double click with Shift held gives 0x01 + 0x08 + 0x04 = 0x0D. A release passes 0 whichever
// button it was.
os::lresult MouseButton(os::hwnd w, uint32_t message, os::wparam wp, os::lparam lp) {
  (void)w;
  const bool right = message == os::WM_RBUTTONDOWN || message == os::WM_RBUTTONDBLCLK ||
                     message == os::WM_RBUTTONUP;
  const bool up = message == os::WM_LBUTTONUP || message == os::WM_RBUTTONUP;
  // The times are taken before the test below, so even a dropped press counts as player activity,
  // though the stored pointer position stays as it was.
  if (!up) gLastButtonTime = gTickNow;
  InputTime();
  // One button pressed or released while the other is held is dropped whole.
  if (wp & (right ? os::MK_LBUTTON : os::MK_RBUTTON)) return 0;
  gMouseX = os::lparamx(lp);
  gMouseY = os::lparamy(lp);
  if (up) {
    gMouseButtonDown = 0;
    DispatchMouseUp(gMouseX, gMouseY, 0);
    return 0;
  }
  uint8_t flags = right ? 0x01 : 0x00;
  if (message == os::WM_LBUTTONDBLCLK || message == os::WM_RBUTTONDBLCLK) flags |= 0x08;
  if (wp & os::MK_SHIFT) flags |= 0x04;
  if (wp & os::MK_CONTROL) flags |= 0x02;
  gMouseButtonDown = 1;
  DispatchMouseDown(gMouseX, gMouseY, flags);
  return 0;
}

// A wheel that turns in smaller steps than a notch gives its notches as
// they add up.
int32_t gWheelRest = 0;

// Adds up the wheel's movement and dispatches whole notches. With 120 to a notch, three turns of
// 50 make 150: one notch goes out and 30 stays for the next turn. Division truncates towards zero,
// so turning the other way gives -1 and leaves -30.
os::lresult MouseWheel(os::wparam wp, os::lparam lp) {
  InputTime();
  gMouseX = os::lparamx(lp);
  gMouseY = os::lparamy(lp);
  gWheelRest += os::wheeldelta(wp);
  const int32_t notches = gWheelRest / os::WHEEL_DELTA;
  gWheelRest -= notches * os::WHEEL_DELTA;
  if (notches) DispatchMouseWheel(gMouseX, gMouseY, notches);
  return 0;
}

}  // namespace

bool RestorePending() { return gRestorePending; }

int libwindowactive() { return windisplay.window.load() != 0 && displayactive.load() != 0 ? 1 : 0; }

// The early return keeps a repeated deactivation from shutting the audio down twice. This is the
// one place that sets gRestorePending.
void DeactivateApplication() {
  if (!IsAppActive()) return;
  if (gVoiceProcessor) gVoiceProcessor->BlockRecording(1);
  ShutdownGameAudio();
  gRestorePending = true;
  if (gGame && gGame->IsNetworkGame()) gGame->dialogOpen = 1;
  ReleaseGameCursor();
  SetAppActive(false);
}

void ShowDebugMessage(const char* text) {
  os::showcursor(true);
  os::messagebox(text, "Debug Message", os::MB_OK);
}

os::lresult MainWindowProc(os::hwnd w, uint32_t message, os::wparam wp, os::lparam lp) {
  switch (message) {
    case os::WM_DESTROY:
      gMainWindowDestroyed = 1;
      return 0;
    case os::WM_ACTIVATE:
      // The low word holds the activation state; the high word tells whether the window is
      // minimized and must be masked off.
      if ((wp & 0xFFFF) == os::WA_INACTIVE) {
        DeactivateApplication();
      } else {
        SetAppActive(true);  // the rest waits for the next paint
      }
      return 0;
    case os::WM_PAINT:
      if (gRestorePending && libwindowactive() && IsAppActive()) {
        // Cleared before the restore runs, so that a paint arriving meanwhile does not start it
        // again.
        gRestorePending = false;
        RestoreAfterActivation();
      }
      InputTime();
      return 0;
    case os::WM_CLOSE:
      os::destroywindow(gMainWindow);
      return 0;
    case 0x0014:  // WM_ERASEBKGND: nothing to erase, the game paints everything
      return 1;
    case os::WM_KEYDOWN: {
      InputTime();
      gKeyDown = 1;
      // Ordinary characters are left to WM_CHAR; dispatching them here as well would enter each
      // one twice.
      if (const int16_t code = SpecialKeyCode(static_cast<uint32_t>(wp))) DispatchKeyDown(code);
      return 0;
    }
    case os::WM_KEYUP:
      InputTime();
      gKeyDown = 0;
      // Key-up passes the plain virtual key without the 0x100 of key-down: the left arrow goes
      // down as 0x125 and comes up as 0x25.
      DispatchKeyUp(static_cast<int16_t>(wp));
      return os::defwindowproc(w, message, wp, lp);
    case os::WM_CHAR:
      InputTime();
      DispatchKeyDown(static_cast<int16_t>(wp & 0xFFFF));
      return 0;
    case os::WM_SYSKEYDOWN:
    case os::WM_SYSKEYUP: {
      InputTime();
      const uint32_t vk = static_cast<uint32_t>(wp);
      // Swallowed here, so Alt+F4 does not reach the default handling that would close the window.
      if (vk == os::VK_TAB || vk == os::VK_ESCAPE || vk == os::VK_F4) return 0;
      if (vk >= 0x30 && vk <= 0x5A) {
        // Digits and letters held with Alt get 0x2000 added: Alt+A is 0x41 and goes out as 0x2041.
        const int16_t code = static_cast<int16_t>(0x2000 | vk);
        if (message == os::WM_SYSKEYDOWN)
          DispatchKeyDown(code);
        else
          DispatchKeyUp(code);
        return 0;
      }
      return os::defwindowproc(w, message, wp, lp);
    }
    case os::WM_SYSCOMMAND: {
      // The system uses the low four bits of this parameter for itself, so they are masked before
      // comparing. Returning 0 keeps Alt from opening the window menu and the screen saver from
      // starting.
      const uint32_t cmd = static_cast<uint32_t>(wp) & 0xFFF0u;
      if (cmd == os::SC_KEYMENU || cmd == os::SC_SCREENSAVE) return 0;
      return os::defwindowproc(w, message, wp, lp);
    }
    case os::WM_TIMER:
      if (gGame) gGame->GolfMessage(os::WM_TIMER, static_cast<intptr_t>(wp));
      return os::defwindowproc(w, message, wp, lp);
    case os::WM_MOUSEMOVE:
      InputTime();
      gMouseX = os::lparamx(lp);
      gMouseY = os::lparamy(lp);
      gMouseButtonDown = (wp & (os::MK_LBUTTON | os::MK_RBUTTON)) ? 1 : 0;
      return 0;
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONDBLCLK:
    case os::WM_RBUTTONDOWN:
    case os::WM_RBUTTONDBLCLK:
    case os::WM_LBUTTONUP:
    case os::WM_RBUTTONUP:
      return MouseButton(w, message, wp, lp);
    case os::WM_MOUSEWHEEL:
      return MouseWheel(wp, lp);
    case os::WM_DEVICECHANGE:
      if (wp == DBT_DEVICEARRIVAL) gDiscPresent = 1;
      if (wp == DBT_DEVICEREMOVECOMPLETE) gDiscPresent = 0;
      return os::defwindowproc(w, message, wp, lp);
    case WM_GOLF_MESSAGE:
      if (gGame) gGame->GolfMessage(static_cast<uint32_t>(wp), lp);
      return 0;
    case WM_APP_PRIVATE:
      return 1;
    case WM_DEFERRED_CLICK:
      DispatchDeferredClick(wp, lp);
      return 0;
    case WM_COMM_DATA:
      HandleCommMessage(wp, lp, 0);
      return 0;
    case WM_IDLE_STEP:
      return wp ? IdleStep() : ModalIdleStep();
    case WM_MODAL_LOOP: {
      // The current game's flag is up while a dialog's loop runs, and stays
      // up after a dialog opened over another until the outer one ends too.
      const uint32_t was = gGame ? gGame->modalDialogUp : 0;
      // The caller gets the former value back and passes it in lp when its loop ends. An outer
      // dialog receives 0 and an inner one 1; the inner ends with lp 1, so the flag stays up, and
      // the outer with lp 0, which clears it.
      if (gGame) gGame->modalDialogUp = wp ? 1 : static_cast<uint32_t>(lp);
      SetCommModalDialog(gGame ? gGame->modalDialogUp : 0);
      return was;
    }
    default:
      return os::defwindowproc(w, message, wp, lp);
  }
}
