// The pin's waving flag and the impact effects, from the builder's banks,
// drawn over pages of our own: the flag's bank by the wind as the camera
// sees it, the flag that is too small to show, its endless loop; the
// divot that stays, the divot the snapping view never gets, sand in the
// inset.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/res/brush.h"
#include "app/res/testfiles.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/anim/flag_sprites.h"
#include "course/anim/impact_effects.h"
#include "course/view/camera.h"
#include "course/view/camera_testing.h"
#include "course/view/game_view.h"
#include "lib/gfx/window.h"
#include "round/game/game.h"
#include "round/game/shot_results.h"
#include "round/player/player.h"
#include "tools/mkdata/effect_art.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

// Flies the pin's flag and plays impact effects on three 320x240 16-bit offscreen pages, then
// checks their state, their place in gAnimationList and, for the flag, the pixels left behind. The
// fixture replaces the global pages, camera, game, player and UI directory, writes generated art
// banks into a temporary install and undoes this afterwards. Flag tests place the camera, record
// the pin's screen position, then call SetView; effect tests go through StartImpactEffect.
// Playback is stepped by hand, Erase before Update, with the clock passed in as a number.
constexpr int32_t kW = 320, kH = 240;
constexpr uint16_t kGround = 0x07E0;

class Sprites : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    // Whatever already exists is borrowed, and TearDown ends only what these two flags say was
    // made here.
    ownRows_ = !rowpoolexists();
    if (ownRows_) initrow();
    ownScratch_ = !gScaledDrawScratch && CreateScratchWindow();
    // Copied before the loop below overwrites the first three; TearDown puts them back by the same
    // index.
    for (OffscreenBuffer& b : gOffscreens) saved_.push_back(b);
    for (int k = 0; k < 3; ++k) {
      gOffscreens[k] = OffscreenBuffer{};
      gOffscreens[k].window = createwindowq(kW, kH, 16, 0);
      gOffscreens[k].zbuffer = createwindowq(kW, kH, 16, 0);
      gOffscreens[k].rect = Rect{0, 0, kW, kH};
      for (Window* w : {gOffscreens[k].window, gOffscreens[k].zbuffer}) {
        // clearwindow works on the window set last, so each clear has to sit between setwindow and
        // releasewindow. Colour pages start as ground, depth pages as 0xfffe, a value above each
        // depth the tests use.
        setwindow(w);
        clearwindow(w == gOffscreens[k].window ? kGround : 0xfffe);
        releasewindow();
      }
    }
    gDrawnOffscreen = 0, gAuxOffscreen = 1, gEraseOffscreen = 2;
    savedScreen_[0] = gScreenWidth, savedScreen_[1] = gScreenHeight;
    gScreenWidth = kW, gScreenHeight = kH;
    SetAppActive(true);
    camera_.focus = {0.0f, 0.0f, 0.0f};
    Camera::SetViewport(&camera_, Rect{0, 0, kW, kH}, 1, 1);
    Camera::SetHeadingAndUpdate(&camera_, 0);
    gViewCamera = &camera_;
    game_.roundRunning = 1;
    gGame = &game_;
    gCurPlayer = &player_;
    // A copy, so that appending "UI" leaves the base fixture's data_ path as it was.
    ui_ = data_;
    FileSpec::AppendPath(&ui_, "UI");
    savedUi_ = gUiDir;
    gUiDir = ui_;
    for (int k = 0; k < mkdata::kFlagBanks; ++k) {
      // The file has to be on disk before Load looks for it through ui_. Should the assertion
      // below fail, gtest skips the test body but still runs TearDown.
      Put(std::string("install/DATA/UI/") + mkdata::kFlagBankNames[k], mkdata::shapebankbytes(mkdata::flagbank(k)));
      ASSERT_EQ(SpriteBank::Load(&gWindFlagBanks[k], &ui_, mkdata::kFlagBankNames[k], 0), ERR_NONE);
    }
    // Impact banks are only written to disk here, whereas the flag banks are loaded at once.
    for (int k = 0; k < mkdata::kImpactArtBanks; ++k)
      Put(std::string("install/DATA/UI/") + mkdata::kImpactBankNames[k], mkdata::shapebankbytes(mkdata::impactbank(k)));
    ClearAnimations();
  }
  // Animations leave the list before the banks they draw from are freed, and the row pool ends
  // only after the windows are disposed of.
  void TearDown() override {
    ClearAnimations();
    CloseImpactEffects();
    gMainFlag.Close();
    for (SpriteBank& b : gWindFlagBanks) SpriteBank::Free(&b);
    for (SpriteBank& b : gImpactBanks) SpriteBank::Free(&b);
    gPip2On = 0;
    gUiDir = savedUi_;
    gCurPlayer = nullptr;
    gGame = nullptr;
    gScreenWidth = savedScreen_[0], gScreenHeight = savedScreen_[1];
    for (int k = 0; k < 3; ++k) {
      // Disposed of before the saved buffer is copied over the slot, which holds the only pointers
      // to these windows.
      disposewindow(gOffscreens[k].window);
      disposewindow(gOffscreens[k].zbuffer);
      gOffscreens[k] = saved_[size_t(k)];
    }
    // Both live in the memory that goes with the test.
    if (ownScratch_) FreeScratchWindow();
    if (ownRows_) termrow();
    TempInstall::TearDown();
  }
  // The renderer's part: where it drew the pin (at the origin).
  void PinDrawn(Camera* c) {
    // Column comes from the foot of the pin and row from a point 2.4 above it; tx and y are thrown
    // away. Call this after SetHeadingAndUpdate and before SetView, or the flag is judged by where
    // an earlier camera saw the pin.
    int32_t x = 0, y = 0, tx = 0, ty = 0;
    Camera::ProjectToScreen(c, {0, 0, 0}, &x, &y);
    Camera::ProjectToScreen(c, {0, 0, 2.4f}, &tx, &ty);
    c->flagScreenX = x;
    c->flagScreenY = ty;
    c->flagDepth = 0x8100;
  }
  // Gives the entry's own address, so two results can be compared to tell whether an animation
  // kept its entry; null means it is not listed.
  const AnimationEntry* EntryOf(const Animation* a) {
    for (const AnimationEntry& e : gAnimationList.entries)
      if (e.anim == a) return &e;
    return nullptr;
  }
  // Counts pixels on the drawn page that differ from the cleared ground. Row and column tables
  // give byte offsets, and memcpy reads the two bytes without assuming alignment.
  int Changed() {
    const Window* w = gOffscreens[gDrawnOffscreen].window;
    int n = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        uint16_t v;
        std::memcpy(&v, w->base + w->rowtable[y] + w->coltable[x], 2);
        n += v != kGround;
      }
    return n;
  }
  std::vector<OffscreenBuffer> saved_;
  int32_t savedScreen_[2] = {};
  cameratest::KeptCameras cameras_;  // the tests move them
  bool ownRows_ = false, ownScratch_ = false;
  FileSpec ui_{}, savedUi_{};
  Camera camera_{};
  Game game_;
  Player player_;
};

TEST(FlagChoice, TheBankFollowsTheWindAsTheCameraSeesIt) {
  // Angles run 0x10000 to the full turn. Bank 1 holds at 0xF000, 0x0000 and 0x0FFF but gives way
  // to 5 at 0x1000, so its sector is centred on zero. Bits above the low sixteen drop out: 0x14000
  // gives bank 2, just as 0x4000 does.
  const struct {
    uint32_t a;
    int32_t bank;
  } cases[] = {{0x0000, 1}, {0x4000, 2}, {0x6000, 5}, {0x8000, 3}, {0xA000, 6}, {0xC000, 4},
               {0x0FFF, 1}, {0x1000, 5}, {0xF000, 1}, {0x2FFF, 5}, {0xE000, 6}, {0x10000 + 0x4000, 2}};
  for (const auto& c : cases) EXPECT_EQ(ChooseFlagBank(1, c.a), c.bank) << std::hex << c.a;
  for (const uint32_t a : {0x0000u, 0x4000u, 0x8000u, 0xC000u}) EXPECT_EQ(ChooseFlagBank(0, a), 0) << "calm: limp";
}

TEST_F(Sprites, TheFlagShowsTheBankOfTheWindLoopsAndIsNeverBusy) {
  player_.wind = 2;
  // With the camera heading at 0 the wind's angle is seen unchanged, and 0x4000 picks bank 2 as in
  // the table above.
  game_.view->windDirection = 0x4000;
  // Close to the pin.
  camera_.focus = {0.0f, -14.0f, 0.0f};
  Camera::SetHeadingAndUpdate(&camera_, 0);
  PinDrawn(&camera_);
  gMainFlag.SetView(&camera_);
  ASSERT_EQ(gMainFlag.IsShown(), 1);
  EXPECT_EQ(gMainFlag.bankIndex, 2) << "across the view: \"flaghe.fsh\"";
  EXPECT_EQ(gMainFlag.bank, &gWindFlagBanks[2]);
  EXPECT_NE(EntryOf(&gMainFlag), nullptr);
  EXPECT_EQ(AnimationsBusy(), 0);
  // Drawn at the top of the staff; frame after frame, round again.
  uint32_t now = 1000;
  int done = 0, rounds = 0;
  uint32_t last = gMainFlag.frame;
  for (int k = 0; k < 3 * mkdata::kFlagFrames; ++k, now += 84) {
    gMainFlag.Erase();
    gMainFlag.IsDue(now);
    ASSERT_EQ(gMainFlag.Update(&done, now), ERR_NONE);
    // A frame number lower than the last one marks a wrap. Advancing one frame per pass would wrap
    // three times in 3 * kFlagFrames passes; asking for two leaves room for passes that do not
    // advance.
    rounds += gMainFlag.frame < last;
    last = gMainFlag.frame;
    EXPECT_EQ(gMainFlag.IsFinished(), 0) << "a flag never finishes";
  }
  EXPECT_GE(rounds, 2) << "from its last frame back to its first";
  EXPECT_EQ(gMainFlag.drawn, 1);
  // No Erase follows the loop's final Update, so the last picture is still on the page to be
  // counted.
  EXPECT_GT(Changed(), 20) << "the cloth shows " << gMainFlag.sprite.scale << " rect " << gMainFlag.drawnRect.left << "," << gMainFlag.drawnRect.top << "," << gMainFlag.drawnRect.right << "," << gMainFlag.drawnRect.bottom << " at " << gMainFlag.screenPos.x << "," << gMainFlag.screenPos.y << " bw " << gMainFlag.sprite.brush.width << "x" << gMainFlag.sprite.brush.height;
  EXPECT_LE(gMainFlag.drawnRect.top, camera_.flagScreenY + 1);
  EXPECT_EQ(gMainFlag.IsFinished(), 0);
  EXPECT_EQ(AnimationsBusy(), 0);
  // Calm air: the limp flag, whatever the camera.
  player_.wind = 0;
  // Half a turn round, the 0x4000 wind would be seen as 0xC000 and give bank 4 if it still blew;
  // with wind 0 the angle no longer matters.
  Camera::SetHeadingAndUpdate(&camera_, 0x8000);
  PinDrawn(&camera_);
  gMainFlag.SetView(&camera_);
  EXPECT_EQ(gMainFlag.bankIndex, 0);
  gMainFlag.Hide();
  EXPECT_EQ(gMainFlag.IsShown(), 0);
  EXPECT_EQ(EntryOf(&gMainFlag), nullptr);
}

TEST_F(Sprites, AFlagUnderFivePixelsOrOffTheScreenOrWithoutItsBankIsNotShown) {
  // The pin far away.
  camera_.focus = {0.0f, 600.0f, 0.0f};
  Camera::SetHeadingAndUpdate(&camera_, 0);
  PinDrawn(&camera_);
  gMainFlag.SetView(&camera_);
  EXPECT_EQ(gMainFlag.IsShown(), 0);
  EXPECT_EQ(EntryOf(&gMainFlag), nullptr);
  camera_.focus = {0.0f, 0.0f, 0.0f};
  Camera::SetHeadingAndUpdate(&camera_, 0);
  // Set by hand after the camera update, with PinDrawn left out because it would write the real
  // column over it.
  camera_.flagScreenX = -2048;
  gMainFlag.SetView(&camera_);
  EXPECT_EQ(gMainFlag.IsShown(), 0);
  // Puts the pin back on its projected column, so the missing bank is what this last case tests.
  PinDrawn(&camera_);
  SpriteBank::Free(&gWindFlagBanks[0]);
  gMainFlag.SetView(&camera_);
  EXPECT_EQ(gMainFlag.IsShown(), 0) << "calm air, and the limp flag is not loaded";
}

TEST_F(Sprites, ADivotStaysWhenTheMainViewDoesNotFollowAndGoesWhenItDoes) {
  // Both rounds use effect 0, so the StopAnimation at the end is needed for the second to start
  // from an unlisted slot.
  for (const int pip2 : {0, 1}) {
    gPip2On = pip2;
    ImpactEffect* slot = nullptr;
    ASSERT_EQ(StartImpactEffect(&slot, 0, nullptr, &camera_, Point{160, 200}, 0x8100, Vec3{0, 0, 0}), ERR_NONE);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->bank, &gImpactBanks[0]);
    const AnimationEntry* e = EntryOf(slot);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->removeWhenDone, pip2);
    EXPECT_EQ(e->eraseWhenDone, pip2);
    EXPECT_EQ(slot->hold, 1) << "held until the caller lets it play";
    // Played out, the last picture stays drawn.
    slot->hold = 0;
    int done = 0;
    // The limit on now ends the loop after at most 215 passes if the effect never reports done,
    // and the check on done then fails.
    for (uint32_t now = 5000; !done && now < 20000; now += 70) {
      slot->Erase();
      slot->Update(&done, now);
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(slot->drawn, 1);
    StopAnimation(slot);
  }
  EXPECT_GT(gImpactEffectFrames[0], 1) << "measured from the bank";
}

TEST_F(Sprites, NoDivotForTheThirdCameraWhenTheMainViewSnapsToTheLie) {
  game_.SetMainView(MAIN_VIEW_SNAP_TO_LIE);
  gThirdCamera = camera_;
  // A non-null start value proves that the call itself writes null when it declines; the pointer
  // is never followed.
  ImpactEffect* slot = reinterpret_cast<ImpactEffect*>(&player_);  // must be cleared
  EXPECT_EQ(StartImpactEffect(&slot, 0, nullptr, &gThirdCamera, Point{160, 200}, 0x8100, Vec3{}), ERR_NONE);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(EntryOf(GetImpactEffect(0)), nullptr);
  // Sand is still thrown.
  EXPECT_EQ(StartImpactEffect(&slot, 1, nullptr, &gThirdCamera, Point{160, 200}, 0x8100, Vec3{}), ERR_NONE);
  EXPECT_NE(slot, nullptr);
}

TEST_F(Sprites, SandInTheInsetUsesTheSandBankAndTheInsetsClip) {
  game_.SetPip2Mode(PIP2_MASK & 0x40000);
  Camera inset = camera_;
  // The inset's viewport starts at 0,0, so points handed in are relative to its corner. The effect
  // is placed on the whole page: 100 becomes 100 + kInsetWindow.left across and 100 +
  // kInsetWindow.top down.
  Camera::SetViewport(&inset, Rect{0, 0, kInsetWindow.right - kInsetWindow.left,
                                   kInsetWindow.bottom - kInsetWindow.top}, 1, 1);
  ImpactEffect* slot = nullptr;
  ASSERT_EQ(StartImpactEffect(&slot, 4, nullptr, &inset, Point{100, 100}, 0x0100, Vec3{}), ERR_NONE);
  ASSERT_EQ(slot, GetImpactEffect(4));
  EXPECT_EQ(slot->bank, &gImpactBanks[1]);
  EXPECT_EQ(slot->clipRect, kInsetWindow);
  EXPECT_EQ(slot->screenPos.x, 100 + kInsetWindow.left);
  EXPECT_EQ(slot->screenPos.y, 100 + kInsetWindow.top);
  // Started again while listed: the same entry, its hold kept.
  const AnimationEntry* e = EntryOf(slot);
  ASSERT_NE(e, nullptr);
  slot->hold = 0;
  // Unlike the divot loop, nothing stops the slot first, so this start meets an effect that is
  // still listed.
  ASSERT_EQ(StartImpactEffect(&slot, 4, nullptr, &inset, Point{100, 100}, 0x0100, Vec3{}), ERR_NONE);
  EXPECT_EQ(EntryOf(slot), e);
}

}  // namespace
