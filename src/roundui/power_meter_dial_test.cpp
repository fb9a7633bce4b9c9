// The dial as it lands in the Drawn buffer: colours are read back from the
// buffer at points along the needle's rays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/util/app_flags.h"
#include "app/util/app_globals.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/byteorder.h"
#include "os/window.h"
#include "round/game/game.h"
#include "round/physics/launch.h"
#include "roundui/power_meter_dial_testing.h"

using metertest::Deg;

namespace {

// The builder's colours as the 16-bit display shows them.
constexpr uint16_t Rgb565(uint32_t rgb) {
  return uint16_t(((rgb >> 19) & 31) << 11 | ((rgb >> 10) & 63) << 5 | ((rgb >> 3) & 31));
}
constexpr uint16_t kRing = Rgb565(0x2E4A2E);
constexpr uint16_t kLit = Rgb565(0xF08C1C);
constexpr uint16_t kRiskUnlit = Rgb565(0x909890);
constexpr uint16_t kRiskLit = Rgb565(0xE83030);

class MeterDial : public metertest::Dial {
 protected:
  void Ready() {
    PutBuiltBank();
    ASSERT_TRUE(meter().Init());
    meter().Draw(0);
  }
  // Whether a colour shows within a degree and a half of a position at
  // radius r (lines of the art are a pixel or two wide).
  bool Near(int32_t position, float r, uint16_t colour) {
    for (int32_t q = position - Deg(1.5); q <= position + Deg(1.5); q += 18)
      if (OnRay(q, r) == colour) return true;
    return false;
  }
  // Whether a marker of the colour was drawn along a position's ray: both
  // of its ends.
  bool Marker(int32_t position, uint16_t colour) {
    return OnRay(position, float(int32_t(meter().innerRadius + 1.0f))) == colour &&
           OnRay(position, float(int32_t(meter().outerRadius + 3.0f))) == colour;
  }
  // Position of risk line i: 316 degrees less the running sum of the steps.
  static int32_t RiskLine(int i) {
    static const int steps[] = {6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 5, 5, 6, 6, 6, 6, 6};
    int32_t p = 0xE0A8;
    for (int k = 0; k < i; ++k) p -= kMeterDegree * steps[k];
    return p;
  }
};

}  // namespace

TEST_F(MeterDial, InitLaysTheDialOutAndLeavesTheUnlitFaceDrawn) {
  Ready();
  PowerMeter& m = meter();
  EXPECT_EQ(m.rect, (Rect{555, 445, 705, 595})) << "centred on (630, 520), clear of the screen's foot";
  EXPECT_EQ(m.innerRadius, float(mkdata::kMeterHubRadius));
  EXPECT_EQ(m.outerRadius, 65.0f);
  EXPECT_EQ(m.flags, CONTROL_ENABLED | CONTROL_VISIBLE);
  ASSERT_NE(m.baseSnapshot, nullptr);
  ASSERT_NE(m.litSnapshot, nullptr);
  EXPECT_EQ(m.baseSnapshot->width, 150);
  EXPECT_EQ(m.litSnapshot->height, 150);
  // The risk lines run from the inner radius - 1 to the outer + 7, the
  // first at 316 degrees, the last at 217.
  for (int i : {0, 5, 17}) {
    RiskSegment want{};
    PowerMeter::DialRay(RiskLine(i), m.innerRadius - 1.0f, &want.x1, &want.y1);
    PowerMeter::DialRay(RiskLine(i), m.outerRadius + 7.0f, &want.x2, &want.y2);
    EXPECT_EQ(m.riskSegments[i].x1, want.x1) << i;
    EXPECT_EQ(m.riskSegments[i].y2, want.y2) << i;
  }
  EXPECT_EQ(RiskLine(17), 0xE0A8 - 182 * 99);

  EXPECT_EQ(OnRay(Deg(99), 45.0f), kRing) << "the face in its own colours";
  EXPECT_EQ(SnapshotOnRay(m.baseSnapshot, Deg(99), 45.0f), kRing);
  EXPECT_EQ(SnapshotOnRay(m.litSnapshot, Deg(99), 45.0f), kLit);
  EXPECT_EQ(At(556, 446), metertest::kBackground) << "the clear corner keeps what lies under the dial";
  EXPECT_EQ(At(630, 523), 0xFFFF) << "the label";
  EXPECT_EQ(std::string(m.shotLabel), "Swing");

  // Nothing is drawn on a computer's turn.
  metertest::Dial::Fill(Drawn(), metertest::kBackground);
  player().flags &= ~GOLFER_HUMAN;
  m.Draw(0);
  EXPECT_EQ(OnRay(Deg(99), 45.0f), metertest::kBackground);
}

TEST_F(MeterDial, ADrawLeavesWhatOthersDrewInTheClearCornersOfItsSquare) {
  Ready();
  // The Clubs button's tear-off mark stands at (700, 573), in the square's
  // lower right corner, outside the face; the view under the upper left.
  const Point drawnLater[] = {{700, 573}, {701, 580}, {558, 448}};
  Window* w = Drawn();
  for (const Point& p : drawnLater) *reinterpret_cast<uint16_t*>(w->base + w->rowtable[p.y] + w->coltable[p.x]) = 0xF81F;
  meter().Draw(0);
  for (const Point& p : drawnLater) EXPECT_EQ(At(p.x, p.y), 0xF81F) << p.x << "," << p.y;
  EXPECT_EQ(OnRay(Deg(99), 45.0f), kRing) << "the face drawn all the same";
  EXPECT_EQ(At(630, 523), 0xFFFF) << "and its label";
}

TEST_F(MeterDial, ABankTheMeterCannotUseIsRefusedAndNothingKept) {
  using mkdata::ShapeImage;
  auto without = [](size_t n) {
    std::vector<ShapeImage> b = mkdata::powermeterbank();
    b.resize(n);
    return b;
  };
  auto replaced = [](size_t i, ShapeImage image) {
    std::vector<ShapeImage> b = mkdata::powermeterbank();
    b[i] = image;
    return b;
  };
  const ShapeImage small8 = mkdata::shape8("face", 20, 20, std::vector<uint8_t>(400, 1), {});
  const struct {
    const char* what;
    std::vector<ShapeImage> bank;
  } cases[] = {
      {"eight entries", without(8)},
      {"a 16-bit face", replaced(2, mkdata::shape16("face", 150, 150, std::vector<uint16_t>(150 * 150, 1)))},
      {"a picture for the colour table", replaced(1, small8)},
      {"faces of two sizes", replaced(7, small8)},
  };
  for (const auto& c : cases) {
    PutBank(mkdata::shapebankbytes(c.bank));
    EXPECT_FALSE(meter().Init()) << c.what;
    EXPECT_EQ(meter().bank, nullptr) << c.what;
    EXPECT_EQ(meter().bankHandle, 0u) << c.what;
  }
  PutBank({'S', 'H', 'P', 'I', 0, 0, 0, 0});
  EXPECT_FALSE(meter().Init()) << "a damaged file";
  std::filesystem::remove(dir_ + "/install/DATA/UI/powrmetr.fsh");
  EXPECT_FALSE(meter().Init()) << "no file";
  // Without its bank the meter draws nothing, not even a marker.
  meter().DrawMarker(Deg(90), kPowerMarkerColour);
  meter().Draw(0);
  int drawn = 0;
  for (int x = 560; x < 700; ++x) drawn += At(x, 520) != metertest::kBackground;
  EXPECT_EQ(drawn, 0);
}

// Raising paints the strips from the new position down to the old, lit;
// lowering paints them unlit from the new position up to the old.
TEST_F(MeterDial, TheLitSectorFollowsTheNeedleStripByStrip) {
  Ready();
  PowerMeter& m = meter();
  m.state = METER_BACKSWING;
  m.needle = Deg(10);
  EXPECT_EQ(m.RaiseNeedle(100), 0) << "less than a degree crossed";
  EXPECT_EQ(OnRay(Deg(10.5), 45.0f), kRing);
  ASSERT_EQ(m.RaiseNeedle(182 * 5 + 100), 1);
  const int32_t top = Deg(10) + 182 * 5 + 100;  // 15.55 degrees
  EXPECT_EQ(m.needle, top);
  for (double d : {10.7, 12.0, 13.5, 15.0, 16.4}) EXPECT_EQ(OnRay(Deg(d), 45.0f), kLit) << d;
  for (double d : {8.0, 17.5, 30.0}) EXPECT_EQ(OnRay(Deg(d), 45.0f), kRing) << d;
  EXPECT_TRUE(IsScreenDirty());

  m.state = METER_DOWNSWING;
  ASSERT_EQ(m.LowerNeedle(182 * 3), 1);
  EXPECT_EQ(m.needle, top - 182 * 3);
  for (double d : {10.7, 11.5}) EXPECT_EQ(OnRay(Deg(d), 45.0f), kLit) << d;
  for (double d : {13.0, 15.0, 16.4}) EXPECT_EQ(OnRay(Deg(d), 45.0f), kRing) << d;

  // The highest position is 216 degrees; the strips stop there.
  m.state = METER_POWER_SET;
  m.needle = Deg(212);
  ASSERT_EQ(m.RaiseNeedle(kLongestStep), 1);
  EXPECT_EQ(m.needle, kNeedleHighest);
  EXPECT_EQ(OnRay(Deg(214), 45.0f), kLit);
}

TEST_F(MeterDial, RiskLevelsLightTwoBandsForEveryTwoLevels) {
  player().flags |= GOLFER_RISK_METER;
  Ready();
  const struct {
    int32_t level, bands;
  } cases[] = {{1, 2}, {2, 4}, {3, 4}, {14, 16}, {15, 16}, {99, 16}, {-3, 2}};
  for (const auto& c : cases) {
    gPredictionResult = c.level;
    meter().Draw(0);
    // Band i lies between lines i and i + 1: every line before the last lit
    // band's far side shows lit, and none beyond it (the far side itself is
    // lit up to the band's edge only).
    for (int line = 0; line < kRiskLines; ++line) {
      if (line < c.bands) {
        EXPECT_TRUE(Near(RiskLine(line), 50.0f, kRiskLit)) << "level " << c.level << " line " << line;
      }
      if (line > c.bands) {
        EXPECT_FALSE(Near(RiskLine(line), 50.0f, kRiskLit)) << "level " << c.level << " line " << line;
        EXPECT_TRUE(Near(RiskLine(line), 50.0f, kRiskUnlit)) << "level " << c.level << " line " << line;
      }
    }
  }
  // Off: no scale is drawn, and the unlit snapshot holds no lit scale.
  player().flags &= ~GOLFER_RISK_METER;
  ASSERT_TRUE(meter().DrawAll());
  meter().Draw(0);
  for (int line = 0; line < kRiskLines; ++line) {
    EXPECT_FALSE(Near(RiskLine(line), 50.0f, kRiskLit)) << line;
    EXPECT_FALSE(Near(RiskLine(line), 50.0f, kRiskUnlit)) << line;
  }
}

TEST_F(MeterDial, MarkersShowThePowerTheAccuracyAndTheGuide) {
  player().powerGuide = 1;
  Ready();
  PowerMeter& m = meter();
  EXPECT_TRUE(Marker(kFullScale, kGuideMarkerColour)) << "a guide of 1.0 at 180 degrees";
  m.SetPowerGuide(0.5f);
  m.Draw(0);
  EXPECT_TRUE(Marker(0x4000, kGuideMarkerColour));
  player().shotType = SHOT_TYPE_PITCH;
  m.PrepareShot();
  m.SetPowerGuide(1.0f);
  m.Draw(0);
  EXPECT_TRUE(Marker(kShortGameScale, kGuideMarkerColour)) << "135 degrees on the short-game dial";
  player().powerGuide = 0;
  player().shotType = SHOT_TYPE_AUTO;
  m.PrepareShot();
  m.Draw(0);
  EXPECT_FALSE(Marker(kFullScale, kGuideMarkerColour)) << "the golfer's setting turns it off";

  // A perfect accuracy is green, any other the power marker's colour.
  m.accuracyMark = 0;
  m.DrawMarker(m.accuracyMark, m.AccuracyColour());
  EXPECT_TRUE(Marker(0, kPerfectMarkerColour));
  m.accuracyMark = -Deg(4);
  m.DrawMarker(m.accuracyMark, m.AccuracyColour());
  EXPECT_TRUE(Marker(-Deg(4), kPowerMarkerColour));
  m.Draw(0);
  m.DrawMarker(kNeedleUnset, kPowerMarkerColour);
  EXPECT_EQ(OnRay(Deg(270), 45.0f), Rgb565(0x182418)) << "the unset mark draws nothing";

  // At the top the needle's strip goes out and the power marker is drawn.
  m.state = METER_BACKSWING;
  m.needle = Deg(100);
  m.RaiseNeedle(Deg(20));
  m.powerMark = m.needle;
  m.StartDownswing();
  EXPECT_EQ(m.state, METER_DOWNSWING);
  EXPECT_TRUE(Marker(m.powerMark, kPowerMarkerColour));
  EXPECT_EQ(OnRay(m.needle + 91, 45.0f), kRing);
  EXPECT_EQ(OnRay(m.needle - Deg(5), 45.0f), kLit);
}

TEST_F(MeterDial, TheLabelFollowsTheShotType) {
  Ready();
  const struct {
    uint8_t club;
    uint32_t shotType;
    const char* label;
    int32_t face;
  } cases[] = {{CLUB_7_IRON, SHOT_TYPE_AUTO, "Swing", METER_FACE},      {CLUB_7_IRON, SHOT_TYPE_PITCH, "Pitch", METER_SHORT_FACE},
               {CLUB_7_IRON, SHOT_TYPE_CHIP, "Chip", METER_SHORT_FACE},  {CLUB_7_IRON, SHOT_TYPE_PUNCH, "Punch", METER_SHORT_FACE},
               {CLUB_7_IRON, SHOT_TYPE_PUTT, "Putt", METER_FACE},       {CLUB_PUTTER, SHOT_TYPE_AUTO, "Putt", METER_FACE}};
  for (const auto& c : cases) {
    player().club = c.club;
    player().shotType = c.shotType;
    meter().PrepareShot();
    EXPECT_STREQ(meter().shotLabel, c.label);
    EXPECT_EQ(meter().faceImage, c.face) << c.label;
    metertest::Dial::Fill(Drawn(), metertest::kBackground);
    meter().Draw(0);
    // The stand-in font draws a block for every letter, 6 pixels apart:
    // the white ones are centred on x 630 and start at y 520 or just
    // below, the black shadow behind them to the right and below.
    int left = 800, right = -1, top = 600, bottom = -1;
    for (int y = 500; y < 560; ++y)
      for (int x = 570; x < 690; ++x)
        if (At(x, y) == 0xFFFF) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
    const int width = int(std::string(c.label).size()) * 6;
    EXPECT_NEAR(right - left + 1, width, 1) << c.label;
    EXPECT_NEAR((left + right + 1) / 2, 630, 1) << c.label;
    EXPECT_NEAR(top, 521, 1) << c.label;
    EXPECT_EQ(At(right + 1, bottom + 1), 0x0000) << c.label << ": the shadow";
  }
}

// The view's depth buffer gets the value wherever the face is not clear.
TEST_F(MeterDial, TheDepthStampCoversTheFaceAndNothingElse) {
  Ready();
  Window* depth = gOffscreens[gDrawnOffscreen].zbuffer;
  ASSERT_NE(depth, nullptr);
  metertest::Dial::Fill(depth, 0x7777);
  meter().DrawIntoView(depth, 0);
  const uint8_t* face = meter().Image(METER_FACE);
  int wrong = 0, stamped = 0;
  for (int y = 440; y < 600; ++y)
    for (int x = 550; x < 710; ++x) {
      const int fx = x - 555, fy = y - 445;
      const bool inFace = fx >= 0 && fy >= 0 && fx < 150 && fy < 150 &&
                          face[SHAPE_HEADER_BYTES + size_t(fy) * 150 + size_t(fx)] != 0xFF;
      stamped += inFace;
      wrong += At(depth, x, y) != (inFace ? 0 : 0x7777);
    }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(stamped, 150 * 150 / 2);
  // On a computer's turn, or hidden, the view keeps its depths.
  metertest::Dial::Fill(depth, 0x7777);
  player().flags &= ~GOLFER_HUMAN;
  meter().DrawIntoView(depth, 0);
  meter().flags = CONTROL_ENABLED;
  player().flags |= GOLFER_HUMAN;
  meter().DrawIntoView(depth, 0);
  EXPECT_EQ(At(depth, 630, 520), 0x7777);
}

// The palette links go through the shape bank: after Init the faces find
// the first colour table and the risk scale the second.
TEST_F(MeterDial, TheImagesDrawWithTheirLinkedColourTables) {
  Ready();
  for (int32_t i : {METER_FACE, METER_FACE_LIT, METER_SHORT_FACE, METER_SHORT_FACE_LIT})
    EXPECT_EQ(getshapeclut(meter().Image(i)), meter().Image(METER_FACE_COLOURS)) << i;
  for (int32_t i : {METER_RISK, METER_RISK_LIT})
    EXPECT_EQ(getshapeclut(meter().Image(i)), meter().Image(METER_RISK_COLOURS)) << i;
  EXPECT_EQ(checkshapebank(meter().bank, meter().bankBytes), SHAPEBANK_OK);
}

// A whole swing on the drawn dial, on the real clock with no press after
// the first: the needle's strips go up to 216 degrees and back, the power
// marker stays at 198, the accuracy marker ends at -36, and the snapshots
// are given back once the shot is played.
TEST_F(MeterDial, ASwingLeavesItsMarkersOnTheDial) {
  Ready();
  gMainWindow = os::createwindow("meter dial queue", nullptr, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(gMainWindow, 0u);
  gGolfState = GM_TAKE_TURN;
  BallState* ball = hole_->PlaceBall({0.0f, 200.0f, 0.0f});
  gAimPoint = ball->position + Vec3{0.0f, -150.0f, 0.0f};
  // A sure shot, so the swing error leaves the power alone; the shot is
  // played without its figures: the fixture has no golfer art.
  gPredictionResult = 1;
  gHeadlessRun = 1;
  ASSERT_TRUE(meter().KeyDown(' '));
  gHeadlessRun = 0;
  EXPECT_EQ(meter().state, METER_IDLE);
  EXPECT_EQ(meter().powerMark, kAutomaticPower);
  EXPECT_EQ(meter().accuracyMark, kNeedleLowest);
  EXPECT_TRUE(Marker(kAutomaticPower, kPowerMarkerColour));
  EXPECT_TRUE(Marker(kNeedleLowest, kPowerMarkerColour)) << "an imperfect accuracy";
  for (double d : {10.0, 90.0, 170.0}) EXPECT_EQ(OnRay(Deg(d + 0.5), 45.0f), kRing) << d << ": the needle is back down";
  EXPECT_EQ(meter().baseSnapshot, nullptr);
  EXPECT_EQ(meter().litSnapshot, nullptr);
  EXPECT_EQ(ball->IsStopped(), 0) << "the shot was played";
  gGolfState = 0;
  os::destroywindow(gMainWindow);
  gMainWindow = 0;
}
