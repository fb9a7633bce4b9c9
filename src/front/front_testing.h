// What the front end's dialog tests share: the live 800 x 600 screen with
// the data set's folders, a stand-in sound library for the click sounds,
// and pixel access to the buffers.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/audio/game_audio.h"
#include "app/util/app_globals.h"
#include "app/ui/live_screen_testing.h"
#include "app/util/file_spec.h"
#include "tests/support/paths.h"

namespace fronttest {

constexpr int kW = 800, kH = 600;

class DialogTest : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    // A queue window of the program's procedure that an earlier test
    // destroyed leaves the flag up, and a dialog's loop ends at once on it.
    gMainWindowDestroyed = 0;
    // Click sounds go to a stand-in sound library, never to a device, and
    // end at once (the dialogs' buttons act when their click is over).
    soundLibrary_.voicesEndAtOnce = true;
    SetSoundLibrary(&soundLibrary_);
    ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/UI/gamedlog.viv"))
        << "the data set is built by the data target";
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    FileSpec* dirs[] = {&gUiDir, &gFontsDir, &gMenusDir};
    const char* names[] = {"DATA|UI", "DATA|FONTS", "DATA|MENUS"};
    for (int i = 0; i < 3; ++i) {
      saved_[i] = *dirs[i];
      *dirs[i] = FileSpec{};
      ASSERT_EQ(FileSpec::SetProgramFolder(dirs[i]), ERR_NONE);
      FileSpec::AppendPath(dirs[i], names[i]);
    }
  }
  void TearDown() override {
    gUiDir = saved_[0], gFontsDir = saved_[1], gMenusDir = saved_[2];
    unsetenv("FAIRMOOR_HOME");
    ShutdownGameAudio();
    SetSoundLibrary(nullptr);
    LiveScreenTest::TearDown();
  }
  static void SetPixel(OffscreenBuffer& b, int x, int y, uint16_t v) {
    Window* w = b.window;
    *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]) = v;
  }
  static std::vector<uint16_t> Pixels(OffscreenBuffer& b) {
    std::vector<uint16_t> v;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) v.push_back(Pixel(b, x, y));
    return v;
  }

  audiotest::FakeLibrary soundLibrary_;
  FileSpec saved_[3]{};
};

}  // namespace fronttest
