#include <atomic>
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <typeinfo>

#include "app/audio/game_audio.h"
#include "app/main/app_main.h"
#include "app/main/command_line.h"
#include "app/main/credits.h"
#include "app/main/startup.h"
#include "app/res/brush.h"
#include "app/res/uv_movie.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/ui/screen.h"
#include "front/tee_off.h"
#include "lib/font/font.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/ddraw.h"
#include "lib/gfx/grfinit.h"
#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "lib/sys/input.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"
#include "net/comm.h"
#include "os/input.h"
#include "os/instance.h"
#include "os/msgbox.h"
#include "os/test_control.h"
#include "os/time.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"

os::hwnd gLibWindow = 0;
MessageQueue* gCommQueue = nullptr;
int32_t gMainWindowDestroyed = 0;
int32_t gExitCleanupDone = 0;
Rect gScreenRect{0, 0, 800, 600};

namespace {
// The shutdown and the end of FairmoorMain both release these: whichever
// comes first does it.
bool gDisplayDisposed = false;
bool gCursorReleased = true;
// Set while RunMainLoop runs: the start-up is over and input reaches the
// screen on top.
std::atomic<bool> gMainLoopRunning{false};
}  // namespace

// What the test control answers to "state": the screen on top by its class,
// whether the credits run, and whether the main loop takes input yet (during
// the start-up's waits a key goes to the wait). Asked on the primary thread
// at each frame.
std::string TestControlState() {
  std::string screen = "none";
  if (gCurrentScreen) {
    const char* mangled = typeid(*gCurrentScreen).name();
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    screen = status == 0 && name ? name : mangled;
    std::free(name);
  }
  return "screen=" + screen + " credits=" + (CreditsShowing() ? "1" : "0") +
         " loop=" + (gMainLoopRunning.load() ? "1" : "0");
}

void StartTestControl() {
  if (os::starttestcontrol()) os::settestcontrolstate(TestControlState);
}

void NoteGameCursorReady() { gCursorReleased = false; }

void ReleaseGameCursorOnce() {
  if (gCursorReleased) return;
  gCursorReleased = true;
  ReleaseGameCursor();
}

void DisposeDisplayOnce() {
  if (gDisplayDisposed) return;
  gDisplayDisposed = true;
  DisposeDisplay();
}

// WM_CLOSE is forwarded too (after the game's list): the library on its own
// would end only its window thread when the player closes the display
// window, and the game would run on without a window.
const uint32_t kForwardedMessages[] = {
    os::WM_ACTIVATE,      os::WM_DEVICECHANGE, os::WM_NCACTIVATE,     os::WM_PAINT,      os::WM_MOUSEMOVE,
    os::WM_LBUTTONDBLCLK, os::WM_LBUTTONDOWN,  os::WM_RBUTTONDOWN,    os::WM_RBUTTONDBLCLK, os::WM_LBUTTONUP,
    os::WM_RBUTTONUP,     os::WM_SYSKEYUP,     os::WM_SYSKEYDOWN,     os::WM_KEYUP,      os::WM_KEYDOWN,
    os::WM_SYSCOMMAND,    os::WM_CHAR,         WM_GOLF_MESSAGE,       os::WM_TIMER,      WM_COMM_DATA,
    WM_APP_PRIVATE,       os::WM_CLOSE,
};
const int kForwardedMessageCount = static_cast<int>(sizeof kForwardedMessages / sizeof kForwardedMessages[0]);

int ForwardWindowMessage(WinDisplay*, os::hwnd, uint32_t message, os::wparam wp, os::lparam lp,
                         os::lresult* result) {
  (void)result;  // left at 0
  int handled = (message == os::WM_SYSKEYDOWN || message == os::WM_SYSKEYUP) && wp == os::VK_F4 ? 1 : 0;
  if (message == os::WM_CLOSE) handled = 1;
  os::postmessage(gMainWindow, message, wp, lp);
  return handled;
}

void SetSystemKeyHook(int remove) {
  if (remove)
    removekeyhook();
  else
    setkeyhook(1, nullptr);
}

bool InitApplication() {
  windowstyle.store(os::WS_VISIBLE);
  SetSystemKeyHook(0);
  InitMemorySystem();

  // One game per installation folder; refused before any display is made
  // (the box shows on the screen all the same), and not a normal end.
  if (os::claiminstance() == os::InstanceClaim::held) {
    os::messagebox("Only one Fairmoor Links game can run at a time.", "SORRY", os::MB_OK | os::MB_ICONHAND);
    exitprogram(kSecondInstanceExitStatus);
  }

  initmainthread();
  inittimer(120);
  detectcpu();
  getcpuspeed();
  if (!(cpupentium.load() || cpupentiumpro.load() || cpummx.load() || cpucyrix.load() || cpuamd.load())) {
    os::showcursor(true);
    os::messagebox("This application requires a Pentium or better.", "Fairmoor Links", os::MB_OK);
    exitprogram();
  }

  gCommQueue = new (std::nothrow) MessageQueue;

  gMainWindow = os::createwindow("Fairmoor Links", MainWindowProc, 0, 0, 10000, 10000, 10, 10);
  if (!gMainWindow) {
    ShowDebugMessage("Could not create window for Queue Window!");
    return false;
  }
  os::showwindow(gMainWindow, os::SW_HIDE);
  os::setwindowtext(gMainWindow, "QRFQW");

  gScreenWidth = 800;
  gScreenHeight = 600;
  gScreenDepth = 16;
  gScreenRect = Rect{0, 0, 800, 600};

  displayflags.store(displayflags.load() | 1);
  setgraphicsmode(800, 600, 16);

  initfonts();
  setfont(defaultfont);
  textcolour(argbtopixel(0xFFFFFFFFu), argbtopixel(0xFF000000u));

  if (!mouseready.load()) initmouse();
  numlockoff();
  initkeytable();
  initjapankeyboard();
  setkeyfunc(getkeyfiltered);
  initdebugkeys();
  restorekeytable();

  gLibWindow = getwinhandle();
  if (gLibWindow) os::setwindowtext(gLibWindow, "Fairmoor Links");

  for (int i = 0; i < kForwardedMessageCount; ++i) setmsghandler(kForwardedMessages[i], ForwardWindowMessage);

  SetAppActive(true);
  StartTestControl();

  if (!CreateDisplay(&gScreenRect, 16)) {
    os::showcursor(true);
    os::messagebox("Could not load DirectX drivers", "QRF TOUR error", os::MB_OK);
    exitprogram();
  }
  gDisplayDisposed = false;

  // The start-up makes the game cursor too; its code ends the process.
  if (StartUpGame() != 0) exitprogram();

  InvalidateScreenRect(&gScreenRect);
  CreateScratchWindow();
  SetSystemKeyHook(1);
  return true;
}

void ExitCleanup() {
  if (gExitCleanupDone) return;
  gExitCleanupDone = 1;
  StopComm();
  ShutdownGame();
  delete gCommQueue;
  gCommQueue = nullptr;
  if (gMainWindow && os::iswindow(gMainWindow)) os::destroywindow(gMainWindow);
}

int MainIdleStep() {
  // An inactive game has nothing to draw or tick: let the caller wait for
  // the next message rather than spin.
  if (!IsAppActive()) return 1;
  if (gQuitRequested) {
    ExitCleanup();
    return 0;
  }
  return ModalIdleStep();
}

int ModalIdleStep() {
  if (!IsAppActive()) return 1;
  SampleDiskRate();
  TickActiveScreen();
  FlushScreen();
  return 0;
}

int RunMainLoop() {
  os::Msg msg{};
  // The program's exit status: WM_QUIT's code, else 0. The last message's
  // wParam would make a quit by a key (its key code) look like a failure.
  int code = 0;
  gMainLoopRunning = true;
  while (!gMainWindowDestroyed) {
    if (gQuitRequested) break;
    gTickNow = os::ticks();
    if (os::peekmessage(&msg, 0, 0, 0, os::PM_REMOVE)) {
      if (msg.message == os::WM_QUIT) {
        code = static_cast<int>(msg.wp);
        break;
      }
      if (msg.window == 0) msg.window = gMainWindow;
      if (msg.message == os::WM_KEYDOWN && msg.wp >= os::VK_NUMPAD0 && msg.wp <= os::VK_NUMPAD0 + 9)
        os::translatemessage(&msg);
      os::dispatchmessage(&msg);
    } else if (MainIdleStep()) {
      // Bounded, so that a flag set from outside the queue is seen soon.
      os::waitmessage(100);
    } else {
      // Frames are paced: a pass that ends early waits out the rest of its
      // frame for a message, so that a round standing still does not hold
      // a core. Input still ends the wait at once.
      const uint32_t spent = os::ticks() - gTickNow;
      if (spent < kFramePeriodMs) os::waitmessage(kFramePeriodMs - spent);
    }
  }
  gMainLoopRunning = false;
  return code;
}

int FairmoorMain(int argc, char** argv) {
  if (argc > 0 && argv) setprogramname(argv[0]);
  ParseCommandLine(argc, argv);
  if (!InitApplication()) return 0;
  StartDefaultGame();
  debugmsg(&debugwindchannel, 1, "StartTime = %ld\r\n", static_cast<long>(os::ticks()));
  gLastInputTime = os::ticks();
  const int result = RunMainLoop();

  // Every way out of the loop ends here, and the game objects are cleaned
  // up once whichever it was.
  ExitCleanup();
  removekeyhook();
  FreeScratchWindow();
  ReleaseGameCursorOnce();
  DisposeDisplayOnce();
  os::stoptestcontrol();
  return result;
}
