// The golfer at address: the depth of a figure by its distance, the page of
// each swing type, the smallest height on screen, and the plain draws that
// the composed view keeps for itself.
#include "roundui/golfer_overlay.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/res/sprite_bank.h"
#include "app/ui/live_screen_testing.h"
#include "course/view/camera.h"
#include "round/game/game.h"
#include "round/player/clubs.h"
#include "round/player/golfer_art.h"
#include "round/player/golfer_profiles.h"
#include "round/player/player.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

// A camera at the origin's ground looking toward -y.
Camera LevelCamera() {
  // The zeroed camera gets its focus, then its viewport, and last the heading. SetHeadingAndUpdate
  // closes the sequence so that the eye Ahead reads belongs to this set-up.
  Camera c{};
  c.focus = Vec3{0, 0, 0};
  Camera::SetViewport(&c, Rect{0, 0, 800, 564}, 1, 1);
  Camera::SetHeadingAndUpdate(&c, 0);
  return c;
}

// A point d yards ahead of the camera's eye along its view.
Vec3 Ahead(const Camera& c, float d) {
  // The eye's own height is kept, so the point lies straight along the level view and d is its
  // whole depth. At the eye itself d is 0, and a negative d is behind it.
  const Vec3 eye{c.eye[0], c.eye[1], c.eyeHeight};
  return Vec3{eye.x, eye.y - d, eye.z};
}

}  // namespace

// Depth runs evenly from 0x8000 at the eye to 0xFFFE at 350 yards, and distances outside that are
// clamped. 175 yards is halfway, 0xC000. 70 yards is a fifth of 0x7FFF, 0x1999, which becomes
// 0x1998 with bit 0 cleared. The bias of 92 comes off after that.
TEST(AddressDepth, ByDistanceFromTheCameraWithTheBiasTakenOff) {
  const Camera c = LevelCamera();
  struct Case {
    float d;
    uint16_t depth;
  } cases[] = {
      {-5.0f, 0x8000 - 92},  {0.0f, 0x8000 - 92},  {350.0f, 0xFFFE - 92}, {900.0f, 0xFFFE - 92},
      {175.0f, 0xC000 - 92}, {70.0f, 0x8000 + 0x1998 - 92},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.d);
    const Vec3 p = Ahead(c, k.d);
    const float z = Camera::WorldToCamera(&c, p).z;
    // Checks the camera first, so that a wrong depth below is the fault of the depth formula and
    // not of the view distance.
    ASSERT_NEAR(z, k.d, 0.01f);
    EXPECT_NEAR(AddressDepth(&c, p), k.depth, 2);
    // The bias is even, so the result stays even when the bit is cleared first. The tolerance of 2
    // above would let an odd depth through.
    EXPECT_EQ(AddressDepth(&c, p) & 1, (0x8000 - 92) & 1) << "bit 0 cleared before the bias";
  }
}

// Both putting swings share page 3, and the swing values 1 and 99 fall back to page 0. The family
// is twice the page, and -1 as long as no page has been set.
TEST(AddressPages, ThePuttsTheWoodsTheShortShotsAndTheRest) {
  struct Case {
    int32_t swing, page, family;
  } cases[] = {{SWING_NORMAL, 0, 0}, {SWING_WOOD, 1, 2}, {SWING_SHORT, 2, 4},
               {SWING_PUTT, 3, 6},   {SWING_HOLED_PUTT, 3, 6}, {1, 0, 0}, {99, 0, 0}};
  GolferAddressOverlay o;
  EXPECT_EQ(GolferAddressOverlay::GetPageFamily(&o), -1) << "nothing drawn yet";
  for (const Case& k : cases) {
    EXPECT_EQ(AddressPageOfSwing(k.swing), k.page) << k.swing;
    o.page = k.page;
    EXPECT_EQ(GolferAddressOverlay::GetPageFamily(&o), k.family) << k.swing;
  }
  EXPECT_EQ(o.id, kAddressOverlayId);
  EXPECT_EQ(o.kind, kAddressOverlayKind);
  EXPECT_EQ(o.rect, kEmptyRect);
}

namespace {

// Palette entry 1 in the 16-bit screen format: green 0xFC keeps its upper six bits, 63, and 63
// shifted left by 5 is 0x07E0.
constexpr uint16_t kFigure = 0x07E0;

// The overlay of a loaded slot 0 whose entries hold a 10 x 40 picture.
class Overlay : public uitest::LiveScreenTest {
 protected:
  // Shared state is saved before it is replaced, and both come before the first assertion. A SetUp
  // that stops early therefore still leaves TearDown the right values to put back.
  void SetUp() override {
    LiveScreenTest::SetUp();
    LoadDefaultGolferProfiles();
    savedFigure_[0] = gGolferProfiles.figure[0][kSwingFrameHeight];
    savedFigure_[1] = gGolferProfiles.figure[0][kSwingGolferHeight];
    // The frame height equals the picture's 40 rows. The golfer's height is 16.16 fixed point, so
    // 2 << 16 is the 2 units that the scale test adds to the ball's z.
    gGolferProfiles.figure[0][kSwingFrameHeight] = 40;
    gGolferProfiles.figure[0][kSwingGolferHeight] = 2 << 16;
    gGame = &game_;
    player_.golferId = 0;
    player_.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    gCurPlayer = &player_;
    savedCamera_ = gMainCamera;
    gMainCamera = LevelCamera();
    // The start-up's scratch bitmap, in which the depth-tested draws compose.
    ASSERT_TRUE(CreateScratchWindow());
    // A paletted picture, as the golfer's art is: index 1 green.
    std::vector<uint32_t> palette(256, 0u);  // clear but for the figure's colour
    palette[1] = 0xFF00FC00u;
    const std::vector<uint8_t> bytes =
        mkdata::shapebankbytes({mkdata::shape8("grfx", 10, 40, std::vector<uint8_t>(400, 1), palette)});
    MemHandle h = AllocHandle(uint32_t(bytes.size()), 0);
    std::memcpy(LockHandle(h), bytes.data(), bytes.size());
    UnlockHandle(h);
    ASSERT_EQ(SpriteBank::Adopt(&bank_, h), ERR_NONE);
    overlay_ = new GolferAddressOverlay(CONTROL_VISIBLE);
    // The pages share one picture, so the tests tell them apart by page number and brush address,
    // not by what is seen.
    for (auto& page : overlay_->pages) ASSERT_EQ(SpriteBank::LoadBrush(&bank_, 1, &page[0].brush, 0, 1), ERR_NONE);
    overlay_->loaded[0] = 1;
    FillBufferRect(&Drawn(), 0, 0, kWidth, kHeight, 0x0841);
    // Depth 0xFFFF is farther than the largest address depth, 0xFFFE less 92, so a cleared depth
    // window hides no figure.
    Window* z = Drawn().zbuffer;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) = 0xFFFF;
  }
  // Runs even when SetUp failed part way. The overlay goes before the bank that its brushes were
  // loaded from.
  void TearDown() override {
    delete overlay_;
    SpriteBank::Free(&bank_);
    FreeScratchWindow();
    gMainCamera = savedCamera_;
    gGolferProfiles.figure[0][kSwingFrameHeight] = savedFigure_[0];
    gGolferProfiles.figure[0][kSwingGolferHeight] = savedFigure_[1];
    gCurPlayer = nullptr;
    gGame = nullptr;
    LiveScreenTest::TearDown();
  }
  Game game_;
  ::Player player_;
  SpriteBank bank_{};
  // Null until SetUp gets that far, which makes the delete in TearDown harmless after an early
  // failure.
  GolferAddressOverlay* overlay_ = nullptr;
  Camera savedCamera_{};
  int32_t savedFigure_[2] = {};
};

}  // namespace

// Scale is 16.16 over the 40-row frame. The smallest height of 8 pixels gives 8 / 40 * 65536, cut
// to 13107, and nearer figures take the projected height instead. Looking at pages 0, 3 and 2
// shows that one Prepare fills them whatever the club.
TEST_F(Overlay, AFarGolferIsDrawnEightPixelsTallAndANearOneByHisHeight) {
  player_.ballLiePoint = Ahead(gMainCamera, 3000.0f);
  player_.ballLiePoint.z = 0;
  GolferAddressOverlay::Prepare(overlay_, &player_);
  EXPECT_EQ(overlay_->pages[0][0].scale, int32_t(8.0f / 40.0f * 65536.0f));
  player_.ballLiePoint = Ahead(gMainCamera, 20.0f);
  player_.ballLiePoint.z = 0;
  GolferAddressOverlay::Prepare(overlay_, &player_);
  int32_t fx, fy, hx, hy;
  Camera::ProjectToScreen(&gMainCamera, player_.ballLiePoint, &fx, &fy);
  // Screen y grows downward, so the foot's y less the head's y is the height in pixels.
  Camera::ProjectToScreen(&gMainCamera, player_.ballLiePoint + Vec3{0, 0, 2}, &hx, &hy);
  EXPECT_GT(fy - hy, 8);
  EXPECT_NEAR(overlay_->pages[3][0].scale, (fy - hy) / 40.0 * 65536.0, 2);
  EXPECT_EQ(overlay_->pages[2][0].x, fx);
  EXPECT_EQ(overlay_->pages[2][0].y, fy);
}

TEST_F(Overlay, APuttDrawsPageThreeAWoodPageOneAndTheComposedViewKeepsThePlainDrawsOut) {
  player_.ballLiePoint = Ahead(gMainCamera, 20.0f);
  player_.ballLiePoint.z = 0;
  GolferAddressOverlay::Prepare(overlay_, &player_);
  // The club changes after Prepare, so the page must be picked from the club when Draw runs.
  player_.club = CLUB_PUTTER;
  overlay_->Draw(0);
  EXPECT_EQ(overlay_->page, 3);
  EXPECT_NE(overlay_->rect, kEmptyRect);
  // Kept from the putt for all the later pixel checks, as the picture is solid green and the same
  // on each page.
  const Rect r = overlay_->rect;
  EXPECT_EQ(Pixel(Drawn(), (r.left + r.right) / 2, r.bottom - 2), kFigure) << "the figure over the view";
  EXPECT_EQ(GolferAddressOverlay::GetCurrentBrush(overlay_), &overlay_->pages[3][0].brush);
  player_.club = CLUB_DRIVER;
  overlay_->Draw(0);
  EXPECT_EQ(overlay_->page, 1);
  // While the view's overlay is composed only the composition draws it.
  FillBufferRect(&Drawn(), 0, 0, kWidth, kHeight, 0x0841);
  // Suppression stops the plain Draw, while DrawCurrent still paints the figure.
  overlay_->SetSuppressed(1);
  overlay_->Draw(0);
  EXPECT_EQ(Pixel(Drawn(), (r.left + r.right) / 2, r.bottom - 2), 0x0841);
  GolferAddressOverlay::DrawCurrent(overlay_, 0, 1);
  EXPECT_EQ(Pixel(Drawn(), (r.left + r.right) / 2, r.bottom - 2), kFigure);
  // Behind nearer ground the figure is hidden.
  overlay_->SetSuppressed(0);
  // Wipes the figure DrawCurrent has just left. Otherwise its green would still be there after a
  // draw that was rightly hidden.
  FillBufferRect(&Drawn(), 0, 0, kWidth, kHeight, 0x0841);
  // At 20 yards the figure's depth is about 0x86F4, so ground at 0x8001 lies in front of it.
  Window* z = Drawn().zbuffer;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) *reinterpret_cast<uint16_t*>(z->base + z->rowtable[y] + z->coltable[x]) = 0x8001;
  overlay_->Draw(0);
  EXPECT_EQ(Pixel(Drawn(), (r.left + r.right) / 2, r.bottom - 2), 0x0841);
}
