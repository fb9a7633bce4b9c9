// The view pages: the roles they take through the page flip and the
// composition of the in-round panels, with a fake panel that draws into
// whatever page is named Drawn.
#include <gtest/gtest.h>

#include "course/view/view_pages.h"
#include "course/view/view_testing.h"
#include "course/anim/flag_sprites.h"
#include "course/render/water.h"
#include "roundui/overhead_map.h"

namespace {

using namespace viewtest;

constexpr uint16_t kPanel = 0x7777;
constexpr Rect kPanelRect{100, 100, 200, 150};

// The caddie stands in for every panel: the composition updates it while
// the page named Drawn is the one being composed, and it paints its
// rectangle there.
class FakePanel : public CaddieSprite {
 public:
  ErrorCode Update(int* done, uint32_t) override {
    *done = 0;
    if (frozen) return ERR_NONE;
    FillWindow(gOffscreens[gDrawnOffscreen].window, kPanelRect, kPanel);
    ++draws;
    return ERR_NONE;
  }
  void Redraw(int mode) override { variant = mode; }
  int draws = 0;
  int variant = -1;
};

// A sprite of one colour over a rectangle of the Drawn page, erased by the
// base operation (its rectangle back from the Erase page).
class Square : public Animation {
 public:
  Square() { viewCamera = &gMainCamera; }
  void DrawAt(const Rect& r) {
    FillWindow(gOffscreens[gDrawnOffscreen].window, r, 0x0F0F);
    drawnRect = r;
    drawn = 1;
  }
  void Redraw(int mode) override {
    (void)mode;
    ++redraws;
  }
  int redraws = 0;
};

class Pages : public ViewPages {
 protected:
  void SetUp() override {
    ViewPages::SetUp();
    panel_ = new FakePanel;
    gCaddieSprite = panel_;
  }
  void TearDown() override {
    gCaddieSprite = nullptr;
    delete panel_;
    ViewPages::TearDown();
  }
  GameView& view() { return *game_->view; }
  void ExpectRoles(int16_t drawn, int16_t aux, int16_t erase) {
    EXPECT_EQ(gDrawnOffscreen, drawn);
    EXPECT_EQ(gAuxOffscreen, aux);
    EXPECT_EQ(gEraseOffscreen, erase);
  }
  FakePanel* panel_ = nullptr;
};

TEST_F(Pages, TheRolesAfterAFlipAComposeARemoveAndTwoComposes) {
  ASSERT_NE(game_->view, nullptr);
  const Rect full{0, 0, kW, kH};
  // The new view was rendered into the Aux page (colour 2).
  ASSERT_EQ(FlipViewPages(), ERR_NONE);
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(gOffscreens[2].window, windows_[1]) << "the new view is the clean view";
  EXPECT_EQ(gOffscreens[1].window, windows_[2]) << "the old clean view is the spare";
  EXPECT_EQ(gOffscreens[0].zbuffer, depths_[1]) << "the new view's depths are the Drawn page's";
  EXPECT_EQ(gOffscreens[1].zbuffer, depths_[0]);
  EXPECT_EQ(Count(Colour(0), full, kPageColour[1]), Area(full)) << "and it is shown";

  ResetPages();
  ASSERT_EQ(view().DrawOverlay(), ERR_NONE);
  EXPECT_EQ(view().overlayComposed, 1);
  EXPECT_EQ(view().savedEraseIndex, 2);
  ExpectRoles(0, 2, 1);
  EXPECT_EQ(panel_->draws, 1);
  EXPECT_EQ(panel_->frozen, 1) << "the caddie stands still over the panels";
  EXPECT_EQ(panel_->variant, 1);
  // The panel is on the shown page and on the composed page sprites erase
  // from, not on the clean view.
  EXPECT_EQ(Count(Colour(0), kPanelRect, kPanel), Area(kPanelRect));
  EXPECT_EQ(Count(Colour(gEraseOffscreen), kPanelRect, kPanel), Area(kPanelRect));
  EXPECT_EQ(Count(Colour(gAuxOffscreen), kPanelRect, kPageColour[2]), Area(kPanelRect));
  // Around it the composed pages show the clean view.
  EXPECT_EQ(At(Colour(0), 50, 50), kPageColour[2]);
  EXPECT_EQ(At(Colour(gEraseOffscreen), 50, 50), kPageColour[2]);

  view().RemoveOverlay(1);
  EXPECT_EQ(view().overlayComposed, 0);
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(gOffscreens[0].zbuffer, depths_[0]) << "the depth windows are back";
  EXPECT_EQ(gOffscreens[1].zbuffer, depths_[1]);
  EXPECT_EQ(panel_->frozen, 0);
  EXPECT_EQ(panel_->variant, 0);
  EXPECT_EQ(Count(Colour(0), kPanelRect, kPanel), Area(kPanelRect)) << "removing copies no pixels";
  view().RemoveOverlay(0);
  ExpectRoles(0, 1, 2);

  ASSERT_EQ(view().DrawOverlay(), ERR_NONE);
  ASSERT_EQ(view().DrawOverlay(), ERR_NONE);
  EXPECT_EQ(view().overlayComposed, 1);
  EXPECT_EQ(view().savedEraseIndex, 2) << "the clean view, not the first composition";
  ExpectRoles(0, 2, 1);
  EXPECT_EQ(Count(Colour(gAuxOffscreen), kPanelRect, kPageColour[2]), Area(kPanelRect));
  view().RemoveOverlay();
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(gOffscreens[0].zbuffer, depths_[0]);
}

// A view that goes while the panels are composed (a round ended from the
// settings list) leaves the pages as the next round's view takes them, and
// the overhead map drawing again.
TEST_F(Pages, AViewThatGoesComposedGivesThePagesAndTheMapBack) {
  auto* gone = new GameView;
  ASSERT_EQ(gone->DrawOverlay(), ERR_NONE);
  ExpectRoles(0, 2, 1);
  EXPECT_EQ(gHoleMap.enabled, 0);
  EXPECT_EQ(GetWaterOverlayMode(), 1);
  delete gone;
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(gOffscreens[0].zbuffer, depths_[0]);
  EXPECT_EQ(gOffscreens[1].zbuffer, depths_[1]);
  EXPECT_EQ(gHoleMap.enabled, 1);
  EXPECT_EQ(GetWaterOverlayMode(), 0);
  EXPECT_EQ(panel_->frozen, 0);
}

// A round that ends with the panels composed (ended from the settings
// list) gives the pages their roles back as it ends, while its game lives
// on: the menus after it load their pictures into the Erase page and draw
// from that page later, also after the game has gone.
TEST_F(Pages, ARoundThatEndsComposedGivesThePagesBackAtOnce) {
  ASSERT_EQ(view().DrawOverlay(), ERR_NONE);
  ExpectRoles(0, 2, 1);
  game_->EndRound();
  // The round's end frees the caddie (the fake panel) with the sprites.
  if (!gCaddieSprite) panel_ = nullptr;
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(view().overlayComposed, 0);
  EXPECT_EQ(gOffscreens[0].zbuffer, depths_[0]);
  // A menu's picture on the Erase page stays its own when the game goes.
  FillWindow(Colour(gEraseOffscreen), Rect{0, 0, kW, kH}, 0x1234);
  delete game_;
  game_ = gGame = nullptr;
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(At(Colour(gEraseOffscreen), 50, 50), 0x1234);
}

TEST_F(Pages, AfterAComposeAnEraseRestoresThePanelsUnderTheSprite) {
  const Rect over{150, 120, 260, 170};  // half on the panel
  Square sprite;
  // Not composed: the erase brings back the clean view, panel and all gone.
  FillWindow(Colour(0), kPanelRect, kPanel);
  sprite.DrawAt(over);
  ASSERT_EQ(sprite.Erase(), ERR_NONE);
  EXPECT_EQ(At(Colour(0), 160, 130), kPageColour[2]);

  ResetPages();
  ASSERT_EQ(view().DrawOverlay(), ERR_NONE);
  sprite.DrawAt(over);
  EXPECT_EQ(At(Colour(0), 160, 130), 0x0F0F);
  ASSERT_EQ(sprite.Erase(), ERR_NONE);
  EXPECT_EQ(sprite.drawn, 0);
  EXPECT_EQ(At(Colour(0), 160, 130), kPanel) << "the panel is put back";
  EXPECT_EQ(At(Colour(0), 250, 160), kPageColour[2]) << "and the view beside it";
  EXPECT_EQ(Count(Colour(0), over, 0x0F0F), 0);
}

TEST_F(Pages, AFailedCopyKeepsTheRoles) {
  // The clean view is missing: the composition cannot take it.
  gOffscreens[2].window = nullptr;
  EXPECT_EQ(view().DrawOverlay(), ERR_INVALID_HANDLE);
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(view().overlayComposed, 0);
  EXPECT_EQ(panel_->draws, 0);

  // The page flip takes the Aux page's window as the clean view; without
  // one the copy to the screen fails and nothing is drawn again.
  ResetPages();
  Square sprite;
  ASSERT_EQ(AddAnimation(ANIM_SPRITE, &sprite, 0, 0, 0), 0);
  gOffscreens[1].window = nullptr;
  EXPECT_EQ(FlipViewPages(), ERR_INVALID_HANDLE);
  ExpectRoles(0, 1, 2);
  EXPECT_EQ(sprite.redraws, 0);
  ResetPages();
  EXPECT_EQ(FlipViewPages(), ERR_NONE);
  EXPECT_EQ(sprite.redraws, 1) << "a flip that shows the view draws the animations again";
  StopAnimation(&sprite);
}

TEST_F(Pages, RestoreViewRectWithNoRectangleRestoresTheWholeScreen) {
  const Rect full{0, 0, kW, kH};
  const Rect part{10, 20, 30, 40};
  FillWindow(Colour(0), full, 0x4444);
  ASSERT_EQ(RestoreViewRect(&part), ERR_NONE);
  EXPECT_EQ(Count(Colour(0), part, kPageColour[2]), Area(part));
  EXPECT_EQ(Count(Colour(0), full, kPageColour[2]), Area(part)) << "only the rectangle";
  ASSERT_EQ(RestoreViewRect(nullptr), ERR_NONE);
  EXPECT_EQ(Count(Colour(0), full, kPageColour[2]), Area(full));
}

}  // namespace
