// A person's first shot on Marven Bay's par 3s: the club and target the
// shot caddie offers on the tee, struck as the meter's guide asks, must end
// near the pin, from every tee set, at every pin placement and in the wind.
// The target lies short of the pin: the plan allows for the roll and the
// wind, so the distance shown is not what the ball ends at.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/audio/audio_testing.h"
#include "app/util/memory_testing.h"
#include "course/load/hole_loader.h"
#include "course/terrain/hole_render.h"
#include "course/view/game_view.h"
#include "os/msgbox.h"
#include "round/ai/ai_testing.h"
#include "roundui/power_meter.h"
#include "tests/support/paths.h"

namespace {

namespace fs = std::filesystem;

class MarvenParThree : public testing::Test {
 protected:
  memtest::GameMemory memory_;  // first: the members after it are made in it
  void SetUp() override {
    ASSERT_TRUE(fs::exists(std::string(fmtest::DataDir()) + "/DATA/COURSES/MARVEN/H03.HBF"))
        << "the data set is built by the data target";
    SetSoundLibrary(&sound_);
    InitGameAudio();
    os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDOK; });
  }
  void TearDown() override {
    gPowerMeter = nullptr;
    UnloadHole();
    FreeHoleGrids();
    FreeCourseList();
    audiotest::ResetAudio();
    SetSoundLibrary(nullptr);
    os::setmessageboxcapture({});
  }
  audiotest::FakeLibrary sound_;
};

}  // namespace

TEST_F(MarvenParThree, TheCaddiesTeeShotStruckAtTheGuideEndsNearThePin) {
  const struct {
    const char* name;
    uint8_t level;       // 0 calm, 1 breezy, 2 strong
    int32_t direction;   // binary angle; the holes play toward -y (0xC000)
  } winds[] = {
      {"calm", 0, 0},
      {"strong behind", 2, 0xC000},
      {"strong against", 2, 0x4000},
      {"strong across", 2, 0x0000},
      {"breezy across", 1, 0x8000},
  };
  // Yards. Most shots end within 10; a few stop up to about 17 short, where
  // the plan settles for the front of the green clear of trouble by the pin,
  // or where the trials' finer steps roll the ball a little farther than
  // the played shot does.
  constexpr float kNear = 20.0f;
  int32_t parThrees = 0;
  float worst = 0.0f;
  for (uint8_t tee = 0; tee < 4; ++tee) {
    aitest::ProfessionalsRound round;
    ASSERT_TRUE(round.Open(fmtest::DataDir(), "MARVEN", tee));
    ASSERT_NE(round.game.view, nullptr);
    for (uint16_t hole = 0; hole < 18; ++hole) {
      ASSERT_TRUE(round.LoadHole(hole)) << "hole " << hole + 1;
      if (GetHolePar(hole) != 3) continue;
      if (tee == 0) ++parThrees;
      for (uint16_t pin = 0; pin < 3; ++pin)
        for (const auto& w : winds) {
          SCOPED_TRACE("tee set " + std::to_string(tee) + ", hole " + std::to_string(hole + 1) + ", pin " +
                       std::to_string(pin) + ", " + w.name);
          round.game.header.pinPlacement = pin;
          round.game.view->windDirection = w.direction;
          Player person;
          Golfer g;
          g.InitDefaults(1, 1);
          ASSERT_EQ(person.InitFromGolfer(1, g), 0);
          person.flags |= GOLFER_ACTIVE | GOLFER_HUMAN;
          person.teeSet = tee;
          person.shotCaddie = 1;
          person.wind = w.level;
          PowerMeter meter;
          gPowerMeter = &meter;
          gCurPlayer = &person;
          person.PlaceOnTee();
          person.PlanShot();
          Vec3 flag{};
          round.game.GetPinPosition(&flag);
          // A perfect swing at the guide launches the planned ball; it is
          // played with the round's own stepping.
          BallState& ball = *person.GetBallState();
          ball.StartMotion(gMainCamera);
          FlyToRest(&ball, ShotSteps::kPlayed, gMainCamera);
          const float miss = Length(ball.position - flag);
          if (miss > worst) worst = miss;
          EXPECT_LT(miss, kNear) << "club " << int(person.club) << ", target "
                                 << Length(gAimPoint - person.ballLiePoint) << " yds, pin "
                                 << Length(flag - person.ballLiePoint) << " yds, rests "
                                 << Length(ball.position - person.ballLiePoint) << " yds from the tee; the plan's trial went " << gAi.results.travel;
          gPowerMeter = nullptr;
          gCurPlayer = nullptr;
        }
    }
  }
  EXPECT_EQ(parThrees, 4);
  std::printf("farthest from the pin: %.1f yds\n", worst);
}
