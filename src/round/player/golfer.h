// The golfer record that every player begins with: who it is, its bag and
// club, its course conditions and aids, and its ball. Only the least of it
// is here yet: the fields the clubs and the ball physics read.
#pragma once
#include <cstdint>

#include "round/physics/ball_state.h"

constexpr uint32_t GOLFER_ACTIVE = 0x1;
constexpr uint32_t GOLFER_COMPUTER = 0x10;
constexpr uint32_t GOLFER_HUMAN = 0x20;
constexpr uint32_t GOLFER_OUT = 0x40;
constexpr uint32_t GOLFER_LEFT = 0x80;

// Golfer ids from this one on are the computer professionals (id - 4 is
// their row of the profile table).
constexpr int32_t kFirstProGolferId = 4;

// The bag of a new golfer: no 1 iron, 2 iron, 7 wood or lob wedge.
constexpr uint32_t kDefaultBag = 0x17F73;

struct Golfer {
  uint32_t flags = 0;
  int32_t golferId = 0;
  char name[16] = {};
  Vec3 ballLiePoint{};  // where the ball lies and the golfer stands
  BallState ball;
  uint32_t bag = 0;    // bit c: club c is in the bag
  uint8_t club = 0;    // in hand; 16 is the putter
  uint8_t caddie = 1;
  uint8_t shotCaddie = 1;  // 0 none, 1 Lie, 2 Distance
  uint8_t wind = 0;        // 0 Calm, 1 Breezy, 2 Strong
  uint8_t fairway = 0;     // 0 Dry, 1 Normal, 2 Damp
  uint8_t green = 0;       // 0 Fast, 1 Normal, 2 Slow
  uint8_t rough = 0;       // 0 Light, 1 Heavy
  uint8_t shaft = 0;       // 0 Stiff, 1 Regular, 2 Flex

  BallState* GetBallState() { return &ball; }
  const BallState* GetBallState() const { return &ball; }
  bool IsHuman() const { return (flags & GOLFER_HUMAN) != 0; }
};
