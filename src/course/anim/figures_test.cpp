// The golfer's swing and the resting ball as the list runs them, drawn over
// the Drawn page against its depth and taken off again from the Erase page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/res/testfiles.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "app/util/memory.h"
#include "course/anim/anim_list.h"
#include "course/load/scorecard_testing.h"
#include "course/anim/ball_animation.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/golfer_animation.h"
#include "course/anim/impact_effects.h"
#include "course/view/blimp_cam.h"
#include "course/view/shot_camera.h"
#include "course/terrain/terrain.h"
#include "course/view/camera.h"
#include "course/view/camera_testing.h"
#include "course/view/game_view.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/window.h"
#include "round/game/game.h"
#include "round/game/shot_results.h"
#include "round/physics/launch.h"
#include "round/player/clubs.h"
#include "round/player/golfer_art.h"
#include "roundui/in_round_screen.h"
#include "os/msgbox.h"
#include "round/physics/ball_state.h"
#include "round/player/player.h"
#include "tools/mkdata/effect_art.h"
#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/ui_archive.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

constexpr int32_t kW = 320, kH = 240;
constexpr uint16_t kGround = 0x07E0;

// The three pages over windows of our own, a flat camera over the origin,
// and a player standing there.
class Figures : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    ownRows_ = !rowpoolexists();
    if (ownRows_) initrow();
    ownScratch_ = !gScaledDrawScratch && CreateScratchWindow();
    for (OffscreenBuffer& b : gOffscreens) saved_.push_back(b);
    for (int k = 0; k < 3; ++k) {
      gOffscreens[k] = OffscreenBuffer{};
      gOffscreens[k].window = createwindowq(kW, kH, 16, 0);
      gOffscreens[k].zbuffer = createwindowq(kW, kH, 16, 0);
      gOffscreens[k].rect = Rect{0, 0, kW, kH};
      Fill(&gOffscreens[k], kGround, 0xfffe);
    }
    gDrawnOffscreen = 0, gAuxOffscreen = 1, gEraseOffscreen = 2;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) clean_.push_back(At(gOffscreens[0].window, x, y));
    savedScreen_[0] = gScreenWidth, savedScreen_[1] = gScreenHeight;
    gScreenWidth = kW, gScreenHeight = kH;
    camera_.focus = {0.0f, 0.0f, 0.0f};
    Camera::SetViewport(&camera_, Rect{0, 0, kW, kH}, 1, 1);
    Camera::SetHeadingAndUpdate(&camera_, 0);
    Camera::PlaceBehind(&camera_);
    gViewCamera = &camera_;
    LoadDefaultGolferProfiles();
    player_ = new Player;
    player_->golferId = 0;
    player_->ballLiePoint = camera_.focus;
    gCurPlayer = player_;
    ClearAnimations();
  }
  void TearDown() override {
    ClearAnimations();
    gCurPlayer = nullptr;
    delete player_;
    gScreenWidth = savedScreen_[0], gScreenHeight = savedScreen_[1];
    for (int k = 0; k < 3; ++k) {
      disposewindow(gOffscreens[k].window);
      disposewindow(gOffscreens[k].zbuffer);
      gOffscreens[k] = saved_[size_t(k)];
    }
    // Both live in the memory that goes with the test.
    if (ownScratch_) FreeScratchWindow();
    if (ownRows_) termrow();
    TempInstall::TearDown();
  }
  static void Fill(OffscreenBuffer* b, uint16_t colour, uint16_t depth) {
    for (Window* w : {b->window, b->zbuffer}) {
      setwindow(w);
      clearwindow(w == b->window ? colour : depth);
      releasewindow();
    }
  }
  static uint16_t At(const Window* w, int32_t x, int32_t y) {
    uint16_t v;
    std::memcpy(&v, w->base + w->rowtable[y] + w->coltable[x], 2);
    return v;
  }
  // The Drawn page's pixels that differ from what it held after the set-up.
  int Changed(const Window* w) {
    int n = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) n += At(w, x, y) != clean_[size_t(y) * kW + size_t(x)];
    return n;
  }
  bool Differs(const Window* w, int32_t x, int32_t y) { return At(w, x, y) != clean_[size_t(y) * kW + size_t(x)]; }
  // The installation's art for the first golfer: every group, both views.
  void WriteArt() {
    for (int group = 0; group < kSwingKinds; ++group)
      for (int entry = 0; entry < 2; ++entry) {
        const SwingImageEntry* e = GetSwingArtEntry(0, group, entry);
        const int32_t* swing = gGolferProfiles.figure[0];
        const std::string folder = entry == 0 ? "install/DATA/GOLFER/" : "install/DATA/GOLFER/PIP/";
        // The putts carry their reactions after the swing, as the builder's.
        Put(folder + e->file,
            mkdata::shapebankbytes(mkdata::golferswingbank(group, entry ? mkdata::GolferView::front : mkdata::GolferView::back,
                                                           e->frames, swing[kSwingImpactBack + entry] & 0xFFFF,
                                                           swing[kSwingFrameHeight],
                                                           group >= 3 ? mkdata::kPuttReactionFrames : 0)));
      }
  }
  std::vector<OffscreenBuffer> saved_;
  int32_t savedScreen_[2] = {};
  cameratest::KeptCameras cameras_;  // the tests move them
  bool ownRows_ = false, ownScratch_ = false;
  std::vector<uint16_t> clean_;
  Camera camera_{};
  Player* player_ = nullptr;
};

TEST_F(Figures, TheSwingIsListedHeldWithItsBallPlaysWhenReleasedAndLaunchesTheBallAtImpact) {
  WriteArt();
  ASSERT_EQ(player_->StartGolferAnimation(&camera_, SWING_NORMAL, 0), ERR_NONE);
  GolferAnimation* figure = player_->animations[0];
  EXPECT_EQ(GetListedAnimation(13), figure);
  EXPECT_EQ(GetListedAnimation(1), player_->ballAnimation);
  EXPECT_EQ(figure->hold, 1);
  EXPECT_EQ(player_->ballAnimation->hold, 1);
  EXPECT_EQ(figure->ball, player_->ballAnimation);
  // Primed: the address frame stands at the ball.
  EXPECT_EQ(figure->frame, 1);
  EXPECT_GT(Changed(gOffscreens[gDrawnOffscreen].window), 200);
  const Rect address = figure->drawnRect;
  EXPECT_LE(address.left, figure->screenX);
  EXPECT_GE(address.right, figure->screenX);
  EXPECT_NEAR(address.bottom, figure->screenY, 40) << "the figure stands at the lie point";

  // Held, nothing advances.
  RunAnimationsNow();
  EXPECT_EQ(figure->frame, 1);
  player_->StartSwingEffects();
  EXPECT_EQ(figure->hold, 0);
  int passes = 0;
  while (AnimationsBusy() && passes < 500) {
    SetAnimationsClock(0);  // every pass advances a frame
    RunAnimationsNow();
    ++passes;
    if (figure->frame >= figure->impactFrame) EXPECT_EQ(figure->ballLaunched, 1);
    else EXPECT_EQ(figure->ballLaunched, 0);
  }
  EXPECT_EQ(figure->frame, figure->frameCount);
  EXPECT_GE(passes, figure->frameCount - 1);
  EXPECT_EQ(figure->IsFinished(), 1);
  EXPECT_EQ(player_->ballAnimation->hold, 0) << "released at impact";
}

// A long holed putt from the built bank: the ball goes at the table's impact
// frame, the figure waits at the end of the swing while the ball rolls and,
// once it has dropped, plays the reaction frames to the bank's end.
TEST_F(Figures, AQualifyingPuttLaunchesAtImpactWaitsForTheBallAndThenReacts) {
  WriteArt();
  scorecardtest::ParFourCard card;
  player_->club = 16;
  gLandingPoint = Vec3{0.0f, -40.0f, 0.0f};  // far beyond any holed-putt radius
  ASSERT_EQ(player_->StartGolferAnimation(&camera_, SWING_HOLED_PUTT, 0), ERR_NONE);
  GolferAnimation* figure = player_->animations[0];
  const int32_t swingEnd = figure->frameCount;
  ASSERT_EQ(int32_t(figure->bank->imageCount), swingEnd + mkdata::kPuttReactionFrames);
  EXPECT_EQ(figure->impactFrame, gGolferProfiles.figure[0][kSwingImpactBack] & 0xFFFF);
  player_->StartSwingEffects();
  player_->ball.position = Vec3{0.0f, -20.0f, 0.0f};
  player_->ball.motion = MOTION_MOVING;
  int passes = 0;
  while (passes < 300 && figure->frame < swingEnd) {
    SetAnimationsClock(0);
    RunAnimationsNow();
    ++passes;
    EXPECT_EQ(figure->ballLaunched, figure->frame >= figure->impactFrame ? 1 : 0) << figure->frame;
  }
  EXPECT_EQ(figure->reactionPauseFrame, swingEnd);
  EXPECT_EQ(figure->frameCount, swingEnd + mkdata::kPuttReactionFrames);
  // Rolling toward the pin at the origin: held at the end of the swing.
  for (int k = 0; k < 20; ++k) {
    player_->ball.position.y += 0.5f;
    SetAnimationsClock(0);
    RunAnimationsNow();
  }
  EXPECT_EQ(figure->frame, swingEnd);
  EXPECT_EQ(figure->hold, 1);
  EXPECT_EQ(AnimationsBusy(), 1) << "the shot waits for the reaction";
  // Dropped: the reaction plays to the end.
  player_->ball.flags |= BALL_HOLED;
  for (int k = 0; k < 100 && AnimationsBusy(); ++k) {
    SetAnimationsClock(0);
    RunAnimationsNow();
  }
  EXPECT_EQ(figure->reactionReleased, 1);
  EXPECT_EQ(figure->frame, swingEnd + mkdata::kPuttReactionFrames);
  EXPECT_EQ(figure->IsFinished(), 1);
}

// The club's impact as the swing starts it: a divot from the fairway at the
// ball, its spot kept for the shot; sand from the sand; nothing off the tee
// with the driver or on the green with the putter. The effect waits unseen
// for the impact frame and is given to the following shot camera.
TEST_F(Figures, TheSwingStartsTheDivotOrSandAtTheBallAndReleasesItAtImpact) {
  WriteArt();
  ASSERT_TRUE(mkdata::writeeffectart(dir_ + "/install"));
  const FileSpec savedUi = gUiDir;
  gUiDir = gInstallDir;
  FileSpec::AppendPath(&gUiDir, "DATA|UI");
  gMainCamera = camera_;
  gViewCamera = &gMainCamera;
  player_->ballLiePoint = Vec3{0.5f, -1.0f, 0.0f};
  const struct {
    const char* what;
    uint8_t club, lie;
    float aim;
    int32_t kind;
  } cases[] = {
      {"a 7 iron from the fairway", CLUB_7_IRON, LIE_FAIRWAY, 120.0f, kImpactDivot},
      {"a wedge from the sand", CLUB_SAND_WEDGE, LIE_SAND, 20.0f, kImpactSand},
      {"the driver off the tee", CLUB_DRIVER, LIE_TEE, 250.0f, -1},
      {"the putter on the green", CLUB_PUTTER, LIE_GREEN, 120.0f, -1},
  };
  for (const auto& c : cases) {
    ClearAnimations();
    ClearShotSpots();
    player_->club = c.club;
    player_->ball.swingResult = 0;
    gShotTimeScale = c.aim;
    gGalleryCam.live = 1;
    gShotCamera = &gGalleryCam;
    ShotCamera::ClearTargets();
    ASSERT_EQ(player_->StartGolferAnimation(&gMainCamera, SWING_NORMAL, 0), ERR_NONE) << c.what;
    player_->ball.SetLie(c.lie);  // the flat test ground has no lies of its own
    GolferAnimation* figure = player_->animations[0];
    EXPECT_EQ(player_->StartSwingEffects(), 0);
    if (c.kind < 0) {
      EXPECT_EQ(figure->effect, nullptr) << c.what;
      EXPECT_EQ(ShotCamera::GetTarget(0), nullptr) << c.what;
      EXPECT_EQ(gShotSpotCount, 0u) << c.what;
      continue;
    }
    ImpactEffect* effect = GetImpactEffect(c.kind);
    ASSERT_EQ(figure->effect, effect) << c.what;
    EXPECT_EQ(effect->viewCamera, &gMainCamera);
    EXPECT_EQ(effect->screenPos.x, figure->screenX) << "where the club meets the ground";
    EXPECT_EQ(effect->screenPos.y, figure->screenY);
    EXPECT_EQ(effect->hold, 1) << "held until the impact frame";
    EXPECT_EQ(ShotCamera::GetTarget(0), effect) << c.what;
    EXPECT_EQ(ShotCamera::GetTargetKind(0), c.kind);
    EXPECT_EQ(ShotCamera::GetTargetPoint(0), player_->ballLiePoint);
    if (c.kind == kImpactDivot) {
      ASSERT_EQ(gShotSpotCount, 1u) << "the divot's spot";
      EXPECT_EQ(gShotSpots[0].point, player_->ballLiePoint);
      EXPECT_EQ(gShotSpots[0].tag, 0u);
    } else {
      EXPECT_EQ(gShotSpotCount, 0u) << c.what;
    }
    for (int passes = 0; passes < 500 && figure->frame < figure->impactFrame; ++passes) {
      EXPECT_EQ(effect->hold, 1) << figure->frame;
      SetAnimationsClock(0);
      RunAnimationsNow();
    }
    EXPECT_EQ(effect->hold, 0) << "released at impact: " << c.what;
  }
  gShotCamera = nullptr;
  gGalleryCam.live = 0;
  ShotCamera::ClearTargets();
  ClearAnimations();
  CloseImpactEffects();
  for (SpriteBank& b : gImpactBanks) SpriteBank::Free(&b);
  ClearShotSpots();
  gShotTimeScale = 0.0f;
  gUiDir = savedUi;
}

TEST_F(Figures, TheFigureHidesBehindNearerDepthAndIsErasedFromTheErasePage) {
  WriteArt();
  // Nearer than anything the figure could be: the top half of the page.
  Window* z = gOffscreens[gDrawnOffscreen].zbuffer;
  setwindow(z);
  setclip(0, 0, kW, kH / 2);
  clearwindow(0x8002);
  resetclip();
  releasewindow();
  ASSERT_EQ(player_->StartGolferAnimation(&camera_, SWING_NORMAL, 0), ERR_NONE);
  const Window* w = gOffscreens[gDrawnOffscreen].window;
  int top = 0, bottom = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      if (Differs(w, x, y)) (y < kH / 2 ? top : bottom)++;
  EXPECT_EQ(top, 0);
  EXPECT_GT(bottom, 100);
  player_->animations[0]->Erase();
  EXPECT_EQ(Changed(w), 0);
  EXPECT_EQ(player_->animations[0]->drawn, 0);
}

// Without an inset, a shot camera that follows the shot swings a second
// figure from the main camera's place, its own sprite kept off the main
// view: not even its first, primed frame stands over the golfer there.
TEST_F(Figures, AShotCamerasHiddenFigureNeverStandsOverTheMainViewsGolfer) {
  WriteArt();
  // The front view of the normal swing, as the full view's folder holds it
  // too (the figure for the main camera's place is not the inset's).
  const SwingImageEntry* front = GetSwingArtEntry(0, 0, 1);
  const int32_t* swing = gGolferProfiles.figure[0];
  Put(std::string("install/DATA/GOLFER/") + front->file,
      mkdata::shapebankbytes(mkdata::golferswingbank(0, mkdata::GolferView::front, front->frames,
                                                     swing[kSwingImpactFront] & 0xFFFF, swing[kSwingFrameHeight], 0)));
  os::setmessageboxcapture([](const char*, const char*, unsigned) { return os::IDCANCEL; });
  const int32_t pip = gPip1On;
  ShotCamera* const shotCamera = gShotCamera;
  Camera inset{};
  gInsetCamera = &inset;
  gMainCamera = camera_;
  gViewCamera = &gMainCamera;
  // The main figure alone, as the page shows it.
  ASSERT_EQ(player_->StartGolferAnimation(&gMainCamera, SWING_NORMAL, 0), ERR_NONE);
  const Window* w = gOffscreens[gDrawnOffscreen].window;
  const int alone = Changed(w);
  ASSERT_GT(alone, 200);
  player_->animations[0]->Erase();
  ASSERT_EQ(Changed(w), 0);
  ClearAnimations();

  gPip1On = 0;
  gShotCamera = &gBlimpCam;
  gBlimpCam.live = 1;
  ASSERT_EQ(player_->StartShotFigures(SWING_NORMAL), ERR_NONE);
  GolferAnimation* second = player_->animations[1];
  ASSERT_NE(second, nullptr);
  const Rect& r = second->drawnRect;
  EXPECT_FALSE(second->drawn && r.right > 0 && r.left < kW && r.bottom > 0 && r.top < kH)
      << "the second figure drawn at " << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
  EXPECT_EQ(Changed(w), alone) << "the main view shows its own golfer only";
  gBlimpCam.live = 0;
  gShotCamera = shotCamera;
  gPip1On = pip;
  os::setmessageboxcapture({});
}

TEST_F(Figures, TheRestingBallIsDrawnFromItsBanksAtItsSizeAndTakenOffAgain) {
  // The builder's ui.viv, read as the in-round screen reads it.
  mkdata::writeuiarchive(dir_ + "/install");
  FileSpec ui = gInstallDir;
  FileSpec::AppendPath(&ui, "DATA|UI");
  ASSERT_EQ(LoadInRoundImages(&ui), ERR_NONE);
  BallAnimation& ball = *player_->ballAnimation;
  ball.LoadShapes();
  ASSERT_NE(ball.ballBank, nullptr);
  for (int32_t size = 1; size <= kBallImageSizes; ++size) {
    const uint8_t* im = ball.GetBallImage(size, 0);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im[4] | im[5] << 8, size);
  }
  EXPECT_EQ(ball.GetBallImage(20, 0), ball.GetBallImage(9, 0)) << "held to the largest";

  // A ball on the fairway 2 yards in front of the focus: nearer than the
  // cleared depth, so it is drawn.
  player_->ball.position = {0.0f, -2.0f, 0.0f};
  player_->ball.flags = BALL_ON_GROUND | LIE_FAIRWAY;
  Rect expected{};
  BallAnimation::GetBallScreenRect(&camera_, player_->ball.position, &expected, 0);
  int done = 0;
  ball.Update(&done, 10);
  const Window* w = gOffscreens[gDrawnOffscreen].window;
  EXPECT_GT(Changed(w), 0);
  EXPECT_EQ(ball.mainBall.drawn, 1);
  EXPECT_EQ(ball.mainBall.rect.left, expected.left);
  EXPECT_EQ(ball.mainBall.rect.bottom, expected.bottom);
  EXPECT_EQ(done, 1) << "a resting ball is not busy";
  ball.Erase();
  EXPECT_EQ(Changed(w), 0);

  // In the rough it shows the half-hidden image and no shadow.
  player_->ball.SetLie(LIE_ROUGH);
  EXPECT_EQ(ball.UsesRoughImage(), 1);
  ball.Update(&done, 20);
  EXPECT_EQ(ball.mainShadow.drawn, 0);
  EXPECT_EQ(ball.mainBall.drawn, 1);
  // Holed or in water it is not drawn.
  ball.Erase();
  player_->ball.flags |= BALL_HOLED;
  ball.Update(&done, 30);
  EXPECT_EQ(Changed(w), 0);
  ball.ReleaseShapes();
  FreeInRoundImages();
}

}  // namespace

namespace {

TEST_F(Figures, TheCaddieStandsAtThePinFromCachedPicturesAndGoesWhenStopped) {
  for (int n : {1, 2})
    for (const bool front : {true, false}) {
      char name[16];
      std::snprintf(name, sizeof name, "c%d%c.fsh", n, front ? 'f' : 'b');
      Put(std::string("install/DATA/GOLFER/") + name, mkdata::shapebankbytes(mkdata::caddiebank(front, 200)));
    }
  Game game;
  gGame = &game;
  CaddieSprite* c = ShowCaddie(&camera_, 1, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gCaddieSprite, c);
  Vec3 pin{};
  game.GetPinPosition(&pin);
  int32_t px = 0, py = 0;
  Camera::ProjectToScreen(&camera_, pin, &px, &py);
  EXPECT_EQ(c->screenX, px);
  EXPECT_EQ(c->screenY, py);
  EXPECT_EQ(c->hold, 1);
  SpriteBank* first = c->bank;
  // The same number again: the cached pictures; another number: others.
  EXPECT_EQ(ShowCaddie(&camera_, 1, 1)->bank, first);
  EXPECT_EQ(LoadCaddieBank(c, 1, 1, 0), first);
  ASSERT_NE(LoadCaddieBank(c, 2, 1, 0), nullptr);
  EXPECT_EQ(LoadCaddieBank(c, 3, 1, 0), nullptr) << "no pictures for caddie 3";

  // Drawn at the pin, standing on it.
  c = ShowCaddie(&camera_, 1, 1);
  ASSERT_EQ(AddAnimation(ANIM_SPRITE, c, 0, 0, 1), 0);
  int done = 0;
  c->Update(&done, 0);
  EXPECT_EQ(c->drawn, 1);
  EXPECT_NEAR(c->drawnRect.bottom, py, 2);
  // Stopping it deletes it and takes it off the list.
  StopAnimation(c);
  EXPECT_EQ(gCaddieSprite, nullptr);
  for (int k = 0; k < kAnimationEntries; ++k) EXPECT_NE(GetListedAnimation(k), static_cast<Animation*>(c));
  EXPECT_EQ(ShowCaddie(&camera_, 7, 0), nullptr) << "a number without pictures shows no caddie";
  EXPECT_EQ(gCaddieSprite, nullptr);
  FreeCaddieSprites();
  gGame = nullptr;
}

// The caddie of the landing spot's window (the swapped views of a reverse
// replay put the golfer and his caddie there) stands at the pin as that
// window shows it: at the window's place, twice the size like the golfer
// there, and cut off at the window's edge; never at the window's own
// coordinates over the full view.
TEST_F(Figures, TheInsetsCaddieStandsAtThePinInTheWindowAtTwiceTheSize) {
  Put("install/DATA/GOLFER/PIP/c1f.fsh", mkdata::shapebankbytes(mkdata::caddiebank(true, 200)));
  Game game;
  gGame = &game;
  game.SetPip2Mode(PIP2_TO_LIE);
  Camera inset = camera_;
  Camera::SetViewport(&inset, Rect{0, 0, kInsetWindow.right - kInsetWindow.left, kInsetWindow.bottom - kInsetWindow.top},
                      1, 1);
  Camera::PlaceBehind(&inset);
  Vec3 pin{};
  game.GetPinPosition(&pin);
  int32_t px = 0, py = 0, tx = 0, ty = 0;
  Camera::ProjectToScreen(&inset, pin, &px, &py);
  Camera::ProjectToScreen(&inset, Vec3{pin.x, pin.y, pin.z + 2.0f}, &tx, &ty);
  ASSERT_TRUE(px >= 0 && py >= 0 && px < kW && py < kH) << "the pin's point in the window lies on the page";
  const int32_t single = int32_t(std::lround(std::max(4.0f, float(std::abs(py - ty))) / 200.0f * 65536.0f));

  CaddieSprite* c = ShowCaddie(&inset, 1, 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(gInsetCaddieSprite, c);
  EXPECT_EQ(c->screenX, px + kInsetWindow.left);
  EXPECT_EQ(c->screenY, py + kInsetWindow.top);
  EXPECT_EQ(c->scale, 2 * single);
  ASSERT_EQ(AddAnimation(ANIM_SPRITE, c, 0, 0, 1), 0);
  int done = 0;
  c->Update(&done, 0);
  EXPECT_EQ(Changed(gOffscreens[gDrawnOffscreen].window), 0) << "nothing of him over the full view";
  FreeCaddieSprites();
  gGame = nullptr;
}

// What stands in front of a figure on the Drawn page alone (a window's
// frame and shadow, drawn at the nearest depth after the figure) stays
// when the figure is taken off: only the pixels it could have covered come
// back from the Erase page. The golfer and the caddie alike.
TEST_F(Figures, WhatStandsInFrontOfAFigureStaysWhenTheFigureIsErased) {
  WriteArt();
  Put("install/DATA/GOLFER/c1f.fsh", mkdata::shapebankbytes(mkdata::caddiebank(true, 200)));
  Game game;
  gGame = &game;
  constexpr uint16_t kFront = 0xF81F;
  for (const bool caddie : {false, true}) {
    SCOPED_TRACE(caddie ? "the caddie" : "the golfer");
    Fill(&gOffscreens[gDrawnOffscreen], kGround, 0xfffe);
    Animation* figure = nullptr;
    if (caddie) {
      CaddieSprite* c = ShowCaddie(&camera_, 1, 1);
      ASSERT_NE(c, nullptr);
      int done = 0;
      c->Update(&done, 0);
      figure = c;
    } else {
      ASSERT_EQ(player_->StartGolferAnimation(&camera_, SWING_NORMAL, 0), ERR_NONE);
      figure = player_->animations[0];
    }
    ASSERT_EQ(figure->drawn, 1);
    const Rect r = figure->drawnRect;
    ASSERT_GT(r.right - r.left, 2);
    ASSERT_GT(r.bottom - r.top, 2);
    ASSERT_GT(Changed(gOffscreens[gDrawnOffscreen].window), 0);
    // A frame's edge across the middle of the figure's rectangle.
    const Rect front{r.left, (r.top + r.bottom) / 2, r.right, (r.top + r.bottom) / 2 + 1};
    OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
    FillBufferRect(drawn, front.left, front.top, front.right, front.bottom, kFront);
    setwindow(drawn->zbuffer);
    fillrect(front.left, front.top, front.right - front.left, 1, 0);
    releasewindow();
    ASSERT_EQ(figure->Erase(), ERR_NONE);
    EXPECT_EQ(figure->drawn, 0);
    int kept = 0, left = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) continue;
        if (y == front.top) kept += At(drawn->window, x, y) == kFront;
        else left += Differs(drawn->window, x, y);
      }
    EXPECT_EQ(kept, std::min(front.right, kW) - std::max(front.left, 0)) << "the frame's edge is still there";
    EXPECT_EQ(left, 0) << "and the figure is gone";
    if (caddie) StopAnimation(figure);
  }
  FreeCaddieSprites();
  gGame = nullptr;
}

// While the in-round panels are composed over the view the caddie at the
// pin is part of the composed page, and stands in its depth as the view's
// own objects do: a click on him reads the distance of the pin, not of the
// ground far behind him.
TEST_F(Figures, TheCaddieComposedIntoTheViewStandsInItsDepth) {
  Put("install/DATA/GOLFER/c1f.fsh", mkdata::shapebankbytes(mkdata::caddiebank(true, 200)));
  Game game;
  gGame = &game;
  ASSERT_NE(game.view, nullptr);
  CaddieSprite* c = ShowCaddie(&camera_, 1, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(AddAnimation(ANIM_SPRITE, c, 0, 0, 1), 0);
  ASSERT_EQ(game.view->DrawOverlay(), ERR_NONE);
  ASSERT_EQ(game.view->overlayComposed, 1);
  const OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  // A pixel of his in the composed page.
  int32_t cx = -1, cy = -1;
  for (int32_t y = 0; y < kH && cx < 0; ++y)
    for (int32_t x = 0; x < kW && cx < 0; ++x)
      if (Differs(drawn->window, x, y)) cx = x, cy = y;
  ASSERT_GE(cx, 0) << "he is in the composed page";
  EXPECT_EQ(At(drawn->zbuffer, cx, cy), uint16_t(c->depth));
  Vec3 pin{};
  game.GetPinPosition(&pin);
  const float pinDepth = Camera::WorldToCamera(&camera_, pin).z;
  const uint16_t* z = reinterpret_cast<const uint16_t*>(GetBitmapBits(drawn->zbuffer));
  // His topmost pixel: the reading leans a little toward the far ground
  // above his head, which lies some 350 yards off.
  const Vec3 k = Camera::PixelToCamera(&camera_, cx, cy, z, drawn->zbuffer->pitch);
  EXPECT_GT(k.z, pinDepth - 1.0f);
  EXPECT_LT(k.z, 2.0f * pinDepth);
  // Taken apart again, he is drawn as before, over the view's own depth.
  game.view->RemoveOverlay();
  EXPECT_EQ(c->frozen, 0);
  EXPECT_EQ(c->variant, 0);
  StopAnimation(c);
  FreeCaddieSprites();
  gGame = nullptr;
}

}  // namespace

namespace {

// Ball banks made byte by byte: a ball bank of only the two smallest
// sizes, and a shadow that is no shape bank at all.
TEST_F(Figures, HandMadeBallBanksDrawWhatTheyHoldAndNothingElse) {
  const uint8_t ballBank[] = {
      'S', 'H', 'P', 'I', 76, 0, 0, 0, 2, 0, 0, 0, 'G', 'I', 'M', 'X',  // tag, size, count, id
      'b', '0', '0', '1', 32, 0, 0, 0,                                  // size 1 at 32
      'b', '0', '0', '2', 52, 0, 0, 0,                                  // size 2 at 52
      0x7D, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,                // 32-bit, 1 x 1
      0xFF, 0xFF, 0xFF, 0xFF,                                           // white, opaque
      0x7D, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,                // 32-bit, 2 x 1
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  static_assert(sizeof ballBank == 76);
  const uint8_t notABank[] = {'J', 'U', 'N', 'K', 0, 0, 0, 0};
  mkdata::BigArchive ui;
  ASSERT_TRUE(ui.add("ball.fsh", std::vector<uint8_t>(ballBank, ballBank + sizeof ballBank)));
  ASSERT_TRUE(ui.add("ballshad.fsh", std::vector<uint8_t>(notABank, notABank + sizeof notABank)));
  Put("install/DATA/UI/ui.viv", ui.bytes());
  FileSpec folder = gInstallDir;
  FileSpec::AppendPath(&folder, "DATA|UI");
  ASSERT_EQ(LoadInRoundImages(&folder), ERR_NONE);
  EXPECT_NE(GetBallShape(0), 0);
  EXPECT_EQ(GetBallShape(1), 0) << "not a shape bank";
  EXPECT_EQ(GetBallShape(2), 0) << "not in the archive";
  BallAnimation& ball = *player_->ballAnimation;
  ball.LoadShapes();
  ASSERT_NE(ball.GetBallImage(2, 0), nullptr);
  EXPECT_EQ(ball.GetBallImage(2, 0)[4], 2);
  EXPECT_EQ(ball.GetBallImage(5, 0), ball.GetBallImage(2, 0)) << "a size the bank lacks: its largest";
  EXPECT_EQ(ball.GetShadowImage(1), nullptr);
  EXPECT_EQ(ball.GetBallImage(1, 1), nullptr) << "no rough bank";
  // Far enough for a small ball, which draws without its shadow; a larger
  // one draws nothing.
  player_->ball.flags = BALL_ON_GROUND | LIE_FAIRWAY;
  for (float y : {-60.0f, -3.0f}) {
    player_->ball.position = {0.0f, y, 0.0f};
    int done = 0;
    ball.Update(&done, 1);
    Rect r{};
    BallAnimation::GetBallScreenRect(&camera_, player_->ball.position, &r, 0);
    EXPECT_EQ(ball.mainBall.drawn, r.right - r.left <= 2 ? 1 : 0) << y;
    EXPECT_EQ(ball.mainShadow.drawn, 0) << y;
    ball.Erase();
  }
  EXPECT_EQ(Changed(gOffscreens[gDrawnOffscreen].window), 0);
  ball.ReleaseShapes();
  FreeInRoundImages();
}

}  // namespace
