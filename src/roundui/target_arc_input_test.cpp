// Aiming with the target arc through the os layer's input: presses and
// pointer moves pushed as SDL events while the arc's own loop runs, held
// keys through the asynchronous key state.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "app/res/brush.h"
#include "app/ui/live_screen_testing.h"
#include "os/input.h"
#include "round/physics/physics_testing.h"
#include "roundui/target_arc.h"

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;

// A human golfer on a fairway of the physics hole with a 7 iron, the main
// camera behind him looking down the hole, and the Drawn z-buffer holding
// the flat ground as that camera sees it.
class ArcInput : public uitest::LiveScreenTest {
 protected:
  void SetUp() override {
    LiveScreenTest::SetUp();
    // The brush layer's scratch lives in this test's memory system.
    ASSERT_TRUE(CreateScratchWindow());
    hole_ = std::make_unique<PhysicsHole>();
    hole_->player.club = CLUB_7_IRON;
    hole_->player.shotCaddie = 0;
    hole_->game.roundRunning = 1;
    hole_->meter.flags = CONTROL_ENABLED | CONTROL_VISIBLE;
    arc_ = std::make_unique<TargetArc>();
    ASSERT_EQ(arc_->Load(), 1);
    ball_ = hole_->PlaceBall({0.0f, 200.0f, 0.0f});
    gMainCamera = Camera{};
    gMainCamera.focus = ball_->position;
    Camera::SetViewport(&gMainCamera, Rect{0, 0, kWidth, kHeight}, 1, 1);
    Camera::FacePoint(&gMainCamera, ball_->position + Vec3{0.0f, -100.0f, 0.0f}, 1);
    Camera::SetPlacement(&gMainCamera, 0.0f, -3.0f);
    Camera::PlaceBehind(&gMainCamera);
    GroundDepth();
    gAimPoint = ball_->position + Vec3{0.0f, -100.0f, 0.0f};
  }
  void TearDown() override {
    arc_.reset();
    hole_.reset();
    FreeScratchWindow();
    LiveScreenTest::TearDown();
  }
  // Each pixel's depth code of the ground plane z = 0 (the far code above
  // the horizon).
  void GroundDepth() {
    Window* z = Drawn().zbuffer;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Vec3 p = GroundUnder(x, y);
        const float depth = Camera::WorldToCamera(&gMainCamera, p).z;
        *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) =
            depth > 0.0f ? ArcDepthCode(depth) : uint16_t(0xFFFE);
      }
  }
  // Where the pixel's ray meets the ground.
  static Vec3 GroundUnder(int x, int y) {
    const Vec3 eye = Camera::CameraToWorld(&gMainCamera, {0.0f, 0.0f, 0.0f});
    const Vec3 far = Camera::CameraToWorld(
        &gMainCamera, Camera::Unperspective(&gMainCamera, {float(x) - gMainCamera.screenCentreXf,
                                                           gMainCamera.screenCentreYf - float(y), 1.0f}));
    const Vec3 d = far - eye;
    if (!(d.z < 0.0f)) return eye + d * 1000.0f;
    return eye + d * (-eye.z / d.z);
  }
  static void Press(bool down, uint8_t which, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = which;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  // The pointer read back in the game's pixels.
  static bool PointerAt(int x, int y) {
    int px = 0, py = 0;
    os::getpointer(&px, &py);
    return px == x && py == y;
  }
  // Holds the button at (x, y) as the window thread sees it.
  void Hold(uint8_t which, int x, int y) {
    Move(x, y);
    Press(true, which, x, y);
    const uint32_t vk = which == SDL_BUTTON_RIGHT ? os::VK_RBUTTON : os::VK_LBUTTON;
    ASSERT_TRUE(WaitFor([&] { return (os::getasynckeystate(vk) & 0x8000) && PointerAt(x, y); }));
  }
  float AimDirection() const {
    const Vec3 d = gAimPoint - ball_->position;
    return ArcDirectionOf(d.x, d.y);
  }
  float AimDistance() const { return HorizontalLength(gAimPoint - ball_->position); }

  std::unique_ptr<PhysicsHole> hole_;
  std::unique_ptr<TargetArc> arc_;
  BallState* ball_ = nullptr;
};

}  // namespace

TEST_F(ArcInput, DragStepsTurnTwentyTwoPixelsADegreeAndStretchHalfAPercentAPixel) {
  const struct {
    int32_t dx, dy;
    float turn, distance;
  } cases[] = {
      {22, 0, -1.0f, 100.0f},   // right: clockwise
      {-44, 0, 2.0f, 100.0f},
      {0, -10, 0.0f, 105.0f},   // up: longer
      {0, 20, 0.0f, 90.0f},
      {0, 400, 0.0f, 1.0f},     // never under a yard
  };
  for (const auto& c : cases) {
    gAimPoint = ball_->position + Vec3{0.0f, -100.0f, 0.25f};
    const float before = AimDirection();
    arc_->TurnAim(c.dx);
    arc_->StretchAim(c.dy);
    EXPECT_NEAR(AimDirection() - before, c.turn * kDeg, 2e-4f) << c.dx << " " << c.dy;
    EXPECT_NEAR(AimDistance(), c.distance, 0.01f) << c.dx << " " << c.dy;
    EXPECT_EQ(gAimPoint.z, 0.25f) << "the height is kept";
  }
}

TEST_F(ArcInput, AClickAimsAtTheGroundUnderThePointer) {
  const int x = 430, y = 250;
  const Vec3 ground = GroundUnder(x, y);
  ASSERT_GT(HorizontalLength(ground - ball_->position), 60.0f);
  ASSERT_LT(HorizontalLength(ground - ball_->position), 140.0f);
  EXPECT_TRUE(arc_->MouseDown(x, y, 0));  // the button is already up
  EXPECT_NEAR(gAimPoint.x, ground.x, 1.0f);
  EXPECT_NEAR(gAimPoint.y, ground.y, 1.0f);
  // The pointer's own pixel is read: the eight columns before it hold a
  // near hump that the aim must not take.
  Window* z = Drawn().zbuffer;
  for (int row = 0; row < kHeight; ++row)
    for (int col = x - 8; col < x; ++col)
      *reinterpret_cast<uint16_t*>(z->base + z->rowtable[row] + z->coltable[col]) = ArcDepthCode(5.0f);
  EXPECT_TRUE(arc_->MouseDown(x, y, 0));
  EXPECT_NEAR(gAimPoint.x, ground.x, 1.0f);
  EXPECT_NEAR(gAimPoint.y, ground.y, 1.0f);
  GroundDepth();
  EXPECT_EQ(arc_->shown, 1);
  EXPECT_EQ(arc_->aimCorrection, 0);
  EXPECT_GT(gArcSegmentCount, 5);
  // Not for a computer golfer, not outside a round.
  hole_->player.flags &= ~GOLFER_HUMAN;
  EXPECT_FALSE(arc_->MouseDown(x, y, 0));
  hole_->player.flags |= GOLFER_HUMAN;
  hole_->game.roundRunning = 0;
  EXPECT_FALSE(arc_->MouseDown(x, y, 0));
}

TEST_F(ArcInput, ARightDragSetsSideSpinAgainstTheMoveAndBackSpinWithIt) {
  Hold(SDL_BUTTON_RIGHT, 400, 300);
  Player player([] {
    os::sleepms(60);
    Move(430, 320);
    os::sleepms(120);
    Press(false, SDL_BUTTON_RIGHT, 430, 320);
  });
  EXPECT_TRUE(arc_->MouseDown(400, 300, MOUSE_RIGHT));
  EXPECT_NEAR(hole_->meter.sideSpin, -3.0f, 1e-4f);
  EXPECT_NEAR(hole_->meter.GetBackSpin(), 20.0f, 1e-4f);
}

TEST_F(ArcInput, TheLieLocksTheSpinsAtThePressAndForTheKeys) {
  const struct {
    uint32_t lie;
    bool pressKeepsSide, pressKeepsBack, keysSide, keysBack;
  } cases[] = {
      {LIE_FAIRWAY, true, true, true, true},
      {LIE_SAND, false, false, false, false},
      {LIE_BUNKER, false, false, false, false},
      {LIE_GREEN, false, false, true, true},
      {LIE_ROUGH, false, true, false, true},
      {LIE_HEAVY_ROUGH, false, true, false, true},
  };
  for (const auto& c : cases) {
    ball_->SetLie(c.lie);
    hole_->meter.SetSideSpin(10.0f);
    hole_->meter.SetBackSpin(10.0f);
    EXPECT_TRUE(arc_->MouseDown(400, 300, MOUSE_RIGHT));
    EXPECT_EQ(hole_->meter.sideSpin, c.pressKeepsSide ? 10.0f : 0.0f) << c.lie;
    EXPECT_EQ(hole_->meter.GetBackSpin(), c.pressKeepsBack ? 10.0f : 0.0f) << c.lie;
    hole_->meter.SetSideSpin(10.0f);
    hole_->meter.SetBackSpin(10.0f);
    os::setkeyheld(os::VK_SHIFT, true);
    EXPECT_TRUE(arc_->KeyDown(KEY_LEFT));
    os::setkeyheld(os::VK_SHIFT, true);
    EXPECT_TRUE(arc_->KeyDown(KEY_DOWN));
    os::setkeyheld(os::VK_SHIFT, false);
    EXPECT_EQ(hole_->meter.sideSpin, c.keysSide ? 12.0f : 10.0f) << c.lie;
    EXPECT_EQ(hole_->meter.GetBackSpin(), c.keysBack ? 12.0f : 10.0f) << c.lie;
  }
  // Woods carry no back spin.
  ball_->SetLie(LIE_FAIRWAY);
  hole_->player.club = CLUB_DRIVER;
  os::setkeyheld(os::VK_SHIFT, true);
  EXPECT_TRUE(arc_->KeyDown(KEY_DOWN));
  EXPECT_EQ(hole_->meter.GetBackSpin(), 0.0f);
}

TEST_F(ArcInput, CtrlWithAnArrowTurnsTheViewOnceHoweverLongItIsHeld) {
  const int32_t heading = gMainCamera.heading;
  const Vec3 aim = gAimPoint;
  os::setkeyheld(os::VK_CONTROL, true);
  os::setkeyheld(os::VK_LEFT, true);
  Player player([] {
    os::sleepms(300);
    os::setkeyheld(os::VK_LEFT, false);
  });
  // The arc on show, as after any aiming, over a plain view.
  arc_->Refresh(0, 0);
  ASSERT_EQ(arc_->shown, 1);
  constexpr uint16_t kPlain = 0x4208;
  auto plainOff = [&](int x0, int x1) {
    Window* w = Drawn().window;
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = x0; x < x1; ++x) n += *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]) != kPlain;
    return n;
  };
  FillBufferRect(&Drawn(), 0, 0, kWidth, kHeight, kPlain);
  EXPECT_TRUE(arc_->KeyDown(KEY_LEFT));
  EXPECT_EQ((gMainCamera.heading - heading) & 0xFFFF, (0x10000 - 0x600) & 0xFFFF);
  EXPECT_NEAR(gAimPoint.x, aim.x, 1e-3f);
  EXPECT_NEAR(gAimPoint.y, aim.y, 1e-3f);
  // The arc is drawn again over the turned view: the aim, straight ahead
  // before, now stands right of the centre.
  EXPECT_GT(plainOff(kWidth / 2 + 20, kWidth), 100) << "the arc drawn where the turned camera sees it";
}

// Ctrl or Shift held down while the arrow is tapped again and again: each
// tap turns the view once more, or adds spin once more, and never the aim.
// The arc flushes the input after each tap; the modifier, which no repeat
// notes again while it stays down, still reads held after that flush.
TEST_F(ArcInput, AModifierHeldAcrossTapsActsOnEveryTap) {
  struct Case {
    uint32_t modifier;
    int16_t key;
  };
  for (const Case c : {Case{os::VK_CONTROL, KEY_LEFT}, Case{os::VK_SHIFT, KEY_LEFT}}) {
    SCOPED_TRACE(c.modifier == os::VK_CONTROL ? "ctrl" : "shift");
    const int32_t heading = gMainCamera.heading;
    hole_->meter.SetSideSpin(0.0f);
    const Vec3 aim = gAimPoint;
    os::setkeyheld(c.modifier, true);
    for (int tap = 0; tap < 2; ++tap) EXPECT_TRUE(arc_->KeyDown(c.key));
    os::setkeyheld(c.modifier, false);
    if (c.modifier == os::VK_CONTROL) {
      EXPECT_EQ((gMainCamera.heading - heading) & 0xFFFF, (0x10000 - 2 * 0x600) & 0xFFFF) << "a turn a tap";
    } else {
      EXPECT_EQ(hole_->meter.sideSpin, 4.0f) << "a spin step a tap";
    }
    EXPECT_NEAR(gAimPoint.x, aim.x, 1e-3f) << "the aim stays";
    EXPECT_NEAR(gAimPoint.y, aim.y, 1e-3f);
  }
}

TEST_F(ArcInput, DownStepsTheAimTwoPercentNearerDownToAYard) {
  ASSERT_TRUE(arc_->KeyDown(KEY_DOWN));
  EXPECT_NEAR(AimDistance(), 98.0f, 0.01f);
  ASSERT_TRUE(arc_->KeyDown(KEY_UP));
  EXPECT_NEAR(AimDistance(), 98.0f + 0.98f, 0.01f);
  gAimPoint = ball_->position + Vec3{0.0f, -1.01f, 0.0f};
  ASSERT_TRUE(arc_->KeyDown(KEY_DOWN));
  EXPECT_NEAR(AimDistance(), 1.0f, 1e-3f);
  // Left and right turn half a degree about the ball.
  gAimPoint = ball_->position + Vec3{0.0f, -100.0f, 0.0f};
  const float before = AimDirection();
  ASSERT_TRUE(arc_->KeyDown(KEY_LEFT));
  EXPECT_NEAR(AimDirection() - before, 0.5f * kDeg, 2e-4f);
  // Keys that are not arrows are left to other controls.
  EXPECT_FALSE(arc_->KeyDown(KEY_ENTER));
}

TEST_F(ArcInput, AWarpAtTheScreensEdgeIsNoMovement) {
  // The pick is taken from the press: its direction is what the drag turns.
  const Vec3 ground = GroundUnder(400, 450);
  const float picked = ArcDirectionOf(ground.x - ball_->position.x, ground.y - ball_->position.y);
  Hold(SDL_BUTTON_LEFT, 400, 450);
  // Each move is waited for until the drag has turned by it, so that a slow
  // loop never reads two moves as one.
  const auto turned = [&](float degrees) { return [&, degrees] { return AimDirection() - picked < -degrees * kDeg; }; };
  Player player([&] {
    // The click's own refresh first; then 22 pixels right, on to the edge,
    // and after the warp to the centre another 22 pixels. The pointer is not
    // moved within 250 ms of a press, so the edge comes after that.
    os::sleepms(100);
    Move(422, 450);
    WaitFor(turned(0.5f));
    os::sleepms(300);
    Move(795, 450);
    WaitFor([] { return PointerAt(400, 300); });
    os::sleepms(100);
    Move(422, 300);
    WaitFor(turned(1.5f));
    Press(false, SDL_BUTTON_LEFT, 422, 300);
  });
  EXPECT_TRUE(arc_->MouseDown(400, 450, 0));
  // The two moves of 22 pixels to the right: the step that reached the edge
  // is read as the centre, and the jump back there is no movement either.
  EXPECT_NEAR(AimDirection() - picked, -2.0f * kDeg, 0.3f * kDeg);
}

// (A lost focus lets go of the held button in the os layer, which ends
// the same loop: SdlInput.LosingTheFocusLetsGoOfHeldKeysAndButtons.)
TEST_F(ArcInput, ADragEndsWhenTheWindowClosesWithoutARelease) {
  Hold(SDL_BUTTON_LEFT, 400, 450);
  Player player([] {
    os::sleepms(80);
    os::postmessage(gMainWindow, os::WM_CLOSE, 0, 0);
  });
  const uint32_t t0 = os::ticks();
  EXPECT_TRUE(arc_->MouseDown(400, 450, 0));
  EXPECT_LT(os::ticks() - t0, 1500u);
  os::Msg m;
  bool closeLeft = false;
  while (os::peekmessage(&m, 0, 0, 0, os::PM_REMOVE)) closeLeft |= m.message == os::WM_CLOSE;
  EXPECT_TRUE(closeLeft) << "the close is left for the main loop";
}

TEST_F(ArcInput, KeepAimInViewMovesOnlyAnAimOffTheScreenIntoTheView) {
  const Vec3 onScreen = gAimPoint;
  EXPECT_EQ(arc_->KeepAimInView(&gMainCamera), 0);
  EXPECT_EQ(gAimPoint, onScreen);
  // Behind the golfer: turned into the camera's heading, as far from the ball.
  gAimPoint = ball_->position + Vec3{30.0f, 60.0f, 0.0f};
  const float r = AimDistance();
  EXPECT_EQ(arc_->KeepAimInView(&gMainCamera), 1);
  EXPECT_NEAR(AimDistance(), r, 0.01f);
  const float view = ArcDirectionOf(-gMainCamera.sinHeading, -gMainCamera.cosHeading);
  EXPECT_NEAR(std::remainder(AimDirection() - view, 2.0f * 3.14159265f), 0.0f, 1e-3f);
  int32_t x = 0, y = 0;
  Camera::ProjectToScreen(&gMainCamera, gAimPoint, &x, &y);
  EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
  EXPECT_EQ(arc_->shown, 0) << "hidden until the next refresh";
}
