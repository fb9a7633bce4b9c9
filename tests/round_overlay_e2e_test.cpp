// The in-round screen as a person sees it through a round, on the program's
// test clock: the swing meter, the overhead map and the aim over the view on
// every turn, after a mulligan, after Ok and after a Settings dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "front/main_menu.h"
#include "round/player/clubs.h"
#include "roundui/overhead_map.h"
#include "roundui/power_meter.h"
#include "tests/support/e2e_game.h"
#include "tests/support/played_round.h"
#include "tests/support/x_screen.h"

namespace {

using fmtest::kFrameW;

// The share of the dial's ring (between the label and the rim) that is as
// in the reference frame: the face, its scale and the risk meter.
float DialLikeness(const std::vector<uint16_t>& a, const std::vector<uint16_t>& ref) {
  int same = 0, all = 0;
  for (int y = kDialCentreY - 70; y <= kDialCentreY + 70; ++y)
    for (int x = kDialCentreX - 70; x <= kDialCentreX + 70; ++x) {
      const double r = std::hypot(x - kDialCentreX, y - kDialCentreY);
      if (r < 22 || r > 66 || y >= 600) continue;
      ++all;
      same += a[size_t(y) * kFrameW + x] == ref[size_t(y) * kFrameW + x];
    }
  return all ? float(same) / float(all) : 0.0f;
}

// The frame once the turn has settled, for a look at the dial.
std::vector<uint16_t> TurnFrame(fmtest::E2eGame& game, const std::string& name) {
  game.Advance(600);
  game.KeepFrame(name + ".ppm");
  return game.Frame();
}

constexpr float kSameDial = 0.85f;

// The share of a box's pixels that two frames have alike.
float BoxLikeness(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int left, int top, int right,
                  int bottom) {
  int same = 0, all = 0;
  for (int y = std::max(top, 0); y < std::min(bottom, 600); ++y)
    for (int x = std::max(left, 0); x < std::min(right, kFrameW); ++x) {
      ++all;
      same += a[size_t(y) * kFrameW + x] == b[size_t(y) * kFrameW + x];
    }
  return all ? float(same) / float(all) : 0.0f;
}

// The default round on the ninth tee, its first turn ready for a swing.
class RoundOverlay : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.Start()) << game.Why();
    ASSERT_TRUE(game.AwaitState("screen=InRoundScreen credits=0 loop=1")) << game.Output();
    ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
  }
  void Finish() {
    EXPECT_TRUE(game.Close());
    EXPECT_EQ(game.Wait(), 0) << game.Output();
  }
  fmtest::E2eGame game;
  fmtest::PlayedRound round{game};
  fmtest::AimLine aim;
};

}  // namespace

// The ninth of the default round swung three times: a drive taken back
// with Mulligan, the drive again accepted with Ok, then the next shot after
// the Display settings closed with OK. The dial is the first turn's on
// every turn.
TEST_F(RoundOverlay, TheMeterIsThereOnEveryTurnAfterMulliganOkAndADialog) {
  const std::vector<uint16_t> first = TurnFrame(game, "meter-first-turn");
  ASSERT_FALSE(first.empty());

  struct After {
    const char* name;
    int x, y;  // the toolbar's answer to the shot
  };
  const After answers[] = {{"mulligan", 350, 580}, {"ok", 600, 580}};
  for (size_t i = 0; i < std::size(answers); ++i) {
    SCOPED_TRACE(answers[i].name);
    ASSERT_TRUE(round.Swing(aim));
    ASSERT_FALSE(game.AwaitTrace("after shot:", i, 90000).empty()) << game.Output();
    game.Advance(500);
    ASSERT_TRUE(game.Click(answers[i].x, answers[i].y));
    ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
    const std::vector<uint16_t> turn = TurnFrame(game, std::string("meter-after-") + answers[i].name);
    EXPECT_GE(DialLikeness(turn, first), kSameDial) << "the meter on the turn after " << answers[i].name;
  }

  // Settings, Display, OK.
  fmtest::ClickSettingsRow(game, 4, fmtest::kPracticeSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=DisplaySettingsDialog", 10000)) << game.State();
  game.Advance(500);
  ASSERT_TRUE(game.Key("Return"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.State();
  const std::vector<uint16_t> closed = TurnFrame(game, "meter-after-display");
  EXPECT_GE(DialLikeness(closed, first), kSameDial) << "the meter after the Display settings";
  Finish();
}

// The toolbar's labels show their hot keys with the translucent grey bar
// under the letter: the grey (0x70 in each channel at alpha 0x70) is added
// to the toolbar's colour under it, so that every channel of the bar is at
// least that grey's, over the dark toolbar as over anything else; the row
// under the bar keeps the toolbar's own darker colour.
TEST_F(RoundOverlay, TheToolbarsHotKeysAreUnderlinedInTheTranslucentGrey) {
  game.Advance(600);
  game.KeepFrame("toolbar-hot-keys.ppm");
  const std::vector<uint16_t> frame = game.Frame();
  ASSERT_EQ(frame.size(), size_t(kFrameW) * fmtest::kFrameH);
  struct Bar {
    const char* label;
    int left, right;  // the bar's columns, rows 586 and 587
  };
  const Bar bars[] = {{"Settings", 449, 455}, {"Shot", 508, 517}};
  const auto at = [&](int x, int y) { return frame[size_t(y) * kFrameW + x]; };
  for (const Bar& b : bars) {
    SCOPED_TRACE(b.label);
    for (int y = 586; y <= 587; ++y)
      for (int x = b.left; x < b.right; ++x) {
        const uint16_t p = at(x, y);
        EXPECT_TRUE((p >> 11) >= 0x70 >> 3 && ((p >> 5) & 63) >= 0x70 >> 2 && (p & 31) >= 0x70 >> 3)
            << std::hex << "0x" << p << " at " << std::dec << x << "," << y;
      }
    const uint16_t under = at(b.left, 588);
    EXPECT_LT(under >> 11, 0x70 >> 3) << std::hex << "0x" << under << " under the bar";
  }
  Finish();
}

// Settings, Display, OK on the tee: the view is seen as before, so the aim's
// arrowhead, the ribbon up to it and the overhead map are where they were.
TEST_F(RoundOverlay, TheAimAndTheMapAreBackAfterTheDisplaySettingsCloseWithOk) {
  const std::vector<uint16_t> before = TurnFrame(game, "aim-before-display");
  ASSERT_FALSE(before.empty());
  fmtest::ClickSettingsRow(game, 4, fmtest::kPracticeSettingsRows);
  ASSERT_TRUE(game.AwaitState("screen=DisplaySettingsDialog", 10000)) << game.State();
  game.Advance(500);
  ASSERT_TRUE(game.Key("Return"));
  ASSERT_TRUE(game.AwaitState("screen=InRoundScreen", 10000)) << game.State();
  const std::vector<uint16_t> after = TurnFrame(game, "aim-after-display");
  EXPECT_GE(BoxLikeness(after, before, aim.arrowX - 12, aim.arrowY - 12, aim.arrowX + 12, aim.arrowY + 12), 0.9f)
      << "the arrowhead at (" << aim.arrowX << ", " << aim.arrowY << ")";
  EXPECT_GE(BoxLikeness(after, before, aim.arrowX - 12, aim.arrowY + 12, aim.arrowX + 12, aim.arrowY + 120), 0.9f)
      << "the ribbon under the arrowhead";
  EXPECT_GE(BoxLikeness(after, before, 8, 70, 100, 340), 0.9f) << "the overhead map";
  Finish();
}

namespace {

// The swing's marks as the trace gives them once the shot is computed.
bool SwingMarks(fmtest::E2eGame& game, size_t index, int* power, int* accuracy) {
  const std::string line = game.AwaitTrace("swing: power mark", index, 20000);
  return !line.empty() && std::sscanf(line.c_str(), "swing: power mark %d accuracy mark %d", power, accuracy) == 2;
}

// Pixels of the early-press marker's colour on the dial.
int EarlyMarkPixels(const std::vector<uint16_t>& f) {
  int n = 0;
  for (int y = kDialCentreY - 75; !f.empty() && y < 600 && y <= kDialCentreY + 75; ++y)
    for (int x = kDialCentreX - 75; x <= kDialCentreX + 75; ++x) n += f[size_t(y) * kFrameW + x] == kEarlyPressColour;
  return n;
}

}  // namespace

// The three presses of a swing each given as a press and release in one
// instant: every one counts, so the power is the guide's and the accuracy
// perfect. Then a third press that comes too early: the swing goes on to
// the largest error, as it would without one, and the dial shows where the
// press came.
TEST_F(RoundOverlay, QuickPressesCountAndAnEarlyThirdPressShowsOnTheDial) {
  const fmtest::SwingTimes t = fmtest::TimeSwing(aim);
  ASSERT_GE(t.power, 0);
  ASSERT_GE(t.accuracy, 0);
  ASSERT_TRUE(game.Move(fmtest::kDialX, fmtest::kDialY));
  game.Advance(fmtest::kPointerRestMs);
  const auto clickAt = [&](uint32_t start, uint32_t at) {
    const uint32_t now = game.Now();
    if (int32_t(start + at - now) > 0) game.Advance(start + at - now);
    return game.ClickNow(fmtest::kDialX, fmtest::kDialY);
  };
  uint32_t start = game.Now();
  ASSERT_TRUE(game.ClickNow(fmtest::kDialX, fmtest::kDialY));
  ASSERT_TRUE(clickAt(start, uint32_t(t.power)));
  ASSERT_TRUE(clickAt(start, uint32_t(t.power + t.accuracy)));
  int power = 0, accuracy = 0;
  ASSERT_TRUE(SwingMarks(game, 0, &power, &accuracy)) << game.Output();
  EXPECT_NEAR(power, aim.guide, 2 * kMeterDegree) << "the second press, the guide's power";
  EXPECT_EQ(accuracy, 0) << "the third press, on the line";
  EXPECT_EQ(EarlyMarkPixels(game.Frame()), 0);

  // Mulligan: the drive again, its third press well before the window.
  ASSERT_FALSE(game.AwaitTrace("after shot:", 0, 90000).empty()) << game.Output();
  game.Advance(500);
  ASSERT_TRUE(game.Click(350, 580));
  ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
  const fmtest::SwingTimes again = fmtest::TimeSwing(aim);
  ASSERT_TRUE(game.Move(fmtest::kDialX, fmtest::kDialY));
  game.Advance(fmtest::kPointerRestMs);
  start = game.Now();
  ASSERT_TRUE(game.ClickNow(fmtest::kDialX, fmtest::kDialY));
  ASSERT_TRUE(clickAt(start, uint32_t(again.power)));
  ASSERT_TRUE(clickAt(start, uint32_t(again.power + again.accuracy - 150)));
  EXPECT_TRUE(game.AwaitFrame([](const std::vector<uint16_t>& f) { return EarlyMarkPixels(f) >= 6; }, 3000))
      << "the early press's mark on the dial";
  game.KeepFrame("early-third-press.ppm");
  ASSERT_TRUE(SwingMarks(game, 1, &power, &accuracy)) << game.Output();
  EXPECT_EQ(accuracy, kNeedleLowest) << "the early press did not count";
  Finish();
}

// A swing begins when the button goes down on the dial, not when it comes
// up: on the first turn, and on the turns after the shot was answered with
// Mulligan and with Ok (the answer's button, gone with the bar's answers,
// still had the bar's focus, and the bar took the next press anywhere on
// the screen, so that the dial saw only its release). The first press is
// held a while; the second and the third come at the times counted from its
// press, so the marks are the guide's power and a perfect accuracy only
// when the needle set off at the press.
TEST_F(RoundOverlay, TheSwingSetsOffAtThePressOnTheDialAfterEveryAnswer) {
  struct Turn {
    const char* after;
    int x, y;  // the answer to the turn's shot that brings the next
  };
  const Turn turns[] = {{"the first turn", 350, 580}, {"Mulligan", 600, 580}, {"Ok", 600, 580}};
  constexpr uint32_t kHeldMs = 300;
  for (size_t i = 0; i < std::size(turns); ++i) {
    SCOPED_TRACE(turns[i].after);
    const fmtest::SwingTimes t = fmtest::TimeSwing(aim);
    ASSERT_GE(t.power, int(kHeldMs) + 50);
    ASSERT_GE(t.accuracy, 0);
    ASSERT_TRUE(game.Move(fmtest::kDialX, fmtest::kDialY));
    game.Advance(fmtest::kPointerRestMs);
    const uint32_t start = game.Now();
    ASSERT_TRUE(game.Down(fmtest::kDialX, fmtest::kDialY));
    game.Advance(kHeldMs);
    ASSERT_TRUE(game.Up(fmtest::kDialX, fmtest::kDialY));
    for (const int at : {t.power, t.power + t.accuracy}) {
      const uint32_t now = game.Now();
      if (int32_t(start + uint32_t(at) - now) > 0) game.Advance(start + uint32_t(at) - now);
      ASSERT_TRUE(game.ClickNow(fmtest::kDialX, fmtest::kDialY));
    }
    int power = 0, accuracy = 0;
    ASSERT_TRUE(SwingMarks(game, i, &power, &accuracy)) << game.Output();
    EXPECT_NEAR(power, aim.guide, 2 * kMeterDegree) << "the second press, the guide's power";
    EXPECT_EQ(accuracy, 0) << "the third press, on the line";
    ASSERT_FALSE(game.AwaitTrace("after shot:", i, 90000).empty()) << game.Output();
    game.Advance(500);
    ASSERT_TRUE(game.Click(turns[i].x, turns[i].y));
    ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
  }
  Finish();
}

namespace {

// The Save-shot prompt from the toolbar's Alt+A once the shot has come to
// rest; its comment emptied when asked.
bool OpenCommentPrompt(fmtest::E2eGame& game, bool empty) {
  if (!game.AwaitState("screen=ReplayScreen", 60000)) return false;
  game.Advance(500);
  game.KeyDown("Left_Alt");
  game.Key("A");
  game.KeyUp("Left_Alt");
  if (!game.AwaitState("screen=TextPromptDialog", 10000)) return false;
  game.Advance(300);
  for (int i = 0; empty && i < 12; ++i) {
    game.Key("Backspace");
    game.Advance(30);
  }
  return true;
}

// The prompt's comment field, with room for the caret and the shadow.
constexpr int kFieldLeft = 236, kFieldTop = 294, kFieldRight = 600, kFieldBottom = 324;

}  // namespace

// "abc" typed a letter at a time into the Save-shot comment shows as the
// same "abc" the prompt draws when it opens with that comment: each letter
// is drawn once, on the field's own background.
TEST_F(RoundOverlay, TheCommentTypedInTheSaveShotPromptIsDrawnOnce) {
  ASSERT_TRUE(round.Swing(aim));
  ASSERT_TRUE(OpenCommentPrompt(game, true)) << game.State();
  for (const char c : std::string("abc")) {
    ASSERT_TRUE(game.Letter(c));
    game.Advance(60);
  }
  game.Advance(600);  // the caret shows
  const std::vector<uint16_t> typed = game.Frame();
  game.KeepFrame("comment-typed.ppm");
  ASSERT_TRUE(game.Key("Return"));
  ASSERT_TRUE(game.AwaitState("screen=MessageDialog", 10000)) << game.Output();
  game.Advance(300);
  ASSERT_TRUE(game.Key("Return"));

  // Mulligan, the drive again, and the prompt opens with "abc".
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 10000)) << game.Output();
  game.Advance(500);
  ASSERT_TRUE(game.Click(350, 580));
  ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
  ASSERT_TRUE(round.Swing(aim));
  ASSERT_TRUE(OpenCommentPrompt(game, false)) << game.State();
  game.Advance(600);
  const std::vector<uint16_t> drawn = game.Frame();
  game.KeepFrame("comment-drawn.ppm");
  ASSERT_FALSE(typed.empty());
  ASSERT_FALSE(drawn.empty());
  EXPECT_GE(BoxLikeness(typed, drawn, kFieldLeft, kFieldTop, kFieldRight, kFieldBottom), 0.999f);
  ASSERT_TRUE(game.Key("Escape"));
  Finish();
}

namespace {

bool Grass(uint16_t p) {
  const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
  return g > 2 * r && g > 2 * b;
}

// Pixels of the golfer at address (no grass in the first turn's frame) that
// a later frame still shows unchanged, over the golfer's place.
int AddressPixelsLeft(const std::vector<uint16_t>& later, const std::vector<uint16_t>& address) {
  int n = 0;
  for (int y = 300; y < 520; ++y)
    for (int x = 250; x < 420; ++x) {
      const uint16_t a = address[size_t(y) * kFrameW + x];
      n += !Grass(a) && later[size_t(y) * kFrameW + x] == a;
    }
  return n;
}

}  // namespace

// After the drive, with Ok offered: the golfer stands once, at his finish
// (nothing of his address pose is left in the view), and the meter is gone
// from over the toolbar's Ok and Save shot.
TEST_F(RoundOverlay, AfterTheShotNoPictureOfTheTurnIsLeftOver) {
  const std::vector<uint16_t> address = TurnFrame(game, "stale-address");
  int golfer = 0;
  for (int y = 300; y < 520; ++y)
    for (int x = 250; x < 420; ++x) golfer += !Grass(address[size_t(y) * kFrameW + x]);
  ASSERT_TRUE(round.Swing(aim));
  ASSERT_FALSE(game.AwaitTrace("after shot:", 0, 90000).empty()) << game.Output();
  const std::vector<uint16_t> after = TurnFrame(game, "stale-after-shot");
  // Where the finish covers the address pose (the feet, the legs) the two
  // agree; the rest of the address pose must be gone.
  EXPECT_LT(AddressPixelsLeft(after, address), golfer * 2 / 5) << "the address pose under the finish";
  EXPECT_LT(DialLikeness(after, address), 0.3f) << "the meter over the toolbar";
  Finish();
}

// The pointer rests where Ok was clicked after the first shot while the
// next is swung with the space bar: when Ok comes up again under it, a
// press and release there without a move takes it.
TEST_F(RoundOverlay, OkTakesAClickFromThePointerAlreadyRestingOnIt) {
  ASSERT_TRUE(round.Swing(aim));
  ASSERT_FALSE(game.AwaitTrace("after shot:", 0, 90000).empty()) << game.Output();
  game.Advance(500);
  ASSERT_TRUE(game.Click(600, 580));
  ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
  game.Advance(500);
  const fmtest::SwingTimes t = fmtest::TimeSwing(aim);
  ASSERT_GE(t.accuracy, 0);
  const uint32_t start = game.Now();
  ASSERT_TRUE(game.Key("Space", " "));
  for (const int at : {t.power, t.power + t.accuracy}) {
    const uint32_t now = game.Now();
    if (int32_t(start + uint32_t(at) - now) > 0) game.Advance(start + uint32_t(at) - now);
    ASSERT_TRUE(game.Key("Space", " "));
  }
  ASSERT_FALSE(game.AwaitTrace("after shot:", 1, 90000).empty()) << game.Output();
  ASSERT_TRUE(game.AwaitState("screen=ReplayScreen", 10000)) << game.State();
  game.Advance(500);
  ASSERT_TRUE(game.Down(600, 580));
  game.Advance(fmtest::kClickHoldMs);
  ASSERT_TRUE(game.Up(600, 580));
  EXPECT_FALSE(game.AwaitTrace("strokes:", 1, 10000).empty()) << "the Ok taken\n" << game.Output();
  Finish();
}

// The aim turned left a tap at a time until the ribbon has swept over the
// golfer, then back as many taps: the view around the golfer is the one
// the turn began with, with nothing of the arc left along his figure.
TEST_F(RoundOverlay, AimingAwayAndBackLeavesNoArcAlongTheGolfer) {
  const std::vector<uint16_t> before = TurnFrame(game, "aim-sweep-before");
  ASSERT_FALSE(before.empty());
  constexpr int kTaps = 10;
  for (const char* key : {"Left", "Right"})
    for (int i = 0; i < kTaps; ++i) {
      ASSERT_TRUE(game.Key(key));
      game.Advance(600);
    }
  const std::vector<uint16_t> back = TurnFrame(game, "aim-sweep-back");
  ASSERT_FALSE(back.empty());
  // The ribbon itself may come back a pixel aside: its own columns are left out.
  EXPECT_GE(BoxLikeness(back, before, 250, 300, aim.arrowX - 12, 520), 0.999f) << "the golfer, left of the ribbon";
  EXPECT_GE(BoxLikeness(back, before, aim.arrowX + 12, 300, 440, 520), 0.999f) << "the ground right of the ribbon";
  Finish();
}

namespace {

// Pixels of the overhead map's drop shadow at the screen's left edge.
int MapShadowPixels(const std::vector<uint16_t>& f) {
  int n = 0;
  for (int y = 60; !f.empty() && y < 540; ++y)
    for (int x = 0; x < 200; ++x) n += f[size_t(y) * kFrameW + x] == kMapShadow;
  return n;
}

// The map's picture inside its shadow: the shadow's last column and row
// lie four pixels right of and below the picture's, and the picture is
// centred on its row.
struct MapBox {
  int left = kMapLeft, top = 0, right = 0, bottom = 0;
};
MapBox MapPicture(const std::vector<uint16_t>& f) {
  MapBox b;
  int lastX = -1, lastY = -1;
  for (int y = 60; !f.empty() && y < 540; ++y)
    for (int x = 0; x < 200; ++x)
      if (f[size_t(y) * kFrameW + x] == kMapShadow) lastX = std::max(lastX, x), lastY = std::max(lastY, y);
  if (lastX < 0) return b;
  b.right = lastX - 4;
  b.bottom = lastY - 4;
  b.top = 2 * kMapCentreRow - (lastY + 1);
  return b;
}

// Pixels of the aim line's colour in the turn's map (b) that the map at
// rest (a) no longer shows.
int MapAimPixelsGone(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const MapBox& m) {
  int n = 0;
  for (int y = std::max(m.top, 0); y < m.bottom; ++y)
    for (int x = m.left; x < m.right; ++x)
      n += b[size_t(y) * kFrameW + x] == kMapAimColour && a[size_t(y) * kFrameW + x] != kMapAimColour;
  return n;
}

// Pixels of the map's picture that two frames show apart; the turn's aim
// line (in b) is left out: it goes with the turn.
int MapPixelsApart(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const MapBox& m) {
  int n = 0;
  for (int y = std::max(m.top, 0); y < m.bottom; ++y)
    for (int x = m.left; x < m.right; ++x) {
      const uint16_t turn = b[size_t(y) * kFrameW + x];
      n += turn != kMapAimColour && a[size_t(y) * kFrameW + x] != turn;
    }
  return n;
}

// Pixels tinted by the arc's yellow around its arrowhead.
int ArrowheadPixels(const std::vector<uint16_t>& f, const fmtest::AimLine& a) {
  int n = 0;
  for (int y = std::max(a.arrowY - 30, 0); !f.empty() && y < std::min(a.arrowY + 10, 600); ++y)
    for (int x = std::max(a.arrowX - 20, 0); x < std::min(a.arrowX + 20, kFrameW); ++x) {
      const uint16_t p = f[size_t(y) * kFrameW + x];
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      n += r >= 16 && g >= 40 && 2 * b < r;
    }
  return n;
}

// From the start-up round to the tee of hole 1 of a stroke game (the modes
// list's second row).
bool TeeOffStrokePlay(fmtest::E2eGame& game) {
  if (!fmtest::LeaveStartUpRound(game) || !game.Click(kModesButtonX + 90, kModesButtonY + 32) ||
      !game.AwaitState("screen=ModesScreen", 10000))
    return false;
  game.Advance(500);
  game.Click(560, 204 + 36 * 1 + 8);
  game.Advance(500);
  game.Click(656 + 30, 565 + 8);
  if (!game.AwaitState("screen=MainMenuScreen", 10000)) return false;
  game.Advance(500);
  game.Click(kTeeButtonX + 40, kTeeButtonY + 60);
  return game.AwaitState("screen=InRoundScreen", 30000) &&
         game.Output().find("tee off: game type 0 on MARVEN, hole 1") != std::string::npos;
}

}  // namespace

// Holes 1 and 2 of stroke play swung on the meter, the first drive taken
// back with Mulligan and every other shot accepted with Ok. On every turn,
// the approaches and the putts among them, the dial is the first turn's,
// the overhead map stands at the left and, for every club but the putter,
// the arc's arrowhead is where the aim says and the map shows the aim line.
// Once a shot has come to rest the map differs from the turn's only by the
// ball's marker and the aim line gone: the flight leaves no trail of
// markers behind.
TEST_F(RoundOverlay, TheMeterMapAndArcAreThereOnEveryTurnOfTwoHolesOfStrokePlay) {
  ASSERT_TRUE(TeeOffStrokePlay(game)) << game.Output();
  std::vector<uint16_t> first;
  size_t shots = 0;
  int holed = 0;
  for (int turn = 0; turn < 24 && holed < 2; ++turn) {
    ASSERT_TRUE(round.AwaitTurn(&aim)) << game.Output();
    const std::string name = "stroke-turn-" + std::to_string(turn);
    SCOPED_TRACE(name + ", club " + std::to_string(aim.club));
    const std::vector<uint16_t> f = TurnFrame(game, name + ".ppm");
    ASSERT_FALSE(f.empty());
    if (first.empty()) first = f;
    EXPECT_GE(DialLikeness(f, first), kSameDial) << "the meter";
    EXPECT_GE(MapShadowPixels(f), 400) << "the overhead map";
    if (aim.club != CLUB_PUTTER) {
      EXPECT_GE(ArrowheadPixels(f, aim), 40) << "the arrowhead at (" << aim.arrowX << ", " << aim.arrowY << ")";
    }

    ASSERT_TRUE(round.Swing(aim));
    fmtest::ShotLine shot;
    ASSERT_TRUE(fmtest::ParseShot(game.AwaitTrace("shot:", shots, 60000), &shot)) << game.Output();
    ASSERT_FALSE(game.AwaitTrace("after shot:", shots, 90000).empty()) << game.Output();
    ++shots;
    const std::vector<uint16_t> rest = TurnFrame(game, name + "-rest.ppm");
    EXPECT_LE(MapPixelsApart(rest, f, MapPicture(f)), 40) << "the map once the ball is at rest";
    if (aim.club != CLUB_PUTTER) {
      EXPECT_GE(MapAimPixelsGone(rest, f, MapPicture(f)), 10) << "the turn's map showed the aim line";
    }
    // The first drive is taken again; every other shot is kept.
    ASSERT_TRUE(game.Click(shots == 1 ? 350 : 600, 580));
    if (shots > 1 && shot.holed) ++holed;
  }
  EXPECT_EQ(holed, 2) << game.Output();
  Finish();
}
