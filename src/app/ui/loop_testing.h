// Test fixture of a screen under the program's own main loop: the live
// display of LiveScreenTest with a queue window that has the real window
// procedure, so RunMainLoop dispatches the window thread's input to
// gCurrentScreen and runs its idle ticks. A "player" thread gives the input
// while the loop runs; the loop ends when the player is done.
#pragma once
#include <gtest/gtest.h>

#include <functional>

#include "app/main/app_main.h"
#include "app/ui/live_screen_testing.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"

namespace uitest {

class LiveLoopTest : public LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    os::destroywindow(gMainWindow);
    gMainWindow = os::createwindow("live loop test", MainWindowProc, 0, 0, 0, 0, 10, 10);
    ASSERT_NE(gMainWindow, 0u);
    gMainWindowDestroyed = 0;
    gExitCleanupDone = 0;
    gInputBlocked = 0;
    gGame = nullptr;
  }
  void TearDown() override {
    gCurrentScreen = nullptr;
    os::settickoffset(0);
    LiveScreenTest::TearDown();
  }

  // Runs the main loop on this thread with screen current until the player
  // has returned; the player's quit reaches the loop after all it posted.
  void RunLoop(Screen* screen, const std::function<void()>& player) {
    gCurrentScreen = screen;
    {
      Player p([&] {
        player();
        os::postmessage(gMainWindow, os::WM_QUIT, 0, 0);
      });
      RunMainLoop();
    }
  }
  // Moves the fake clock on by ms.
  void AdvanceClock(uint32_t ms) {
    offset_ += ms;
    os::settickoffset(offset_);
  }

 private:
  uint32_t offset_ = 0;
};

}  // namespace uitest
