// What the network screens' live tests set up alike: no sound (so a click's
// action runs at once), a headless run, and the menus', fonts' and interface
// folders of the built data set; all of it given back at the end. Also the
// ways they drive a screen alike: turns of the test's main loop until a
// condition holds, and a click in the middle of a control.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/audio/game_audio.h"
#include "app/ui/screen.h"
#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "os/time.h"

namespace nettest {

// Turns (one pass of the test's main loop each) until the condition holds;
// false when it still does not after the seconds given.
inline bool TurnUntil(const std::function<bool()>& condition, int seconds, const std::function<void()>& turn) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    turn();
    os::sleepms(2);
  }
  return true;
}

// The pointer over the middle of a control that has drawn, pressed and let
// go on the current screen.
inline ::testing::AssertionResult ClickMiddle(Control* c) {
  if (!c) return ::testing::AssertionFailure() << "no control";
  if (!gCurrentScreen) return ::testing::AssertionFailure() << "no screen";
  if (c->rect == kEmptyRect) return ::testing::AssertionFailure() << "the control has not drawn";
  const int32_t x = (c->rect.left + c->rect.right) / 2, y = (c->rect.top + c->rect.bottom) / 2;
  gCurrentScreen->TrackHover(x, y, 0);
  gCurrentScreen->MouseDown(x, y, MOUSE_PRESS);
  gCurrentScreen->MouseUp(x, y, 0);
  return ::testing::AssertionSuccess();
}

class ScreenFolders {
 public:
  // False when a folder cannot be named.
  bool Take() {
    audioFailed_ = gAudioInitFailed;
    headless_ = gHeadlessRun;
    FileSpec* dirs[] = {&gMenusDir, &gFontsDir, &gUiDir};
    for (int i = 0; i < 3; ++i) saved_[i] = *dirs[i];
    taken_ = true;
    gAudioInitFailed = true;
    gHeadlessRun = 1;
    const char* names[] = {"DATA|MENUS", "DATA|FONTS", "DATA|UI"};
    for (int i = 0; i < 3; ++i) {
      *dirs[i] = FileSpec{};
      if (FileSpec::SetProgramFolder(dirs[i]) != ERR_NONE) return false;
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    return true;
  }
  void GiveBack() {
    if (!taken_) return;
    taken_ = false;
    gAudioInitFailed = audioFailed_;
    gHeadlessRun = headless_;
    gMenusDir = saved_[0];
    gFontsDir = saved_[1];
    gUiDir = saved_[2];
  }

 private:
  FileSpec saved_[3]{};
  bool audioFailed_ = false;
  int32_t headless_ = 0;
  bool taken_ = false;
};

}  // namespace nettest
