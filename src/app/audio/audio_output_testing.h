// Fixture for the tests that play the built data set through the real sound
// library and SDL's disk driver: the installation is the data set, no disc,
// the game audio's stand-in library out of the way.
#pragma once
#include <stdlib.h>

#include "app/audio/audio_testing.h"
#include "snd/drv/drv_test_support.h"
#include "tests/support/paths.h"

namespace audiotest {

// The resource layer's fixture starts the game's memory once per process;
// going through it keeps that to once whichever test runs first.
struct MemoryOnce : restest::TempInstall {
  void TestBody() override {}
  MemoryOnce() {
    SetUp();
    TearDown();
  }
};

class DataSetAudioTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    { MemoryOnce once; }
    setenv("FAIRMOOR_HOME", fmtest::DataDir(), 1);
    setenv("FAIRMOOR_DISC", (std::string(fmtest::DataDir()) + "/no-disc-here").c_str(), 1);
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    gPrefs.options = PREF_SOUND_EFFECTS;
    SetSoundLibrary(nullptr);
  }
  void TearDown() override {
    ResetAudio();
    SetDefaultPreferences();
    unsetenv("FAIRMOOR_HOME");
    unsetenv("FAIRMOOR_DISC");
    gInstallDir = FileSpec{};
    gDiscDir = FileSpec{};
    DriverTest::TearDown();
  }
};

}  // namespace audiotest
