// The synthesized sounds: one for every name the game plays, audible, of
// the right character, and playable through the game's own sound core.
#include "tools/mkdata/sounds.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "app/audio/ambience.h"
#include "app/audio/sound_effects.h"
#include "snd/core/core_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using Samples = std::vector<int16_t>;

// The samples are mono, so their count over the rate is the length.
double seconds(const Samples& s) { return double(s.size()) / mkdata::kSoundRate; }

// Root mean square over the half-open range from..to. Only the end is clamped to the sound; a
// range that starts at or past the end holds nothing and gives 0, which reads as silence.
double rms(const Samples& s, size_t from, size_t to) {
  to = std::min(to, s.size());
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
  return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

// Sign changes a second: high for birds and rattles, low for wind and thuds.
double crossingrate(const Samples& s) {
  // Zero counts as positive, so digital silence adds no crossings. A pure tone crosses twice a
  // cycle: the limit of 1500 used below matches a tone of 750 Hz, and 2500 one of 1250 Hz.
  int n = 0;
  for (size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
  return n / seconds(s);
}

// Separate loud moments: 10 ms windows that rise above half the loudest
// window after falling below a quarter of it.
int onsets(const Samples& s) {
  // 22050 / 100 is cut to 220 samples; a last window that does not fill up is left out.
  const size_t w = mkdata::kSoundRate / 100;
  std::vector<double> level;
  for (size_t i = 0; i + w <= s.size(); i += w) level.push_back(rms(s, i, i + w));
  const double top = *std::max_element(level.begin(), level.end());
  int n = 0;
  // Starting quiet lets a sound that is loud from its first window count as one onset.
  bool quiet = true;
  for (double l : level) {
    // The two thresholds keep a wavering level from being counted twice. With a top of 8000, the
    // levels 5000, 3000, 5000 make one onset, while 5000, 1500, 5000 make two, because 1500 is
    // under 2000 and arms the counter again.
    if (quiet && l > top / 2) ++n, quiet = false;
    if (l < top / 4) quiet = true;
  }
  return n;
}

// Every sound synthesized once for the whole suite.
class GameSounds : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sounds_ = new std::map<std::string, Samples>;
    for (const std::string& name : mkdata::gamesoundnames()) (*sounds_)[name] = mkdata::synthesizesound(name);
  }
  static void TearDownTestSuite() {
    delete sounds_;
    sounds_ = nullptr;
  }
  static const Samples& Sound(const std::string& name) {
    auto it = sounds_->find(name);
    // A name not made during set-up is synthesized on first use and kept. Adding to a std::map
    // leaves references to its other entries valid, so a test may hold several sounds at once.
    if (it == sounds_->end()) it = sounds_->emplace(name, mkdata::synthesizesound(name)).first;
    return it->second;
  }
  static std::map<std::string, Samples>* sounds_;
};

std::map<std::string, Samples>* GameSounds::sounds_ = nullptr;

TEST_F(GameSounds, EveryNameTheGamePlaysHasOneSound) {
  const std::vector<std::string> names = mkdata::gamesoundnames();
  const std::set<std::string> set(names.begin(), names.end());
  // The set drops duplicates, so equal sizes prove that no name is listed twice.
  EXPECT_EQ(set.size(), names.size()) << "each name once";
  for (const SoundEffectDef& d : kSoundEffects) EXPECT_TRUE(set.count(d.name)) << d.name;
  for (const AmbientSoundDef& r : gRangeAmbience) EXPECT_TRUE(set.count(r.name)) << r.name;
  for (const AmbientSoundDef& r : gClubhouseAmbience) EXPECT_TRUE(set.count(r.name)) << r.name;
  for (const char* n : {"click1", "switch1", "button1", "teeoff", "range", "clubhous"}) EXPECT_TRUE(set.count(n)) << n;
  EXPECT_TRUE(mkdata::synthesizesound("nosuchsound").empty());
}

TEST_F(GameSounds, EverySoundIsShortAudibleAndTheSameOnEveryRun) {
  for (const std::string& name : mkdata::gamesoundnames()) {
    const Samples& s = Sound(name);
    ASSERT_FALSE(s.empty()) << name;
    EXPECT_GE(seconds(s), 0.01) << name;
    EXPECT_LE(seconds(s), 7.0) << name;
    // The peak is compared by magnitude, so a sound whose largest swing is negative is measured
    // correctly.
    const int peak = std::abs(int(*std::max_element(s.begin(), s.end(), [](int16_t a, int16_t b) {
      return std::abs(int(a)) < std::abs(int(b));
    })));
    EXPECT_GT(peak, 10000) << name;
    EXPECT_GT(rms(s, 0, s.size()), 300) << name;
    EXPECT_EQ(std::abs(int(s.front())), 0) << name << " starts without a click";
    // The cached samples are compared with a fresh synthesis, so any state carried over from one
    // call to the next would show up here.
    EXPECT_EQ(mkdata::synthesizesound(name), s) << name;
  }
}

TEST_F(GameSounds, EachKindSoundsLikeWhatItIs) {
  const Samples& strike = Sound("mtldrvr");
  const size_t ms50 = mkdata::kSoundRate / 20;
  // The first 50 ms are set against everything after 200 ms, that is from sample 4 * 1102 = 4408
  // on.
  EXPECT_GT(rms(strike, 0, ms50), 4 * rms(strike, 4 * ms50, strike.size())) << "a strike is over at once";

  const Samples& wind = Sound("wind-22s");
  const Samples& bird = Sound("bird01_m");
  EXPECT_GE(seconds(wind), 4.0) << "the wind loop is long";
  EXPECT_LT(crossingrate(wind), 1500) << "and low";
  EXPECT_GT(crossingrate(bird), 2500) << "birds are high";

  const Samples& cup = Sound("intocup");
  EXPECT_GE(onsets(cup), 3) << "the ball rattles in the cup";
  EXPECT_GT(crossingrate(cup), 2500);
  const Samples& few = Sound("clapbogi");
  const Samples& many = Sound("crwdlg1");
  EXPECT_GT(seconds(many), seconds(few)) << "a large crowd cheers longer";
  EXPECT_GE(onsets(few), 4) << "a few people's claps are heard one by one";
  // Overlapping claps seldom let the level fall below a quarter of the top, so the larger crowd
  // gives fewer onsets.
  EXPECT_LT(onsets(many), onsets(few)) << "a large crowd's applause runs together";
  EXPECT_GE(onsets(Sound("cleats")), 5) << "footsteps";
}

class WrittenSounds : public SoundCoreTest {};

TEST_F(WrittenSounds, EveryWrittenPatchPlaysThroughTheGamesSoundCore) {
  const fmtest::TempDir tmp("fm-sounds");
  const std::string root = tmp.path();
  ASSERT_TRUE(mkdata::writegamesounds(root));
  // One bank serves every name, since each patch is removed again before the next is added.
  const int32_t bank = makebank(4);
  ASSERT_GE(bank, 0);
  for (const std::string& name : mkdata::gamesoundnames()) {
    std::ifstream in(root + "/DATA/SOUNDS/" + name + ".pat", std::ios::binary);
    std::vector<uint8_t>& patch = own(std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {}));
    ASSERT_FALSE(patch.empty()) << name;
    const int32_t slot = add(bank, patch);
    ASSERT_GE(slot, 0) << name;
    const SoundHandle h = play(bank, slot);
    ASSERT_GE(h, 0) << name;
    // Two output samples for each of the 4096 frames mixed; the level below is taken over both
    // together.
    std::vector<int16_t> out(4096 * 2);
    iSNDlock();
    iSNDmixbuf(out.data(), 4096);
    iSNDunlock();
    EXPECT_GT(rms(out, 0, out.size()), 50) << name << " is heard";
    // The voice is stopped before its patch is taken out of the bank.
    SNDstop(h);
    ASSERT_EQ(SNDbankremovepatch(bank, slot), 0);
  }
}

}  // namespace
