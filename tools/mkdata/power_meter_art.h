// The power meter's bank "powrmetr.fsh" in DATA/UI, in the order the meter
// addresses its entries: 0 and 1 the colour tables, 2 the face (8-bit,
// 0xFF outside the dial), 3 the lit face, 4 and 5 the risk scale unlit and
// lit, 6 the hub, 7 and 8 the short-game face unlit and lit.
//
// Every image is 150 x 150 with its hot spot at the centre, so the dial of
// radius 75 at (630, 520) stays above y 600. The 8-bit images carry no
// colour table of their own: the meter links them to entry 0 (faces) or
// entry 1 (risk scale) when it loads the bank.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

constexpr int kMeterArtSize = 150;
constexpr int kMeterHubRadius = 31;   // the hub's width / 2: the meter's inner radius
constexpr int kMeterRingOuter = 70;   // the ring's edge; the meter's outer radius is 65
constexpr int kMeterDialRadius = 73;  // beyond it the face is clear (0xFF)

// Palette indices of the face's colour table (entry 0).
enum MeterFaceColour : uint8_t {
  METER_INK_RING = 1,
  METER_INK_TICK = 2,
  METER_INK_GUIDE = 3,
  METER_INK_STOP = 4,
  METER_INK_CENTRE = 5,
  METER_INK_LIT = 6,
  METER_INK_RIM = 7,
};

std::vector<ShapeImage> powermeterbank();
// Writes it into root/DATA/UI; false after a message on standard error.
bool writepowermeterart(const std::string& root);

}  // namespace mkdata
