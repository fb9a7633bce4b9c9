#include "round/player/golfer_art.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/res/course_data.h"
#include "app/res/testfiles.h"
#include "app/util/cursor.h"
#include "course/anim/anim_list.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/golfer_animation.h"
#include "course/anim/sprite_depth.h"
#include "course/load/hole_description.h"
#include "course/view/camera.h"
#include "round/physics/launch.h"
#include "round/physics/physics_testing.h"
#include "round/player/player.h"
#include "tests/support/box_capture.h"
#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

// Swing banks written into a throw-away installation and disc.
class SwingFrames : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    LoadDefaultGolferProfiles();
    golfer.golferId = kFirstProGolferId;  // a professional: the table's rates
  }
  void TearDown() override {
    gGame = nullptr;
    TempInstall::TearDown();
  }
  // A bank of frames frames of the group's swing at folder (below the root).
  void WriteBank(const std::string& folder, const char* name, int frames, int group = 0) {
    std::filesystem::create_directories(dir_ + "/" + folder);
    ASSERT_TRUE(mkdata::writeshapebank(dir_ + "/" + folder + "/" + name,
                                       mkdata::golferswingbank(group, mkdata::GolferView::back, frames,
                                                               frames - 1, 174)));
  }
  const char* Name(int group, int entry) const { return GetSwingArtEntry(golfer.golferId, group, entry)->file; }
  uint32_t Loaded(int slot) const { return golfer.frameBanks[slot].imageCount; }
  Golfer golfer;
  Camera camera{};
};

TEST_F(SwingFrames, TheInstallationComesFirstThenTheDisc) {
  const struct {
    bool installed, onDisc;
    ErrorCode result;
    uint32_t frames;
  } cases[] = {
      {true, true, ERR_NONE, 3},
      {false, true, ERR_NONE, 5},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(dir_ + "/install/DATA/GOLFER");
    std::filesystem::remove_all(dir_ + "/disc");
    if (c.installed) WriteBank("install/DATA/GOLFER", Name(0, 0), 3);
    if (c.onDisc) WriteBank("disc/QRFPRO/DATA/GOLFER", Name(0, 0), 5);
    golfer.animations[0]->Close();
    EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_NORMAL, &camera, 0, 0, 0), c.result);
    EXPECT_EQ(Loaded(0), c.frames);
    EXPECT_EQ(golfer.animations[0]->viewCamera, &camera);
    EXPECT_EQ(golfer.animations[0]->frameCount, kSwingGroupFrames[0]) << "the art entry's count";
    EXPECT_EQ(Golfer::LocateArtFiles(golfer.golferId), 1);
  }
}

TEST_F(SwingFrames, EscapeAtTheDiscPromptEndsTheSearchWithError28) {
  fmtest::BoxCapture boxes(os::IDCANCEL);
  HideGameCursor();
  EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_NORMAL, &camera, 0, 0, 0), ERR_READ);
  EXPECT_EQ(boxes.boxes().size(), 1u) << "asked once, never again";
  EXPECT_FALSE(IsGameCursorVisible()) << "the cursor's visibility is put back";
  EXPECT_FALSE(golfer.animations[0]->HoldsFrames());
  EXPECT_EQ(Golfer::LocateArtFiles(golfer.golferId), 0);
  EXPECT_EQ(boxes.boxes().size(), 1u) << "locating the art never prompts";
}

TEST_F(SwingFrames, ThePromptIsAskedUntilTheDiscHoldsTheFile) {
  int asked = 0;
  os::setmessageboxcapture([&](const char*, const char*, unsigned) {
    if (++asked == 2) WriteBank("disc/QRFPRO/DATA/GOLFER", Name(0, 0), 4);
    return os::IDOK;
  });
  EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_NORMAL, &camera, 0, 0, 0), ERR_NONE);
  os::setmessageboxcapture(nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Loaded(0), 4u);
}

TEST_F(SwingFrames, TheSecondViewAndTheSingleFramesHaveTheirFolders) {
  WriteBank("install/DATA/GOLFER/PIP", Name(4, 1), 40, 4);
  WriteBank("install/DATA/GOLFER/SINGLE", Name(2, 0), 1, 2);
  WriteBank("install/DATA/GOLFER", Name(2, 0), 6, 2);
  // Kind 9: the holed putt's front view into slot 1, from the pip set.
  EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 1, SWING_HOLED_PUTT + 1, &camera, 0, 1, 0), ERR_NONE);
  EXPECT_EQ(golfer.swingKind[1], 9);
  EXPECT_EQ(Loaded(1), 40u);
  const GolferAnimation& f = *golfer.animations[1];
  EXPECT_EQ(f.reactionMode, 1);
  EXPECT_EQ(f.impactFrame, gGolferProfiles.figure[golfer.golferId][kSwingImpactFront]);
  EXPECT_EQ(f.reactionRadius, float(gGolferProfiles.figure[golfer.golferId][kSwingHoledPuttRadius]) / 65536.0f);
  EXPECT_EQ(f.reactionNearDistance, 1.0f) << "12 frames after the impact";
  EXPECT_EQ(f.frameRate, uint32_t(gGolferProfiles.figure[golfer.golferId][kSwingRateFront]) << 16);
  // The single back view of the short swing.
  EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_SHORT, &camera, 0, 0, 1), ERR_NONE);
  EXPECT_EQ(Loaded(0), 1u);
  EXPECT_EQ(golfer.animations[0]->reactionNearDistance, -1.0f);
  // A human figure plays its short swings at 15 a second.
  golfer.golferId = 1;
  golfer.animations[0]->Close();
  WriteBank("install/DATA/GOLFER", Name(2, 0), 6, 2);
  EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_SHORT, &camera, 0, 0, 0), ERR_NONE);
  EXPECT_EQ(golfer.animations[0]->frameRate, 15u << 16);
}

// A course's own table may hold fewer professionals than the one a person
// chose a figure from: the golfer is drawn and swings as the first figure
// (no figure on the tee and error 28 at the swing, which ended the program),
// and keeps the figure chosen.
TEST_F(SwingFrames, AFigurePastTheCoursesTableIsDrawnAsTheFirstOne) {
  gGolferProfiles = AltGolferProfiles();
  const int32_t past = GetProfileGolferCount();
  ASSERT_LT(past, kMaxProfileGolfers);
  struct Case {
    const char* what;
    int32_t id, row;
  } cases[] = {{"the last of the table", past - 1, past - 1},
               {"past the table", past, 0},
               {"the default golfer's", kMaxProfileGolfers - 4, 0},
               {"a negative id", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(GetFigureRow(c.id), c.row);
    std::filesystem::remove_all(dir_ + "/install/DATA/GOLFER");
    golfer.golferId = c.row;
    WriteBank("install/DATA/GOLFER", Name(0, 0), 3);
    golfer.golferId = c.id;
    golfer.animations[0]->Close();
    EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_NORMAL, &camera, 0, 0, 0), ERR_NONE);
    EXPECT_EQ(Loaded(0), 3u);
    EXPECT_EQ(Golfer::LocateArtFiles(c.id), 1) << "its art is found where the swing finds it";
    EXPECT_EQ(golfer.animations[0]->impactFrame, gGolferProfiles.figure[c.row][kSwingImpactBack] & 0xFFFF);
    golfer.swingScale[0] = 0;
    golfer.SetFigureScale(0, 300.0f, 200.0f);
    EXPECT_GT(golfer.swingScale[0], 0) << "scaled by the figure drawn";
    EXPECT_EQ(golfer.golferId, c.id) << "the figure chosen stays";
  }
  LoadDefaultGolferProfiles();
}

TEST_F(SwingFrames, LoadedFramesStayWhileTheFigureHoldsThem) {
  WriteBank("install/DATA/GOLFER", Name(0, 0), 3);
  ASSERT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_NORMAL, &camera, 0, 0, 0), ERR_NONE);
  std::filesystem::remove_all(dir_ + "/install/DATA/GOLFER");
  EXPECT_EQ(Golfer::LoadSwingFrames(&golfer, 0, SWING_NORMAL, &camera, 0, 0, 0), ERR_NONE) << "no search";
  golfer.ReleaseArt();
  EXPECT_FALSE(golfer.animations[0]->HoldsFrames());
}

TEST(SwingArt, GroupsOfSwingKinds) {
  const struct {
    int32_t kind, group;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {5, 2}, {6, 3}, {9, 4}, {10, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(SwingGroupOf(c.kind), c.group) << c.kind;
}

TEST(SpriteDepths, FarNearAndBehind) {
  Camera cam{};
  cam.focus = {0.0f, 0.0f, 0.0f};
  cam.eyeDistance = 0.0f;
  Camera::SetHeadingAndUpdate(&cam, 0);  // looking along -y
  const Vec3 eye{cam.eye[0], cam.eye[1], cam.eyeHeight};
  const struct {
    float ahead;
    uint16_t main, second;
  } cases[] = {
      {400.0f, 0xFFFE, 0x7FFE},
      {350.0f, 0xFFFE, 0x7FFE},
      {0.0f, 0x8000, 0x0000},
      {-5.0f, 0x8000, 0x0000},
      {35.0f, uint16_t(0x8000 | ((int32_t(35.0f * 65536.0f) / 700) & 0x7FFE)),
       uint16_t((int32_t(35.0f * 65536.0f) / 700) & 0x7FFE)},
  };
  for (const auto& c : cases) {
    const Vec3 p{eye.x, eye.y - c.ahead, eye.z};
    EXPECT_EQ(SpriteDepth(&cam, p, 0), c.main) << c.ahead;
    EXPECT_EQ(SpriteDepth(&cam, p, 1), c.second) << c.ahead;
    EXPECT_EQ(SpriteDepth(&cam, p, 0) & 1, 0);
  }
}

TEST(ImpactEffects, DivotsAndSand) {
  PhysicsHole hole;
  Player& p = hole.player;
  const struct {
    const char* what;
    uint8_t club, lie;
    int32_t swingResult;
    float aim;
    int32_t shown, other;
  } cases[] = {
      {"a 7 iron from the fairway to 61 yards", CLUB_7_IRON, LIE_FAIRWAY, 0, 61.0f, IMPACT_DIVOT, IMPACT_DIVOT_SECOND},
      {"a 6 iron to 61 yards", CLUB_6_IRON, LIE_FAIRWAY, 0, 61.0f, IMPACT_NONE, IMPACT_NONE},
      {"a 6 iron struck with result 1", CLUB_6_IRON, LIE_FAIRWAY, 1, 61.0f, IMPACT_DIVOT, IMPACT_DIVOT_SECOND},
      {"a 7 iron to 60 yards", CLUB_7_IRON, LIE_ROUGH, 0, 60.0f, IMPACT_NONE, IMPACT_NONE},
      {"a wedge off the tee", CLUB_PITCHING_WEDGE, LIE_TEE, 0, 100.0f, IMPACT_DIVOT, IMPACT_DIVOT_SECOND},
      {"result -1", CLUB_7_IRON, LIE_FAIRWAY, -1, 100.0f, IMPACT_NONE, IMPACT_NONE},
      {"the putter", CLUB_PUTTER, LIE_FAIRWAY, 1, 100.0f, IMPACT_NONE, IMPACT_NONE},
      {"from the green", CLUB_9_IRON, LIE_GREEN, 1, 100.0f, IMPACT_NONE, IMPACT_NONE},
      {"sand splashes", CLUB_SAND_WEDGE, LIE_SAND, 0, 20.0f, IMPACT_SAND, IMPACT_SAND_SECOND},
      {"a bunker does not", CLUB_SAND_WEDGE, LIE_BUNKER, 0, 100.0f, IMPACT_NONE, IMPACT_NONE},
  };
  for (const auto& c : cases) {
    p.club = c.club;
    p.GetBallState()->SetLie(c.lie);
    p.GetBallState()->swingResult = c.swingResult;
    gShotTimeScale = c.aim;
    EXPECT_EQ(p.ImpactEffect(0), c.shown) << c.what;
    EXPECT_EQ(p.ImpactEffect(1), c.other) << c.what;
  }
  // A course that renames its classes: no splash, no divot.
  std::memcpy(gLieClassNames, kDefaultLieClassNames, sizeof gLieClassNames);
  std::snprintf(gLieClassNames[LIE_SAND], kLieNameSize, "Water");
  std::snprintf(gLieClassNames[LIE_FAIRWAY], kLieNameSize, "Wooden Plank");
  p.GetBallState()->SetLie(LIE_SAND);
  EXPECT_EQ(p.ImpactEffect(0), IMPACT_NONE);
  p.club = CLUB_7_IRON;
  p.GetBallState()->SetLie(LIE_FAIRWAY);
  p.GetBallState()->swingResult = 1;
  EXPECT_EQ(p.ImpactEffect(0), IMPACT_NONE);
  std::memcpy(gLieClassNames, kDefaultLieClassNames, sizeof gLieClassNames);
  gShotTimeScale = 0.0f;
}

}  // namespace

namespace {

TEST(FigureScales, ByTheProjectedHeightAndNeverBelowEightPixels) {
  LoadDefaultGolferProfiles();
  Golfer g;
  g.golferId = 2;
  const int32_t* swing = gGolferProfiles.figure[2];
  const double frameHeight = swing[kSwingFrameHeight], yards = swing[kSwingGolferHeight] / 65536.0;
  const struct {
    float foot, head, pixels;
  } cases[] = {{300.0f, 213.0f, 87.0f}, {300.0f, 297.0f, 8.0f}, {300.0f, 300.0f, 8.0f}, {100.0f, 400.0f, 300.0f}};
  for (const auto& c : cases) {
    g.SetFigureScale(1, c.foot, c.head);
    EXPECT_EQ(g.swingScale[1], int32_t(std::lround(c.pixels / frameHeight * 65536.0))) << c.head;
    EXPECT_EQ(g.frameScale[1], int32_t(std::lround(frameHeight / yards * 65536.0)));
  }
}

TEST(SwingEffects, ReleaseBothFiguresAndTheCaddies) {
  PhysicsHole hole;
  Player& p = hole.player;
  p.club = CLUB_DRIVER;
  p.GetBallState()->SetLie(LIE_TEE);
  Camera* const savedView = gViewCamera;
  gViewCamera = &gMainCamera;
  EXPECT_EQ(p.StartSwingEffects(), 0);
  EXPECT_EQ(p.animations[0]->impactEffect, IMPACT_NONE) << "a drive from the tee takes no divot";
  EXPECT_EQ(p.animations[0]->playing, 1);
  EXPECT_EQ(p.animations[1]->playing, 1);
  EXPECT_EQ(p.animations[0]->hold, 0);
  EXPECT_EQ(p.StopGolferAnimations(), 0);
  EXPECT_EQ(p.animations[0]->playing, 0);
  gViewCamera = savedView;
}

// When the turn passes (and before a replay) both caddies leave with the
// figures, finished or not: one still at his frames stood in the next
// golfer's view at the place he had in the last one.
TEST(SwingEffects, StoppingTheFiguresTakesBothCaddiesAway) {
  PhysicsHole hole;
  Player& p = hole.player;
  ClearAnimations();
  for (CaddieSprite** slot : {&gCaddieSprite, &gInsetCaddieSprite}) {
    *slot = new CaddieSprite;
    (*slot)->frameCount = 5;  // still playing
    ASSERT_EQ(AddAnimation(ANIM_SPRITE, *slot, 0, 0, 0), ERR_NONE);
  }
  RemoveTransientAnimations(0);
  ASSERT_NE(gCaddieSprite, nullptr) << "an unfinished caddie stays through the list's sweep";
  EXPECT_EQ(p.StopGolferAnimations(), 0);
  EXPECT_EQ(gCaddieSprite, nullptr);
  EXPECT_EQ(gInsetCaddieSprite, nullptr);
  for (int e = 0; e < kAnimationEntries; ++e) EXPECT_EQ(GetListedAnimation(e), nullptr) << "entry " << e;
  EXPECT_EQ(p.StopGolferAnimations(), 0) << "and with none there";
  ClearAnimations();
}

}  // namespace
