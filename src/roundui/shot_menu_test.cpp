// The Shot list's curve and what the round does with it afterwards: a
// mulligan puts the shot type back to Auto, and the arc and the stroke must
// then be the Auto shot the list shows, not the draw or fade taken back.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/res/brush.h"
#include "app/ui/live_screen_testing.h"
#include "app/util/app_globals.h"
#include "round/physics/physics_testing.h"
#include "roundui/after_shot.h"
#include "roundui/shot_menu.h"
#include "roundui/target_arc.h"

namespace {

// A human golfer on the physics hole's fairway with a 5 iron and his own
// club choice, the main camera behind him looking down the hole, the arc
// aimed 170 yards straight ahead.
class ShotCurve : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    ASSERT_TRUE(CreateScratchWindow());
    hole_ = std::make_unique<PhysicsHole>();
    hole_->player.club = CLUB_5_IRON;
    hole_->player.shotCaddie = 0;
    hole_->player.flags |= GOLFER_HUMAN;
    hole_->game.roundRunning = 1;
    hole_->meter.flags = CONTROL_ENABLED | CONTROL_VISIBLE;
    arc_ = std::make_unique<TargetArc>();
    ASSERT_EQ(arc_->Load(), 1);
    gTargetArc = arc_.get();
    ball_ = hole_->PlaceBall({0.0f, 200.0f, 0.0f});
    hole_->player.ballLiePoint = ball_->position;
    gMainCamera = Camera{};
    gMainCamera.focus = ball_->position;
    Camera::SetViewport(&gMainCamera, Rect{0, 0, kWidth, kHeight}, 1, 1);
    Camera::FacePoint(&gMainCamera, ball_->position + Vec3{0.0f, -100.0f, 0.0f}, 1);
    Camera::SetPlacement(&gMainCamera, 0.0f, -3.0f);
    Camera::PlaceBehind(&gMainCamera);
    arc_->SetTarget(ball_, ball_->position + Vec3{0.0f, -170.0f, 0.0f}, 1);
  }
  void TearDown() override {
    gTargetArc = nullptr;
    arc_.reset();
    hole_.reset();
    FreeScratchWindow();
    LiveScreenTest::TearDown();
  }
  // The heading of a point seen from the ball.
  float HeadingOf(const Vec3& p) const { return ArcDirectionOf(p.x - ball_->position.x, p.y - ball_->position.y); }

  std::unique_ptr<PhysicsHole> hole_;
  std::unique_ptr<TargetArc> arc_;
  BallState* ball_ = nullptr;
};

}  // namespace

TEST_F(ShotCurve, AMulliganAfterADrawOrFadeFliesTheAutoShotStraightOnTheLineTheCurveLandedOn) {
  const struct {
    const char* name;
    uint32_t type;
    float curve;      // the AimCurvedShot spin, 0 for none
    float handSpin;   // side spin set by hand after the pick
    float spinAfter;  // the meter's side spin after the mulligan
    bool straightened;
  } cases[] = {
      {"draw", SHOT_TYPE_DRAW, 50.0f, 0.0f, 0.0f, true},
      {"fade", SHOT_TYPE_FADE, -50.0f, 0.0f, 0.0f, true},
      {"draw with more spin by hand", SHOT_TYPE_DRAW, 50.0f, 45.0f, 0.0f, true},
      // A person's own spin under Auto is his aim: it stays, and so does the aim.
      {"auto with spin by hand", SHOT_TYPE_AUTO, 0.0f, 20.0f, 20.0f, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ball_->SetPosition(hole_->player.ballLiePoint);
    arc_->SetTarget(ball_, hole_->player.ballLiePoint + Vec3{0.0f, -170.0f, 0.0f}, 1);
    hole_->player.shotType = c.type;
    if (c.curve != 0.0f) AimCurvedShot(c.curve);
    if (c.handSpin != 0.0f) {
      hole_->meter.SetSideSpin(c.handSpin, 0);
      arc_->Refresh(1, 0);
    }
    hole_->meter.SetBackSpin(6.0f, 0);
    arc_->Refresh(1, 0);
    const Vec3 landed = arc_->landingPoint;
    const Vec3 aimed = gAimPoint;
    ASSERT_GT(std::fabs(hole_->meter.sideSpin), 10.0f);
    // The swing: the launch copy at the lie, the ball off down the hole.
    gShotBall = *ball_;
    ball_->SetPosition(hole_->player.ballLiePoint + Vec3{-20.0f, -150.0f, 0.0f});

    OnMulliganCommand(0);

    EXPECT_EQ(hole_->player.shotType, uint32_t(SHOT_TYPE_AUTO));
    EXPECT_FLOAT_EQ(hole_->meter.sideSpin, c.spinAfter);
    EXPECT_FLOAT_EQ(hole_->meter.GetBackSpin(), 6.0f) << "the back spin is the person's";
    EXPECT_EQ(ball_->position.x, hole_->player.ballLiePoint.x);
    EXPECT_EQ(ball_->position.y, hole_->player.ballLiePoint.y);
    // The turn shows the arc again from the aim as it now stands.
    arc_->Refresh(1, 0);
    EXPECT_NEAR(HorizontalLength(gAimPoint - ball_->position), HorizontalLength(aimed - ball_->position), 0.05f)
        << "the aim keeps its distance";
    EXPECT_NEAR(HeadingOf(arc_->landingPoint), HeadingOf(landed), 0.01f) << "on the line the arc showed";
    if (c.straightened) {
      EXPECT_NEAR(HeadingOf(gAimPoint), HeadingOf(arc_->landingPoint), 0.002f) << "a straight flight";
    } else {
      EXPECT_LT(HorizontalLength(gAimPoint - aimed), 0.01f);
      EXPECT_LT(HorizontalLength(arc_->landingPoint - landed), 0.01f);
    }
  }
}
