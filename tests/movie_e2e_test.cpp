// The course's tour in the built program on its test clock: a movie with
// its sound track, in the movie's own screen mode, played from the
// courses screen as a person chooses it. It plays out at its pace in game
// time and gives the screen back, as the tournament winner's movie must.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "front/main_menu.h"
#include "tests/support/e2e_game.h"
#include "tests/support/x_screen.h"

namespace {

// The program started, its opening practice ended from the Settings list,
// and the courses screen opened from the main menu, as a person goes there.
void OpenCoursesScreen(fmtest::E2eGame& game) {
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  game.Advance(500);
  fmtest::ClickSettingsRow(game, 0, fmtest::kPracticeSettingsRows);  // "End game"
  ASSERT_TRUE(game.AwaitState("screen=MainMenuScreen", 20000)) << game.Output();
  game.Advance(1000);
  game.Click(kCourseButtonX + 90, kCourseButtonY + 32);
  ASSERT_TRUE(game.AwaitState("screen=CoursesScreen", 10000)) << game.Output();
  game.Advance(1000);
}

TEST(CourseTour, TheTourPlaysOutOnTheTestClockAndTheScreenComesBack) {
  fmtest::E2eGame game;
  ASSERT_NO_FATAL_FAILURE(OpenCoursesScreen(game));
  // The film button: the tour switches to its 640 x 480 mode, where no
  // frame of the game's 800 x 600 is presented.
  game.Click(605 + 30, 430 + 20);
  ASSERT_TRUE(game.Until([&] { return game.Frame().empty(); }, 5000)) << "the tour did not start";
  const uint32_t start = game.Now();
  // Back in the game's mode, on the courses screen, within the tour's
  // length and its sound's wait.
  ASSERT_TRUE(game.Until([&] { return !game.Frame().empty(); }, 60000)) << "the tour never ended\n" << game.Output();
  const uint32_t played = game.Now() - start;
  // Its 60 frames at 15 a second; the sound's end is waited for 4 s at most.
  EXPECT_GE(played, 3900u) << "the tour ended early";
  EXPECT_LE(played, 8500u);
  std::printf("the tour took %u ms of game time\n", played);
  EXPECT_TRUE(game.AwaitState("screen=CoursesScreen", 5000)) << game.Output();
  EXPECT_EQ(game.Output().find("still busy, time goes on"), std::string::npos) << game.Output();
  EXPECT_EQ(game.Output().find("reads the time in a loop"), std::string::npos) << game.Output();
}

// The tour is a 320 x 240 movie played full screen in a 640 x 480 mode: each
// of its pixels is drawn two wide and two high, so that the picture meets
// every edge of the screen, and no band of the black the mode was cleared to
// is left around it. A key then stops it (Shift, which the courses screen
// does not take when its message comes after the movie), and the courses
// screen is back long before the tour's own end.
TEST(CourseTour, TheTourFillsItsScreenAndAKeyStopsIt) {
  fmtest::E2eGame game;
  ASSERT_NO_FATAL_FAILURE(OpenCoursesScreen(game));
  game.Click(605 + 30, 430 + 20);  // the film button

  constexpr int kW = 640, kH = 480;
  // Dark: what the mode was cleared to (black, or the movie's near-black).
  auto dark = [](uint16_t p) { return (p >> 11) < 4 && ((p >> 5) & 63) < 8 && (p & 31) < 4; };
  std::vector<uint16_t> px;
  // A tour frame on the screen: the middle of the screen holds picture.
  ASSERT_TRUE(game.Until(
      [&] {
        int w = 0, h = 0;
        return game.Control().Frame(&px, &w, &h) && w == kW && h == kH && !dark(px[size_t(kH / 2) * kW + kW / 2]);
      },
      5000))
      << "no frame of the tour was shown\n" << game.Output();
  // Bands along the four edges, each 24 pixels deep: the picture reaches them.
  struct Band {
    const char* name;
    int left, top, right, bottom;
  };
  for (const Band& b : {Band{"top", 0, 0, kW, 24}, Band{"bottom", 0, kH - 24, kW, kH}, Band{"left", 0, 0, 24, kH},
                        Band{"right", kW - 24, 0, kW, kH}}) {
    int darkPixels = 0;
    for (int y = b.top; y < b.bottom; ++y)
      for (int x = b.left; x < b.right; ++x) darkPixels += dark(px[size_t(y) * kW + x]);
    EXPECT_EQ(darkPixels, 0) << "the " << b.name << " edge of the screen is left dark around the tour";
  }

  const uint32_t stopped = game.Now();
  // Held for a few of the movie's frames, as a person's press is: the movie
  // asks for keys that are down.
  game.KeyDown("Left Shift");
  game.Advance(200);
  game.KeyUp("Left Shift");
  ASSERT_TRUE(game.Until([&] { return !game.Frame().empty(); }, 3000)) << "a key did not stop the tour";
  EXPECT_LT(game.Now() - stopped, 3000u);
  EXPECT_TRUE(game.AwaitState("screen=CoursesScreen", 5000)) << game.Output();
}

}  // namespace
