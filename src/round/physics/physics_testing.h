// A hole for the ball physics tests, built in memory: a flat plane of
// fairway at height 0 played toward -y from a tee at (0, 330), with a green
// and cup, a sand patch, water, out of bounds and one tree with its picture;
// a human golfer at normal conditions with a stiff shaft and every club;
// the main camera behind the tee looking down the hole; a power meter.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "course/load/hole_data.h"
#include "course/load/hole_objects.h"
#include "course/terrain/terrain_testing.h"
#include "course/view/camera.h"
#include "round/ai/trial_shots.h"
#include "round/game/game.h"
#include "round/physics/ball_state.h"
#include "round/physics/flight.h"
#include "round/physics/launch.h"
#include "round/physics/surface.h"
#include "round/physics/swing.h"
#include "round/player/clubs.h"
#include "round/player/player.h"
#include "roundui/power_meter.h"

struct PhysicsHole {
  static constexpr int32_t kWidth = 160, kHeight = 720;
  static constexpr float kTeeY = 330.0f;
  // Regions, as world rectangles {x0, x1, y0, y1}.
  struct Area {
    float x0, x1, y0, y1;
    uint8_t lie;
  };
  static constexpr Area kGreen{20.0f, 70.0f, -340.0f, -200.0f, LIE_GREEN};
  static constexpr Area kSand{-70.0f, -40.0f, -120.0f, -60.0f, LIE_SAND};
  static constexpr Area kWater{-70.0f, -40.0f, -200.0f, -140.0f, LIE_WATER};
  static constexpr Area kOutOfBounds{-70.0f, -40.0f, -280.0f, -220.0f, LIE_OB};
  // The cup (cell centre) and the tree's home cell centre.
  static constexpr float kCupX = 45.5f, kCupY = -269.5f;
  static constexpr float kTreeX = -10.5f, kTreeY = -49.5f;
  static constexpr float kTreeHeight = 8.0f;

  TestGrid grid{kWidth, kHeight};
  HoleInfo info{};
  HoleObject objects[kHoleObjectTypes] = {};
  ObjectPicture pictures[kHoleObjectTypes] = {};
  std::vector<uint8_t> treePixels;
  Game game;
  Player player;
  // The swing the physics tests launch with; the meter is there for the
  // tests of the rooms above that swing through it.
  ::Swing swing;
  PowerMeter meter;

  // Grid column and row of a world point (its cell).
  static int32_t Column(float x) { return static_cast<int32_t>(std::floor(kWidth / 2.0f - x)); }
  static int32_t Row(float y) { return static_cast<int32_t>(std::floor(y + kHeight / 2.0f)); }
  int32_t CellIndex(float x, float y) const { return Column(x) + Row(y) * kWidth; }

  PhysicsHole() {
    InitPhysicsConstants();
    ResetSurfaceTable();
    gWaterLie = gLostBallLieA = gLostBallLieB = gCourseExtraLie = 0;
    for (int32_t j = 0; j < kHeight; ++j)
      for (int32_t i = 0; i < kWidth; ++i) {
        const float x = kWidth / 2.0f - i - 0.5f, y = j - kHeight / 2.0f + 0.5f;
        uint8_t lie = LIE_FAIRWAY;
        for (const Area& a : {kGreen, kSand, kWater, kOutOfBounds})
          if (x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1) lie = a.lie;
        if (std::fabs(x) < 3.0f && std::fabs(y - kTeeY) < 3.0f) lie = LIE_TEE;
        grid.C(i, j).lie = static_cast<uint8_t>(lie << 4);
      }
    info.width = kWidth;
    info.height = kHeight;
    info.pinCells[0] = info.pinCells[1] = info.pinCells[2] = CellIndex(kCupX, kCupY);
    PlantTree();
    grid.objects = objects;
    grid.pictures = pictures;
    grid.Publish(&info);
    gObjectIdLimit = 0x60;

    game.header.pinPlacement = 0;
    gGame = &game;
    player.flags = GOLFER_ACTIVE | GOLFER_HUMAN;
    player.bag = kAllClubsBag;
    player.fairway = player.green = 1;
    player.shaft = 0;
    player.shotCaddie = 1;
    gCurPlayer = &player;
    gPowerMeter = &meter;
    gAiTrialFlight = 0;
    LookFrom({0.0f, kTeeY, 0.0f}, 0);
  }
  ~PhysicsHole() {
    gGame = nullptr;
    gCurPlayer = nullptr;
    gPowerMeter = nullptr;
    gObjectIdLimit = 0;
  }

  // The main camera framing a point, looking along the heading.
  static void LookFrom(Vec3 focus, int32_t heading) {
    gMainCamera.focus = focus;
    Camera::SetHeadingAndUpdate(&gMainCamera, heading);
  }

  // A tree 8 yards high on a 3 x 3 footprint: a 16 x 32 picture, foot at
  // column 8 of the last row, solid below its top quarter, rows padded to 20.
  void PlantTree() {
    const int32_t hi = Column(kTreeX), hj = Row(kTreeY);
    grid.C(hi, hj).object = TREE_0;
    for (int32_t oj = -1; oj <= 1; ++oj)
      for (int32_t oi = -1; oi <= 1; ++oi) {
        if (!oi && !oj) continue;
        const int32_t di = -oi, dj = -oj;
        uint8_t link = kFootprintFlag;
        if (dj == 1) link |= kLinkNextRow;
        if (dj == -1) link |= kLinkPrevRow;
        if (di == 1) link |= kLinkNextColumn;
        if (di == -1) link |= kLinkPrevColumn;
        grid.C(hi + oi, hj + oj).object = link;
      }
    objects[TREE_0].height = static_cast<int32_t>(kTreeHeight * 65536);
    objects[TREE_0].widthFactor = 0x8000;
    ObjectPicture& p = pictures[TREE_0];
    p.width = 16;
    p.height = 32;
    p.stride = 20;
    p.centreColumn = 8;
    p.baseRow = 31;
    treePixels.assign(static_cast<size_t>(p.stride * (p.height - 1) + p.width), kClearObjectPixel);
    for (int32_t r = 8; r < p.height; ++r)
      for (int32_t c = 0; c < p.width; ++c) treePixels[static_cast<size_t>(r * p.stride + c)] = 0x10;
    p.pixels = treePixels.data();
    p.pixelBytes = static_cast<uint32_t>(treePixels.size());
  }

  // The golfer's ball resting at a point, lie from the ground.
  BallState* PlaceBall(Vec3 at) {
    BallState* b = player.GetBallState();
    b->Init();
    b->SetPosition({at.x, at.y, GetTerrainHeight(at.x, at.y)});
    player.ballLiePoint = b->position;
    return b;
  }
  BallState* TeeUp() {
    BallState* b = player.GetBallState();
    b->Init();
    b->PlaceAtRest({0.0f, kTeeY, 0.0f});
    player.ballLiePoint = b->position;
    return b;
  }

  // A ball moving at a point with a velocity, rolling on the ground or in
  // the air, at full power.
  static BallState Moving(Vec3 at, Vec3 velocity, bool onGround) {
    BallState b;
    b.Init();
    b.SetPosition(at);
    b.velocity = velocity;
    b.motion |= MOTION_MOVING;
    if (onGround) b.motion |= MOTION_ROLLING;
    b.flags = onGround ? b.flags | BALL_ON_GROUND : b.flags & ~BALL_ON_GROUND;
    b.power = 1.0f;
    return b;
  }

  // A struck swing: power, side spin; no error, no factors, no settings.
  void Swing(float power, float sideSpin = 0.0f) {
    swing = ::Swing{};
    swing.powerFactor = power;
    swing.sideSpinResult = sideSpin;
  }

  // Strikes the golfer's ball with the club toward -y and flies it to rest;
  // the result on a copy, the golfer's ball left as launched.
  BallState Strike(uint32_t club, ShotSteps steps = ShotSteps::kPlayed) {
    player.club = static_cast<uint8_t>(club);
    BallState* b = player.GetBallState();
    gAimPoint = b->position + Vec3{0.0f, -100.0f, 0.0f};
    b->Launch(swing, 0, 1, 0);
    BallState shot = *b;
    shot.StartMotion(gMainCamera);
    FlyToRest(&shot, steps, gMainCamera);
    return shot;
  }

  static float Carry(const BallState& b) { return HorizontalLength(gCarryPoint - b.shotStart); }
  static float Total(const BallState& b) { return HorizontalLength(b.position - b.shotStart); }
};
