// Marven Bay played by the computer professionals: every hole of the built
// installation, loaded as round play loads it, played shot after shot by
// four professionals with the planner and the real ball physics, without
// drawing. Each must hole out within par + 5, no shot off the green may be
// still moving at the flight's step cap, and each total must be a
// professional's score on the par-72 card.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/util/memory_testing.h"
#include "app/util/random.h"
#include "course/load/hole_loader.h"
#include "course/terrain/hole_render.h"
#include "lib/sys/memman.h"
#include "os/msgbox.h"
#include "round/ai/ai_testing.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

class MarvenPlay : public testing::Test {
 protected:
  memtest::GameMemory memory_;  // first: the members after it are made in it
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/H09.HBF"))
        << "the data set is built by the data target";
    SetSoundLibrary(&sound_);
    InitGameAudio();
    os::setmessageboxcapture([this](const char* text, const char*, unsigned) {
      boxes_.push_back(text);
      return os::IDOK;
    });
    // The back tees: the longest holes.
    ASSERT_TRUE(round_.Open(fmtest::DataDir(), "MARVEN", 3));
  }
  void TearDown() override {
    UnloadHole();
    FreeHoleGrids();
    FreeCourseList();
    audiotest::ResetAudio();
    SetSoundLibrary(nullptr);
    os::setmessageboxcapture({});
  }

  aitest::ProfessionalsRound round_;
  std::vector<std::string> boxes_;
  audiotest::FakeLibrary sound_;
};

TEST_F(MarvenPlay, FourProfessionalsHoleEveryHoleWithinParPlusFive) {
  gRandIndex = 17;
  gRandIndex2 = 91;
  int32_t totals[4] = {}, parTotal = 0;
  for (uint16_t hole = 0; hole < 18; ++hole) {
    ASSERT_TRUE(round_.LoadHole(hole)) << "hole " << hole + 1;
    const int32_t par = GetHolePar(hole);
    parTotal += par;
    std::string line = "hole " + std::to_string(hole + 1) + " par " + std::to_string(par) + ":";
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE("hole " + std::to_string(hole + 1) + ", professional " + std::to_string(k));
      const aitest::HoleResult r = aitest::PlayHole(round_.pros[k].get(), par + 5);
      EXPECT_TRUE(r.holed);
      EXPECT_EQ(r.cappedOnFairway, 0);
      totals[k] += r.strokes;
      uint32_t card = 0;
      ASSERT_EQ(round_.pros[k]->GetHoleScore(&card, nullptr), ERR_NONE);
      EXPECT_EQ(int32_t(StrokeCount(card)), r.strokes);
      line += " " + std::to_string(r.strokes);
      if (r.penalties) line += "(" + std::to_string(r.penalties) + "p)";
    }
    std::printf("%s\n", line.c_str());
  }
  EXPECT_EQ(parTotal, 72);
  for (int k = 0; k < 4; ++k) {
    std::printf("professional %d: %d\n", k, totals[k]);
    EXPECT_GE(totals[k], 60);
    EXPECT_LE(totals[k], 100);
  }
  EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

}  // namespace
