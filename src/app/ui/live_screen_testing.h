// Test fixture of the widgets on a real display: the library's window
// thread with its SDL window (SDL's dummy driver), the game's 800 x 600
// buffers over that display, and the window thread's input forwarded to a
// queue window of the test, from which the fixture hands it to a Screen as
// the main window procedure does. Input is pushed as SDL events, from the
// test or from a "player" thread while a control's own loop runs.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "app/res/ffn_font.h"
#include "app/ui/control.h"
#include "app/ui/screen.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "app/util/rect.h"
#include "lib/gfx/grfinit.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "lib/sys/windisplay.h"
#include "lib/sys/winthread.h"
#include "main/main_testing.h"
#include "os/display.h"
#include "os/input.h"
#include "os/time.h"
#include "os/window.h"

namespace uitest {

// A control of a screen that the pointer lights: a rectangle, nothing drawn.
class PointerSpot : public Control {
 public:
  explicit PointerSpot(Rect r) : Control(CONTROL_ENABLED | CONTROL_VISIBLE, 0, CONTROL_KIND_BUTTON, 0, nullptr) {
    rect = r;
  }
  bool HitTest(int32_t x, int32_t y, uint8_t) override { return PointInRect(&rect, Point{x, y}); }
  void Draw(int32_t) override {}
  void Erase(int32_t) override {}
};

class LiveScreenTest : public testing::Test {
 protected:
  static constexpr int kWidth = 800, kHeight = 600;

  void SetUp() override {
    if (arenabase()) restorememman();
    InitMemorySystem();
    initmainthread();
    displayflags = 4;  // windowed: the pointer's pixels are the screen's
    windisplay.x = -8192;
    windisplay.y = -8192;
    setgraphicsmode(kWidth, kHeight, 16);
    ASSERT_EQ(graphicsstate, 7);
    gScreenWidth = kWidth;
    gScreenHeight = kHeight;
    gScreenDepth = 16;
    SetAppActive(true);
    const Rect screen{0, 0, kWidth, kHeight};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    zonereset();
    gMainWindow = os::createwindow("live screen test", maintest::ModalLoopQueueProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gMainWindow, 0u);
    for (size_t i = 0; i < kForwarded.size(); ++i) {
      saved_[i] = getmsghandler(kForwarded[i]);
      setmsghandler(kForwarded[i], Forward);
    }
    os::clearkeystate();
    gKeyDown = gMouseButtonDown = 0;
    gQuitRequested = 0;
    gTickNow = os::ticks();
    ResetScreenMousePosition();
  }

  void TearDown() override {
    for (size_t i = 0; i < kForwarded.size(); ++i) setmsghandler(kForwarded[i], saved_[i]);
    os::Msg m;
    while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
    }
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    gQuitRequested = 0;
    os::settickoffset(0);
    os::clearkeystate();
    FreeBitmapFonts();  // their blocks go with the memory system
    // A reactivation during the test (an error box answered) made the game
    // cursor again; its save-unders are blocks of the memory system that
    // goes below, and the next test's flush would draw through them.
    ReleaseGameCursor();
    DisposeDisplay();
    restoregraphics();
    displayflags = 5;
    gScreenWidth = 800;
    gScreenHeight = 600;
    restorememman();
  }

  // ---- input, as a player gives it
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  static void Move(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  static void Button(bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  // A letter, a digit or Enter ('\r'); a key-down types its character.
  static void Key(bool down, char c, bool repeat = false) {
    const bool digit = c >= '0' && c <= '9', enter = c == '\r';
    const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = enter   ? SDL_SCANCODE_RETURN
                            : digit ? (c == '0' ? SDL_SCANCODE_0 : SDL_Scancode(SDL_SCANCODE_1 + (c - '1')))
                                    : SDL_Scancode(SDL_SCANCODE_A + (lower - 'a'));
    e.key.keysym.sym = enter ? SDL_Keycode(SDLK_RETURN) : SDL_Keycode(lower);
    Push(e);
    if (down && !enter) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      t.text.text[0] = c;
      Push(t);
    }
  }

  // Hands the screen the window thread's input as it comes, until n input
  // messages have been handed on (or two seconds have passed), then
  // whatever else waits.
  void Deliver(Screen& screen, int n) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    os::Msg m;
    for (int got = 0; got < n && std::chrono::steady_clock::now() < until;) {
      if (!os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
        os::sleepms(1);
        continue;
      }
      if (m.message != os::WM_PAINT && m.message != os::WM_TIMER) ++got;
      Route(screen, m);
    }
    Pump(screen);
  }
  void Pump(Screen& screen) {
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) Route(screen, m);
  }

  // What the window procedure does with input (the parts the widgets see).
  static void Route(Screen& screen, const os::Msg& m) {
    if (m.message >= os::WM_MOUSEMOVE && m.message <= os::WM_LBUTTONUP) {
      gMouseX = os::lparamx(m.lp);
      gMouseY = os::lparamy(m.lp);
    }
    switch (m.message) {
      case os::WM_LBUTTONDOWN:
        gMouseButtonDown = 1;
        screen.MouseDown(gMouseX, gMouseY, 0);
        break;
      case os::WM_LBUTTONUP:
        gMouseButtonDown = 0;
        screen.MouseUp(gMouseX, gMouseY, 0);
        break;
      case os::WM_KEYDOWN:
        gKeyDown = 1;
        break;
      case os::WM_KEYUP:
        gKeyDown = 0;
        screen.KeyUp(int16_t(m.wp));
        break;
      case os::WM_CHAR:
        screen.KeyDown(int16_t(m.wp & 0xFFFF));
        break;
      default:
        break;
    }
  }

  // ---- the display
  static std::vector<uint16_t> Frame() {
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    EXPECT_TRUE(os::lastframe(&px, &w, &h));
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    px.resize(size_t(kWidth) * kHeight);
    return px;
  }
  static uint16_t FramePixel(int x, int y) { return Frame()[size_t(y) * kWidth + x]; }
  static OffscreenBuffer& Drawn() { return gOffscreens[gDrawnOffscreen]; }
  static OffscreenBuffer& EraseBuffer() { return gOffscreens[gEraseOffscreen]; }
  static uint16_t Pixel(OffscreenBuffer& b, int x, int y) {
    Window* w = b.window;
    return *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
  }
  static void Fill(OffscreenBuffer& b, const Rect& r, uint16_t v) { FillBufferRect(&b, r.left, r.top, r.right, r.bottom, v); }
  // The Drawn buffer as a PPM picture for a person to look at, when a path
  // is given.
  static void WriteScreen(const char* path) {
    if (!path) return;
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "P6\n%d %d\n255\n", kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const uint16_t p = Pixel(Drawn(), x, y);
        const unsigned char rgb[3] = {uint8_t((p >> 11) << 3), uint8_t((p >> 5 & 63) << 2), uint8_t((p & 31) << 3)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
  }
  // The whole Drawn buffer on the display, nothing left dirty.
  static void Show() {
    const Rect all{0, 0, kWidth, kHeight};
    CopyBufferRect(&gDisplay, &all, &Drawn(), &all);
    zonereset();
  }

  // Runs fn on a thread of its own (the player) and joins it at the end of
  // the scope.
  class Player {
   public:
    explicit Player(std::function<void()> fn) : thread_(std::move(fn)) {}
    ~Player() { thread_.join(); }
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

   private:
    std::thread thread_;
  };
  // Until the condition holds; false after two seconds.
  static bool WaitFor(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition())
      if (std::chrono::steady_clock::now() > until)
        return false;
      else
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
  }

 private:
  // As the game's forwarding: a close is the game's to handle.
  static int Forward(WinDisplay*, os::hwnd, uint32_t message, os::wparam wp, os::lparam lp, os::lresult*) {
    os::postmessage(gMainWindow, message, wp, lp);
    return message == os::WM_CLOSE ? 1 : 0;
  }
  static constexpr std::array<uint32_t, 7> kForwarded = {os::WM_MOUSEMOVE, os::WM_LBUTTONDOWN, os::WM_LBUTTONUP,
                                                         os::WM_KEYDOWN,   os::WM_KEYUP,       os::WM_CHAR,
                                                         os::WM_CLOSE};
  std::array<MsgHandler, 7> saved_{};
};

}  // namespace uitest
