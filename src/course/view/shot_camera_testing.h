// A published hole of flat cells whose lies and heights a test paints, a
// game over it and a player at a ball, for the shot cameras' tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/util/rand_table.h"
#include "course/load/hole_description.h"
#include "course/terrain/terrain.h"
#include "course/view/blimp_cam.h"
#include "course/view/camera.h"
#include "course/view/shot_camera.h"
#include "round/game/game.h"
#include "round/player/player.h"

namespace shotcamtest {

class ShotHole : public ::testing::Test {
 protected:
  // The grid before SetUp publishes it.
  int32_t W = 200, H = 600;

  void SetUp() override { Publish(LIE_FAIRWAY); }
  void TearDown() override {
    for (ShotCamera* c : gShotCameras) c->End();
    BlimpCam::FreeMap();
    gShotCamera = nullptr;
    gCurPlayer = nullptr;
    gGame = nullptr;
    gShotCarry = 0.0f;
    gLandingPoint = Vec3{};
    gShotDuration = 0;
    gShotCamRandIndex = 0;
    WithdrawHoleGrids();
    ReleaseHoleGrid();
    gWaterLie = gLostBallLieA = gLostBallLieB = 0xFF;
  }

  // Every cell of every level gets the lie class, heights 0.
  void Publish(uint8_t lieClass) {
    WithdrawHoleGrids();
    ReleaseHoleGrid();
    ASSERT_EQ(InitHoleGrid(W, H), ERR_NONE);
    heights_.assign(size_t(W) * H, 0);
    for (int k = 0; k < 4; ++k) {
      const size_t n = k == 0 ? size_t(W) * H : size_t(gLevelExtents[k].columns) * gLevelExtents[k].rows;
      cells_[k].assign(n, TerrainCell{});
      for (auto& c : cells_[k]) c.lie = uint8_t(lieClass << 4 | 8);
    }
    info_ = HoleInfo{};
    info_.width = W;
    info_.height = H;
    HoleGridArrays a;
    a.info = &info_;
    a.heights = heights_.data();
    a.heightBytes = uint32_t(heights_.size() * 4);
    for (int k = 0; k < 4; ++k) {
      a.cells[k] = cells_[k].data();
      a.cellBytes[k] = uint32_t(cells_[k].size() * 4);
    }
    ASSERT_TRUE(PublishHoleGrids(a));
    game_.header.courseIndex = 0;
    game_.header.currentHole = 3;
    gGame = &game_;
    gCurPlayer = &player_;
    player_.viewOptions = 0;
  }
  // The cell under a world point, of the full grid and of every coarse
  // level (a cell's lie shows in each).
  void SetLie(float x, float y, uint8_t lieClass) {
    const int32_t col = int32_t(float(W) / 2.0f - x), row = int32_t(y + float(H) / 2.0f);
    cells_[0][size_t(row) * W + col].lie = uint8_t(lieClass << 4 | 8);
    for (int k = 1; k < 4; ++k) {
      const int32_t s = 1 << k;
      const size_t i = size_t(row / s) * gLevelExtents[k].columns + col / s;
      if (i < cells_[k].size()) cells_[k][i].lie = uint8_t(lieClass << 4 | 8);
    }
  }
  // Raises the ground of a square around the point (heights are 16.16).
  void Raise(float x, float y, float height, int32_t radius) {
    const int32_t col = int32_t(float(W) / 2.0f - x), row = int32_t(y + float(H) / 2.0f);
    for (int32_t r = row - radius; r <= row + radius; ++r)
      for (int32_t c = col - radius; c <= col + radius; ++c)
        if (r >= 0 && c >= 0 && r < H && c < W) heights_[size_t(r) * W + c] = int32_t(height * 65536.0f);
  }
  // A shot from start to landing with the carry, the ball still at start.
  void Shot(Vec3 start, Vec3 landing, float carry) {
    player_.ballLiePoint = start;
    player_.ball.position = start;
    gLandingPoint = landing;
    gShotCarry = carry;
  }

  std::vector<int32_t> heights_;
  std::vector<TerrainCell> cells_[4];
  HoleInfo info_{};
  Game game_;
  Player player_;
};

}  // namespace shotcamtest
