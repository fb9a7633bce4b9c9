// The announcer's phrases: one row for every cue the game can build, each
// written into the data set as speech that the game's own loader plays and
// that is heard, and every cue the announcer's entry points ask for found
// there.
#include "tools/mkdata/announcer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/audio/audio_testing.h"
#include "round/game/game.h"
#include "round/player/golfer_profiles.h"
#include "round/player/roster.h"
#include "roundui/commentary/commentary.h"
#include "snd/core/core_test_support.h"
#include "tools/mkdata/writers/speech_writer.h"
#include "tests/support/paths.h"

namespace {

const std::filesystem::path kBuilt = fmtest::DataDir();

std::vector<uint8_t> readfile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

TEST(AnnouncerPhrases, OneRowPerCueWithTextThatFitsIt) {
  const auto& rows = mkdata::announcerphrases();
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& r : rows) {
    EXPECT_TRUE(seen.insert({r.folder, r.cue}).second) << r.folder << "/" << r.cue << " twice";
    EXPECT_FALSE(r.text.empty()) << r.cue;
    EXPECT_LT(r.cue.size(), size_t(kCueBufferSize));
  }
  auto text = [&](const std::string& folder, const std::string& cue) {
    for (const auto& r : rows)
      if (r.folder == folder && r.cue == cue) return r.text;
    return std::string("(missing)");
  };
  EXPECT_EQ(text("course", "CHOLE07"), "Now to the seventh.");
  EXPECT_EQ(text("course", "CHOLE18"), "Now to the eighteenth.");
  EXPECT_EQ(text("course", "cnext"), "On to the next hole.");
  EXPECT_EQ(text("course", "CHOLE01"), "(missing)") << "the next hole is never the first";
  // A long holed shot with any club but the putter is said with the second
  // long-putt cue: a chip or a pitch that drops is no putt.
  EXPECT_NE(text("puttcomm", "APGLONG1").find("putt"), std::string::npos);
  EXPECT_NE(text("puttcomm", "APGLONG2"), "(missing)");
  EXPECT_EQ(text("puttcomm", "APGLONG2").find("putt"), std::string::npos) << text("puttcomm", "APGLONG2");
  // The professionals speak under their own invented names.
  LoadDefaultGolferProfiles();
  int marsh = 0;
  for (const auto& r : rows)
    if (r.folder == "pros" && r.cue.rfind("MARSFX", 0) == 0) {
      ++marsh;
      EXPECT_EQ(r.text.rfind(std::string(GetProfileChoiceName(kGenericGolfers)) + " here. ", 0), 0u) << r.text;
    }
  EXPECT_EQ(marsh, GetProCommentCount(kGenericGolfers));
  // A human's par-3 tee shot that missed the green while the first golfer,
  // a professional, is on it: the professional's call says where he is.
  EXPECT_EQ(text("teehaz", "MARSH3"), std::string(GetProfileChoiceName(kGenericGolfers)) + " is on the green.");
  EXPECT_EQ(mkdata::announcerfolder("course").size(), 18u);
}

TEST(AnnouncerPhrases, SpokenPhrasesSoundLikeSpeech) {
  const std::vector<int16_t> s = mkdata::speakphrase("Now to the seventh.");
  ASSERT_GT(s.size(), size_t(mkdata::kSpeechRate / 2)) << "half a second or more";
  ASSERT_LT(s.size(), size_t(mkdata::kSpeechRate * 4));
  // Speech comes in syllables: the level in 20 ms windows rises and falls
  // several times, and the pitch region holds most of the energy.
  const size_t w = mkdata::kSpeechRate / 50;
  std::vector<double> level;
  for (size_t i = 0; i + w <= s.size(); i += w) {
    double e = 0;
    for (size_t j = i; j < i + w; ++j) e += double(s[j]) * s[j];
    level.push_back(std::sqrt(e / double(w)));
  }
  const double top = *std::max_element(level.begin(), level.end());
  int rises = 0;
  bool low = true;
  for (double l : level) {
    if (low && l > top * 0.5) ++rises, low = false;
    if (l < top * 0.2) low = true;
  }
  EXPECT_GE(rises, 2) << "more than one syllable";
  EXPECT_GT(top, 1000.0);
}

TEST(AnnouncerPhrases, EncodedPhraseKeepsTheSpeech) {
  const std::vector<int16_t> s = mkdata::speakphrase("The pin is tucked back right.");
  mkdata::SpeechEncodeStats st;
  const std::vector<int16_t> back = mkdata::decodespeech(mkdata::encodespeech(s, &st), int32_t(s.size()));
  ASSERT_EQ(back.size(), s.size());
  double snr = 0;
  int voiced = 0;
  for (size_t f = 0; f + 432 <= s.size(); f += 432) {
    double sig = 0, err = 0;
    for (size_t i = f; i < f + 432; ++i) sig += double(s[i]) * s[i], err += (double(s[i]) - back[i]) * (double(s[i]) - back[i]);
    if (sig / 432 < 1000.0 * 1000.0) continue;  // the loud, voiced frames
    snr += 10 * std::log10(sig / std::max(err, 1.0));
    ++voiced;
  }
  ASSERT_GT(voiced, 5);
  EXPECT_GT(snr / voiced, 10.0) << "segmental SNR on voiced frames";
  EXPECT_GT(st.variableFrames, 0);
  EXPECT_GT(st.threeLevelFrames, 0);
  EXPECT_LE(st.maxFirstLag, 216);
}

// Every phrase of the built data set plays through the game's sound core and
// is heard.
class BuiltPhrases : public SoundCoreTest {};

TEST_F(BuiltPhrases, EveryRowOfEveryFolderLoadsAndIsHeard) {
  ASSERT_TRUE(std::filesystem::is_directory(kBuilt / "DATA" / "SOUNDS")) << "the data set is built by the data target";
  const int32_t bank = makebank(4);
  ASSERT_GE(bank, 0);
  for (const auto& r : mkdata::announcerphrases()) {
    std::vector<uint8_t>& patch = own(readfile(kBuilt / "DATA" / "SOUNDS" / r.folder / (r.cue + ".pat")));
    ASSERT_GE(patch.size(), 8u) << r.folder << "/" << r.cue;
    EXPECT_EQ(std::string(patch.begin(), patch.begin() + 4), "PATl");
    const int32_t slot = add(bank, patch);
    ASSERT_GE(slot, 0) << r.cue;
    const SoundHandle h = play(bank, slot);
    ASSERT_GE(h, 0) << r.cue;
    double loudest = 0;
    std::vector<int16_t> out(2048 * 2);
    for (int block = 0; block < 12; ++block) {
      iSNDlock();
      iSNDmixbuf(out.data(), 2048);
      iSNDunlock();
      double e = 0;
      for (int16_t v : out) e += double(v) * v;
      loudest = std::max(loudest, std::sqrt(e / double(out.size())));
    }
    EXPECT_GT(loudest, 300.0) << r.folder << "/" << r.cue << " is heard";
    SNDstop(h);
    ASSERT_EQ(SNDbankremovepatch(bank, slot), 0);
  }
}

// The announcer's own entry points over the built data set: every cue
// they ask for is found and played.
class AnnouncerOverBuiltSet : public audiotest::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    ASSERT_TRUE(std::filesystem::is_directory(kBuilt / "DATA" / "SOUNDS"));
    std::filesystem::create_symlink(kBuilt / "DATA" / "SOUNDS", dir_ + "/install/DATA/SOUNDS");
    game_ = new Game;
    delete game_->roster;
    game_->roster = new Roster(1);
    game_->roster->GetPlayer(0)->flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    gGame = game_;
  }
  void TearDown() override {
    StopGolferComment();
    gGame = nullptr;
    delete game_;  // and its roster
    AudioTest::TearDown();
  }
  // Ends whatever sounds; the number of plays that found their patch.
  void Drain() {
    for (int frame = 0; frame < 10 && (gSpeechPlaying || gSpeechQueue); ++frame) {
      lib_.FinishAll();
      UpdateAllSoundObjects(1, 0);
    }
  }
  Game* game_ = nullptr;
};

TEST_F(AnnouncerOverBuiltSet, EveryNextHoleCallIsFound) {
  for (uint16_t type : {GAME_TYPE_STROKE, GAME_TYPE_SKINS}) {
    game_->gameType = type;
    for (uint16_t hole = 0; hole < 17; ++hole) {
      game_->header.currentHole = hole;
      for (int draw = 0; draw < 8; ++draw) {
        const size_t plays = lib_.plays.size();
        AnnounceNextHole();
        ASSERT_EQ(lib_.plays.size(), plays + 1) << "type " << type << " hole " << hole;
        EXPECT_EQ(LastPlayed().substr(0, 4), "PATl");
        Drain();
      }
    }
  }
}

TEST_F(AnnouncerOverBuiltSet, EveryProfessionalsCommentsAreFound) {
  LoadDefaultGolferProfiles();
  const GolferProfileTable variants[2] = {gGolferProfiles, AltGolferProfiles()};
  for (const GolferProfileTable& table : variants) {
    gGolferProfiles = table;
    for (int32_t g = kGenericGolfers; g < GetProfileGolferCount(); ++g) {
      std::set<std::string> heard;
      for (int i = 0; i < 200; ++i) {
        const size_t plays = lib_.plays.size();
        ASSERT_EQ(PlayGolferComment(GetProRecordName(g)), 1) << GetProRecordName(g);
        ASSERT_EQ(lib_.plays.size(), plays + 1) << gGolferCommentSound->Name() << " was not found";
        heard.insert(gGolferCommentSound->Name());
      }
      EXPECT_EQ(int32_t(heard.size()), GetProCommentCount(g)) << GetProRecordName(g);
    }
  }
  LoadDefaultGolferProfiles();
}

}  // namespace
