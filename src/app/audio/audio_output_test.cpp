// The whole path with the real sound library: a named effect of the built
// data set, loaded from the installation's sounds folder, played through
// SDL's disk driver and found in what the device wrote.
#include <filesystem>

#include "app/audio/audio_output_testing.h"
#include "tests/support/paths.h"

namespace {

using AudioOutput = audiotest::DataSetAudioTest;

TEST_F(AudioOutput, AClubStrikeFromTheDataSetIsHeard) {
  ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/SOUNDS/mtldrvr.pat"))
      << "the data set is built by the data target";
  usedisk();
  InitGameAudio();
  ASSERT_TRUE(gAudioRunning);
  ASSERT_TRUE(gSoundInitFlags & SND_FMT_16STEREO) << "the disk driver offers 16-bit stereo";
  const int32_t rate = iSNDconfigrate(gSoundInitFlags);
  ASSERT_GT(rate, 0);

  CreateSoundEffects();
  ASSERT_NE(gSfxMtldrvr->patchId, -1) << "loaded from the installation's sounds folder";
  gSfxMtldrvr->Play();
  ASSERT_NE(gSfxMtldrvr->voice, -1);
  EXPECT_TRUE(waitfor([] {
    UpdateAllSoundObjects(1, 0);
    return gSfxMtldrvr->voice == -1;
  })) << "the strike ends by itself";
  os::sleepms(600);  // the device's own buffers drain, then silence
  ShutdownGameAudio();

  const std::vector<int16_t> s = readdisk();
  const size_t start = firstsound(s, 1000);
  ASSERT_LT(start + size_t(rate) * 3 / 4, s.size() / 2) << "no strike in the output";
  auto level = [&](size_t from, size_t frames) {
    double sum = 0;
    for (size_t i = 2 * from; i < 2 * (from + frames) && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(2 * frames));
  };
  const double strike = level(start, size_t(rate) / 20);
  EXPECT_GT(strike, 1500) << "the first 50 ms are loud";
  EXPECT_LT(level(start + size_t(rate) / 2, size_t(rate) / 4), strike / 10) << "and then it is over";
}

}  // namespace
