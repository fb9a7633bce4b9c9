// The golfer figures of the data set: every swing bank the golfer profile
// table's art table names, drawn from one posed skeleton per art figure.
// Back views (the main view, from behind the ball along the line of play)
// and front views (face on) go to DATA\GOLFER, the second view's set to
// DATA\GOLFER\PIP and the one-frame back views to DATA\GOLFER\SINGLE.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

enum class GolferView { back, front };

// The three figures the profile table's art names, told apart by the first
// two letters of their banks' names: "ma" a man of middle height, "mt" a
// tall man, "wo" a woman. Each is dressed in its own colours, and the woman
// wears her hair tied back, so that a golfer's figure reads as the one
// chosen.
enum class GolferBuild { man, tall, woman };
// The figure of a bank's name (a folder before it, such as "single\", is
// passed over); a name of no known figure is the man's.
GolferBuild golferbuildof(const std::string& bankName);

// One swing bank: "!pal" first, then frames 1 to frames, each 8-bit and
// packed, frameHeight pixels high with the ball's spot as the hot spot; the
// club meets the ball at frame impactFrame. group is the swing group
// (0 normal, 1 wood, 2 short, 3 putt, 4 holed putt). reactionFrames more
// follow the swing: the golfer stands up with the putter raised, and after
// a holed putt (group 4) pumps a fist; played only when the shot deserves it.
std::vector<ShapeImage> golferswingbank(int group, GolferView view, int frames, int impactFrame, int frameHeight,
                                        int reactionFrames = 0, GolferBuild build = GolferBuild::man);
// The reaction frames after the swing of every putt bank of the data set.
constexpr int kPuttReactionFrames = 16;

// The caddie at the pin: one frame of a person standing, hands together,
// facing the camera (front) or turned away, frameHeight pixels high with
// the feet as the hot spot.
std::vector<ShapeImage> caddiebank(bool front, int frameHeight);
// The caddie numbers the data set has pictures for, "c<n>f.fsh" and
// "c<n>b.fsh" in DATA\GOLFER and DATA\GOLFER\PIP.
constexpr int kCaddieNumbers = 4;

// Writes every bank of the table's art (both variants) and the caddies
// under outdir; false
// after a message when one cannot be written. bytes, when given, gets the
// size of everything written.
bool writegolferart(const std::string& outdir, uint64_t* bytes = nullptr);

}  // namespace mkdata
