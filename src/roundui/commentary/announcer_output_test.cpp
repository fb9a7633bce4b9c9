// The announcer's whole path with the real sound library: the next-hole
// call, queued from the built data set's course folder, decoded by the
// speech codec, played through SDL's disk driver and found in what the
// device wrote, with its energy where speech has it.
#include <cmath>
#include <filesystem>

#include "app/audio/audio_output_testing.h"
#include "round/game/game.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"
#include "tests/support/paths.h"

namespace {

class AnnouncerOutput : public audiotest::DataSetAudioTest {
 protected:
  void SetUp() override {
    DataSetAudioTest::SetUp();
    gPrefs.options = PREF_SOUND_EFFECTS | PREF_COMMENTARY;
  }
  void TearDown() override {
    gGame = nullptr;
    DataSetAudioTest::TearDown();
  }
};

// Energy of the samples in a band, by a DFT over 20 ms windows.
double bandenergy(const std::vector<double>& x, int rate, double lo, double hi) {
  const size_t w = size_t(rate / 50);
  double sum = 0;
  for (size_t at = 0; at + w <= x.size(); at += w)
    for (double f = lo; f < hi; f += 50.0) {
      double re = 0, im = 0;
      for (size_t i = 0; i < w; ++i) {
        const double a = 2 * M_PI * f * double(i) / rate;
        re += x[at + i] * std::cos(a);
        im += x[at + i] * std::sin(a);
      }
      sum += re * re + im * im;
    }
  return sum;
}

TEST_F(AnnouncerOutput, ANextHoleCallFromTheDataSetIsHeardAsSpeech) {
  ASSERT_TRUE(std::filesystem::exists(std::string(fmtest::DataDir()) + "/DATA/SOUNDS/course/CHOLE07.pat"))
      << "the data set is built by the data target";
  usedisk();
  InitGameAudio();
  ASSERT_TRUE(gAudioRunning);
  const int32_t rate = iSNDconfigrate(gSoundInitFlags);
  ASSERT_GT(rate, 0);

  Game game;
  delete game.roster;
  game.roster = new Roster(1);
  game.roster->GetPlayer(0)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
  game.header.currentHole = 5;
  gGame = &game;
  AnnounceNextHole();
  ASSERT_TRUE(gSpeechPlaying) << "the call found its phrase";
  EXPECT_TRUE(waitfor([] {
    UpdateAllSoundObjects(1, 0);
    return !gSpeechPlaying;
  })) << "the phrase ends by itself";
  os::sleepms(600);
  ShutdownGameAudio();
  gGame = nullptr;

  const std::vector<int16_t> s = readdisk();
  const size_t start = firstsound(s, 300);
  ASSERT_LT(start + size_t(rate) / 2, s.size() / 2) << "no speech in the output";
  // Half a second of it, left channel.
  std::vector<double> x;
  for (size_t i = start; i < start + size_t(rate) / 2; ++i) x.push_back(s[2 * i]);
  double level = 0;
  for (double v : x) level += v * v;
  level = std::sqrt(level / double(x.size()));
  EXPECT_GT(level, 500.0) << "heard";
  const double speech = bandenergy(x, rate, 100, 4000);
  const double above = bandenergy(x, rate, 4000, double(rate) / 2 - 100);
  EXPECT_GT(speech, 4 * above) << "the energy lies in the speech band, not in hiss or a tone above it";
  // A voice moves: no single 50 Hz bin holds most of the speech band.
  double top = 0;
  for (double f = 100; f < 4000; f += 50) top = std::max(top, bandenergy(x, rate, f, f + 1));
  EXPECT_LT(top, speech / 4) << "not a tone";
}

}  // namespace
