// The sprites over the view that every hole shares, in DATA\UI: the pin's
// flag waving in the wind (a limp flag for calm air, and the flag on its
// staff blowing away from, across and toward the camera) and the impact
// effects (a clod of turf, a spray of sand, white water). Each bank is
// 8-bit frames over the bank's "!pal", then one closing frame never shown.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

constexpr int kFlagBanks = 7;
// By the game's flag bank index: "flagsoft.fsh", "flaghn.fsh", ...
extern const char* const kFlagBankNames[kFlagBanks];
// Frames 70 pixels high (half a yard at the size the game scales them to),
// the hot spot at the top of the staff.
constexpr int kFlagFrameHeight = 70;
constexpr int kFlagFrames = 8;
std::vector<ShapeImage> flagbank(int index);

constexpr int kImpactArtBanks = 3;
extern const char* const kImpactBankNames[kImpactArtBanks];  // divot, sand, splash
constexpr int kImpactFrames = 10;
// The hot spot at the bottom middle: the point struck.
std::vector<ShapeImage> impactbank(int kind);

// All ten banks into DATA\UI under the root.
bool writeeffectart(const std::string& root);

}  // namespace mkdata
