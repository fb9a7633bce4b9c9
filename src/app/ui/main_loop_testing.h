// Test fixture of the widgets under the program's own main loop: the live
// display of LiveScreenTest, a queue window with the real window procedure,
// the window thread's input forwarded to it (double clicks too), the data
// set's fonts and the menus' image table as the current brush table. A
// "player" thread gives the input as SDL events while RunMainLoop runs; the
// loop ends after the player's last event has been handled, with a close of
// the window that the fixture turns into WM_QUIT.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include "main/app_main.h"
#include "app/res/brush_table.h"
#include "app/res/ffn_font.h"
#include "app/ui/live_screen_testing.h"
#include "app/util/file_spec.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"
#include "tests/support/paths.h"

namespace uitest {

class MainLoopTest : public LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/MENUS/" + kMenuImageTable))
        << "the data set is built by the data target";
    os::destroywindow(gMainWindow);
    gMainWindow = os::createwindow("main loop test", MainWindowProc, 0, 0, 0, 0, 10, 10);
    ASSERT_NE(gMainWindow, 0u);
    mainQueue_ = os::makequeue();
    gMainWindowDestroyed = 0;
    gExitCleanupDone = 0;
    gInputBlocked = 0;
    gCurrentScreen = nullptr;
    gGame = nullptr;
    gMouseX = gMouseY = -1;
    for (size_t i = 0; i < kExtra.size(); ++i) savedExtra_[i] = getmsghandler(kExtra[i]);
    setmsghandler(os::WM_LBUTTONDBLCLK, ForwardDouble);
    setmsghandler(os::WM_CLOSE, CloseEndsLoop);
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    savedFonts_ = gFontsDir;
    savedMenus_ = gMenusDir;
    FileSpec* dirs[] = {&gFontsDir, &gMenusDir};
    const char* names[] = {"DATA|FONTS", "DATA|MENUS"};
    for (int i = 0; i < 2; ++i) {
      *dirs[i] = FileSpec{};
      ASSERT_EQ(FileSpec::SetProgramFolder(dirs[i]), ERR_NONE);
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    table_ = new BrushTable(kMenuImageTable, &gMenusDir);
    SetCurrentBrushTable(table_);
    Fill(Drawn(), {0, 0, kWidth, kHeight}, 0);
    Fill(EraseBuffer(), {0, 0, kWidth, kHeight}, 0);
    Show();
  }
  void TearDown() override {
    gCurrentScreen = nullptr;
    gGame = nullptr;
    SetCurrentBrushTable(nullptr);
    delete table_;
    for (size_t i = 0; i < kExtra.size(); ++i) setmsghandler(kExtra[i], savedExtra_[i]);
    gFontsDir = savedFonts_;
    gMenusDir = savedMenus_;
    unsetenv("FAIRMOOR_HOME");
    // The program's procedure raises the destroyed flag as its window goes:
    // that window goes here, before the flag is put down, and the base
    // fixture gets a plain one to destroy.
    if (os::iswindow(gMainWindow)) os::destroywindow(gMainWindow);
    gMainWindow = os::createwindow("main loop test", nullptr, 0, 0, 0, 0, 0, 0);
    gMainWindowDestroyed = 0;
    gExitCleanupDone = 0;
    gInputBlocked = 0;
    LiveScreenTest::TearDown();
  }

  // Runs the program's main loop on this thread while the player gives its
  // input; returns when the loop has handled all of it (or ended by itself).
  void RunLoop(const std::function<void()>& player) {
    {
      Player p([&] {
        player();
        // Some idle ticks after the last input before the close comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        SDL_Event e{};
        e.type = SDL_QUIT;
        Push(e);
      });
      RunMainLoop();
    }
    // A loop that ended by itself (an exit) leaves the player's close to
    // come: take it, so that the next loop does not end at once.
    if (gQuitRequested || gMainWindowDestroyed) {
      DrainUntilQuit();
      return;
    }
    // The close may have been queued right behind the last input, with no
    // idle pass between them on a busy machine: give the screen the passes
    // that the pause above meant to give it.
    for (int i = 0; i < 3; ++i) IdleStep();
  }

  // ---- input, as the player gives it
  static void Click(int x, int y, int clicks = 1) {
    Move(x, y);
    Press(true, x, y, clicks);
    Press(false, x, y, clicks);
  }
  static void DoubleClick(int x, int y) {
    Click(x, y, 1);
    Click(x, y, 2);
  }
  static void Press(bool down, int x, int y, int clicks) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = uint8_t(clicks);
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  // A key pressed and released; a character key types its character.
  static void Tap(SDL_Scancode scancode, SDL_Keycode sym, char typed = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    Push(e);
    if (typed) {
      SDL_Event t{};
      t.type = SDL_TEXTINPUT;
      t.text.text[0] = typed;
      Push(t);
    }
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    Push(e);
  }
  static void TapDown() { Tap(SDL_SCANCODE_DOWN, SDLK_DOWN); }
  static void TapUp() { Tap(SDL_SCANCODE_UP, SDLK_UP); }
  static void TapLeft() { Tap(SDL_SCANCODE_LEFT, SDLK_LEFT); }
  static void TapRight() { Tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT); }
  static void TapPageDown() { Tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN); }
  static void TapEnter() { Tap(SDL_SCANCODE_RETURN, SDLK_RETURN); }
  static void TapEscape() { Tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }
  static void TapBackspace() { Tap(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE); }
  static void TapTab() { Tap(SDL_SCANCODE_TAB, SDLK_TAB); }
  // Letters (either case), digits, the space and the punctuation of
  // numbers, typed one after the other.
  static void Type(const std::string& text) {
    for (char c : text) {
      const char lower = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
      SDL_Scancode sc = SDL_SCANCODE_UNKNOWN;
      if (lower >= 'a' && lower <= 'z') sc = SDL_Scancode(SDL_SCANCODE_A + (lower - 'a'));
      else if (c == '0') sc = SDL_SCANCODE_0;
      else if (c >= '1' && c <= '9') sc = SDL_Scancode(SDL_SCANCODE_1 + (c - '1'));
      else if (c == ' ') sc = SDL_SCANCODE_SPACE;
      else if (c == '-') sc = SDL_SCANCODE_MINUS;
      else if (c == ',') sc = SDL_SCANCODE_COMMA;
      else if (c == '.') sc = SDL_SCANCODE_PERIOD;
      else if (c == '(') sc = SDL_SCANCODE_9;
      else if (c == ')') sc = SDL_SCANCODE_0;
      Tap(sc, SDL_Keycode(lower), c);
    }
  }

  // Whether any pixel of the Drawn buffer inside the area is not black.
  static bool Inked(const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (Pixel(Drawn(), x, y)) return true;
    return false;
  }

  BrushTable* table_ = nullptr;

 private:
  void DrainUntilQuit() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    os::Msg m;
    while (std::chrono::steady_clock::now() < until) {
      if (!os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) {
        os::sleepms(1);
        continue;
      }
      if (m.message == os::WM_QUIT) return;
    }
  }
  static int ForwardDouble(WinDisplay*, os::hwnd, uint32_t message, os::wparam wp, os::lparam lp, os::lresult*) {
    os::postmessage(gMainWindow, message, wp, lp);
    return 0;
  }
  // The player's last event: it comes after all of its input.
  static int CloseEndsLoop(WinDisplay*, os::hwnd, uint32_t, os::wparam, os::lparam, os::lresult*) {
    os::postthreadmessage(mainQueue_, os::WM_QUIT, 0, 0);
    return 1;
  }
  static inline uint64_t mainQueue_ = 0;
  static constexpr std::array<uint32_t, 2> kExtra = {os::WM_LBUTTONDBLCLK, os::WM_CLOSE};
  std::array<MsgHandler, 2> savedExtra_{};
  FileSpec savedFonts_{}, savedMenus_{};
};

}  // namespace uitest
