// The three view pages over screen-sized windows of a test's own (colour
// on all three, depth on the Drawn and Aux pages, as they start), a game
// with one human golfer at the ball and the main camera looking down -y
// from (0, 60). Each page is filled with a colour of its own so that a
// test can see which page's pixels went where.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/res/brush.h"
#include "app/res/testfiles.h"
#include "app/util/app_globals.h"
#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"
#include "course/view/camera.h"
#include "course/view/camera_testing.h"
#include "course/view/game_view.h"
#include "lib/gfx/window.h"
#include "round/game/game.h"
#include "round/game/shot_results.h"
#include "round/player/player.h"

namespace viewtest {

constexpr int32_t kW = 800, kH = 600;
// The colour each page starts with, by index.
constexpr uint16_t kPageColour[3] = {0x1111, 0x2222, 0x3333};
constexpr uint16_t kFarDepth = 0xfffe;

inline uint16_t At(const Window* w, int32_t x, int32_t y) {
  uint16_t v;
  std::memcpy(&v, w->base + w->rowtable[y] + w->coltable[x], 2);
  return v;
}
inline void Put(Window* w, int32_t x, int32_t y, uint16_t v) {
  std::memcpy(w->base + w->rowtable[y] + w->coltable[x], &v, 2);
}
inline void FillWindow(Window* w, const Rect& r, uint16_t v) {
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) Put(w, x, y, v);
}
// Pixels of the rectangle that hold the value.
inline int Count(const Window* w, const Rect& r, uint16_t v) {
  int n = 0;
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) n += At(w, x, y) == v;
  return n;
}
inline int Area(const Rect& r) { return (r.right - r.left) * (r.bottom - r.top); }

class ViewPages : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    ownRows_ = !rowpoolexists();
    if (ownRows_) initrow();
    ownScratch_ = !gScaledDrawScratch && CreateScratchWindow();
    for (OffscreenBuffer& b : gOffscreens) saved_.push_back(b);
    for (int k = 0; k < 3; ++k) {
      gOffscreens[k] = OffscreenBuffer{};
      gOffscreens[k].window = createwindowq(kW, kH, 16, kBufferMemType);
      gOffscreens[k].zbuffer = k < 2 ? createwindowq(kW, kH, 16, kBufferMemType) : nullptr;
      gOffscreens[k].rect = Rect{0, 0, kW, kH};
      windows_[k] = gOffscreens[k].window;
      depths_[k] = gOffscreens[k].zbuffer;
      ASSERT_NE(windows_[k], nullptr);
      ASSERT_TRUE(k == 2 || depths_[k]);
    }
    ResetPages();
    savedScreen_[0] = gScreenWidth, savedScreen_[1] = gScreenHeight;
    gScreenWidth = kW, gScreenHeight = kH;
    game_ = new Game;
    gGame = game_;
    player_ = new Player;
    player_->golferId = 0;
    player_->flags |= GOLFER_HUMAN;
    player_->ballLiePoint = Vec3{0.0f, 60.0f, 0.0f};
    player_->ball.position = player_->ballLiePoint;
    gCurPlayer = player_;
    gMainCamera.focus = player_->ballLiePoint;
    Camera::SetViewport(&gMainCamera, Rect{0, 0, kW, kH}, 0, 1);
    Camera::SetHeadingAndUpdate(&gMainCamera, 0);
    Camera::PlaceBehind(&gMainCamera);
    gViewCamera = &gMainCamera;
    gInsetCamera = &gSecondCamera;
    gInsetViewReady = 0;
    gPip1On = gPip2On = 0;
    ClearAnimations();
  }
  void TearDown() override {
    ClearAnimations();
    gCurPlayer = nullptr;
    delete player_;
    gGame = nullptr;
    delete game_;
    gScreenWidth = savedScreen_[0], gScreenHeight = savedScreen_[1];
    for (int k = 0; k < 3; ++k) {
      disposewindow(windows_[k]);
      disposewindow(depths_[k]);
      gOffscreens[k] = saved_[size_t(k)];
    }
    gDrawnOffscreen = 0, gAuxOffscreen = 1, gEraseOffscreen = 2;
    gViewCamera = &gMainCamera;
    gInsetCamera = &gSecondCamera;
    // The row pool lies in the memory this fixture's test started; later
    // fixtures may start the memory again.
    if (ownScratch_) FreeScratchWindow();
    if (ownRows_) termrow();
    TempInstall::TearDown();
  }
  // Windows back to their pages, the roles to 0, 1, 2, each page its colour
  // and every depth far.
  void ResetPages() {
    for (int k = 0; k < 3; ++k) {
      gOffscreens[k].window = windows_[k];
      gOffscreens[k].zbuffer = depths_[k];
      FillWindow(windows_[k], Rect{0, 0, kW, kH}, kPageColour[k]);
      if (depths_[k]) FillWindow(depths_[k], Rect{0, 0, kW, kH}, kFarDepth);
    }
    gDrawnOffscreen = 0, gAuxOffscreen = 1, gEraseOffscreen = 2;
  }
  Window* Colour(int16_t page) { return gOffscreens[page].window; }
  Window* Depth(int16_t page) { return gOffscreens[page].zbuffer; }

  cameratest::KeptCameras cameras_;  // the tests move them
  std::vector<OffscreenBuffer> saved_;
  Window* windows_[3] = {};
  Window* depths_[3] = {};
  int32_t savedScreen_[2] = {};
  bool ownRows_ = false;
  bool ownScratch_ = false;
  Game* game_ = nullptr;
  Player* player_ = nullptr;
};

}  // namespace viewtest
