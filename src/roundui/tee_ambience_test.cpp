// The round's screen tick while the player stands on the tee, with the real
// sound library on SDL's dummy driver: a course's ambient sound, made from
// its description line as a hole load makes it, plays when its repeat comes
// due, and the mixer takes it.
#include <filesystem>
#include <fstream>

#include "app/audio/audio_output_testing.h"
#include "app/audio/sound_object.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "course/load/hole_description.h"
#include "course/load/hole_loader.h"
#include "round/game/game.h"
#include "roundui/screen_root.h"
#include "tests/support/paths.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// An installation of the data set's sounds and pin flag, with a course
// whose description holds one ambient sound (always made: chance 99).
class TeeAmbience : public audiotest::DataSetAudioTest {
 protected:
  void SetUp() override {
    DataSetAudioTest::SetUp();
    const fs::path data(fmtest::DataDir());
    ASSERT_TRUE(fs::exists(data / "DATA" / "SOUNDS" / "surf.pat")) << "the data set is built by the data target";
    fs::create_directories(home_ / "DATA/COURSES/TEE");
    fs::create_symlink(data / "DATA" / "SOUNDS", home_ / "DATA/SOUNDS");
    fs::create_symlink(data / "DATA" / "COURSES" / "pinflag.fsh", home_ / "DATA/COURSES/pinflag.fsh");
    std::ofstream(home_ / "DATA/COURSES/TEE/H01.hnf") << "SOUND surf 99 20 100 -1\r\nEND\r\n";
    setenv("FAIRMOOR_HOME", home_.path().c_str(), 1);
    gInstallDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gInstallDir), ERR_NONE);
    course_ = ui_ = gInstallDir;
    FileSpec::AppendPath(&course_, "DATA|COURSES|TEE");
    FileSpec::AppendPath(&ui_, "DATA|UI");
    game_.roundRunning = 1;
    gGame = &game_;
    gCurrentScreen = &screen_;
  }
  void TearDown() override {
    gCurrentScreen = nullptr;
    gGame = nullptr;
    UnloadHole();
    DataSetAudioTest::TearDown();
  }

  fmtest::TempDir home_{"fm-tee-ambience"};
  FileSpec course_{}, ui_{};
  Game game_;
  Screen screen_;
};

TEST_F(TeeAmbience, TheCoursesSoundPlaysWhenItsRepeatComesDueWhileThePlayerIdles) {
  InitGameAudio();
  ASSERT_TRUE(gAudioRunning);
  ASSERT_EQ(LoadHoleDescription(&gInstallDir, &course_, &ui_, "H01.hnf", 1), ERR_NONE);
  ASSERT_EQ(gCourseSoundCount, 1);
  SoundObject* surf = gCourseSounds[0];
  ASSERT_EQ(gCourseSoundIntervals[0], 20000);

  gTickNow = os::ticks();
  const uint32_t start = gTickNow;
  StartWindAmbience(0);
  ASSERT_EQ(surf->repeatInterval, 20000);
  const uint32_t due = surf->nextRepeatTick;
  ASSERT_LE(due - start, 2u * 20000u) << "two draws of the interval at most";
  EXPECT_EQ(surf->voice, -1) << "a course sound starts through its repeat";

  // The player stands on the tee: a frame's tick every 20 ms of the clock.
  while (surf->voice == -1 && gTickNow - start <= 2u * 20000u + 100u) {
    gTickNow += 20;
    TickActiveScreen();
  }
  ASSERT_NE(surf->voice, -1) << "the repeat played on the tee";
  EXPECT_GE(int32_t(gTickNow - due), 0) << "not before it was due";
  EXPECT_LT(gTickNow - due, 100u) << "in the frame it came due";
  EXPECT_NE(surf->nextRepeatTick, due) << "and the next one is on its way";

  // The mixer takes it: what remains of the sound goes down as the dummy
  // device pulls frames. The device keeps the wall clock's pace, which a
  // loaded machine can stretch without bound, so the wait has none: a voice
  // that is never mixed ends in the test's own time-out.
  const int32_t remaining = gSoundLibrary->TimeRemaining(surf->voice);
  ASSERT_GT(remaining, 0);
  while (gSoundLibrary->TimeRemaining(surf->voice) >= remaining) os::sleepms(2);
}

}  // namespace
