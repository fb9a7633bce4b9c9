// The round's Shot list in the built program on a private X server: a
// shape picked from it, then the Setup dialog closed with OK, which plans
// the shot again from scratch; the list and the shot then agree again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "round/player/clubs.h"
#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

// The Shot tear-off on the toolbar and its rows in list order (Auto,
// Straight, Draw, Fade, Pitch, Punch, Chip, Putt), in the game's pixels.
constexpr int kShotX = 523, kShotY = 580;
constexpr int kRowX = 525, kFirstRowY = 438;
constexpr float kRowStep = 15.9f;
constexpr int kAutoRow = 0, kDrawRow = 2, kPitchRow = 4;
int RowY(int row) { return kFirstRowY + int(float(row) * kRowStep); }
// The list's text colour of the row in force.
constexpr uint16_t kSelectedText = 0x0F44;

int SelectedPixels(const std::vector<uint16_t>& frame, int row) {
  int n = 0;
  for (int y = RowY(row) - 7; !frame.empty() && y < RowY(row) + 7; ++y)
    for (int x = kRowX - 20; x < kRowX + 50; ++x) n += frame[size_t(y) * fmtest::kFrameW + x] == kSelectedText;
  return n;
}

}  // namespace

// Pitch, then Draw, each followed by Setup and OK with nothing changed: the
// turn's own plan comes back (the tee's club, the arc coming down where it
// did at the start of the turn, straight), and the list shows Auto in force.
TEST(ShotMenu, SetupsOkPlansTheShotAfreshAndTheListSaysAuto) {
  fmtest::E2eGame game;
  ASSERT_TRUE(game.Start()) << game.Why();
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
  fmtest::PlayedRound round(game);
  fmtest::AimLine turn;
  ASSERT_TRUE(round.AwaitTurn(&turn)) << game.Output();
  game.Advance(500);

  const struct {
    int row;
    const char* name;
  } cases[] = {{kPitchRow, "Pitch"}, {kDrawRow, "Draw"}};
  size_t shots = 0, keys = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(game.Click(kShotX, kShotY));
    game.Advance(800);
    ASSERT_TRUE(game.Click(kRowX, RowY(c.row)));
    fmtest::AimLine picked;
    ASSERT_TRUE(fmtest::ParseAim(game.AwaitTrace("aim (shot)", shots++, 10000), &picked)) << game.Output();
    // The shape took: a wedge's short pitch, or an aim turned off the line.
    if (c.row == kPitchRow) {
      ASSERT_EQ(picked.club, CLUB_PITCHING_WEDGE);
    } else {
      ASSERT_GT(fmtest::TurnBetween(fmtest::Bearing(turn.ball, turn.aim), fmtest::Bearing(picked.ball, picked.aim)),
                1.0f);
    }
    game.Advance(500);

    fmtest::ClickSettingsRow(game, 8, fmtest::kPracticeSettingsRows);  // Setup
    ASSERT_TRUE(game.AwaitState("screen=SetupDialog", 10000)) << game.Output();
    game.Advance(500);
    ASSERT_TRUE(game.Letter('o'));
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.Output();
    game.Advance(1500);
    EXPECT_TRUE(game.AwaitState(" club=" + std::to_string(turn.club) + " ", 5000)) << game.State();

    // The list in force: Auto.
    ASSERT_TRUE(game.Click(kShotX, kShotY));
    game.Advance(800);
    const std::vector<uint16_t> list = game.Frame();
    game.KeepFrame(std::string("shot-list-after-setup-") + c.name + ".ppm");
    EXPECT_GT(SelectedPixels(list, kAutoRow), 20);
    EXPECT_EQ(SelectedPixels(list, c.row), 0);
    ASSERT_TRUE(game.Click(kShotX, kShotY));  // closed again
    game.Advance(800);

    // Half a degree to the left, and the arc comes down at the turn's own
    // distance and on its own line give or take that turn.
    ASSERT_TRUE(game.Key("Left"));
    fmtest::AimLine after;
    ASSERT_TRUE(fmtest::ParseAim(game.AwaitTrace("aim (keys)", keys++, 10000), &after)) << game.Output();
    EXPECT_EQ(after.club, turn.club);
    EXPECT_NEAR(fmtest::Ground(after.ball, after.down), fmtest::Ground(turn.ball, turn.down), 2.0f);
    EXPECT_LT(fmtest::TurnBetween(fmtest::Bearing(turn.ball, turn.down), fmtest::Bearing(after.ball, after.down)),
              1.0f);
    ASSERT_TRUE(game.Key("Right"));
    ASSERT_FALSE(game.AwaitTrace("aim (keys)", keys++, 10000).empty());
    game.Advance(500);
  }
  EXPECT_TRUE(game.Close());
  EXPECT_EQ(game.Wait(), 0) << game.Output();
}
