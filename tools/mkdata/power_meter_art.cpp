#include "tools/mkdata/power_meter_art.h"

#include <cmath>
#include <cstdio>

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kCentre = kMeterArtSize / 2;

// The needle position of a pixel in degrees (0 straight down, increasing
// through the left side to 180 at the top), and its radius.
void polar(int x, int y, double* degrees, double* radius) {
  const double dx = x + 0.5 - kCentre, dy = y + 0.5 - kCentre;
  *radius = std::sqrt(dx * dx + dy * dy);
  // Screen angle a (counter-clockwise from the right, y up) is 270 - q.
  double a = std::atan2(-dy, dx) * 180.0 / kPi;
  double q = 270.0 - a;
  while (q >= 360.0) q -= 360.0;
  while (q < 0.0) q += 360.0;
  *degrees = q;
}

// Angular distance between two positions, in degrees.
double apart(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 360.0);
  return d > 180.0 ? 360.0 - d : d;
}

// The faces: a ring over the needle's range with a tick every 18 degrees,
// the full-power guide (180, or 135 on the short-game dial) and the
// 198-degree stop; the rest of the disc is the rim.
std::vector<uint8_t> face(bool lit, double guide) {
  std::vector<uint8_t> px(size_t(kMeterArtSize) * kMeterArtSize, 0xFF);
  for (int y = 0; y < kMeterArtSize; ++y)
    for (int x = 0; x < kMeterArtSize; ++x) {
      double q = 0, r = 0;
      polar(x, y, &q, &r);
      uint8_t& p = px[size_t(y) * kMeterArtSize + x];
      if (r >= kMeterDialRadius) continue;
      if (r < kMeterHubRadius) {
        // The hub's own ring is drawn on the face too, so that the lit
        // strips, which reach two pixels into the hub, change nothing there.
        p = r >= kMeterHubRadius - 3.5 ? METER_INK_RIM : METER_INK_CENTRE;
        continue;
      }
      if (r >= kMeterRingOuter || r < kMeterHubRadius + 2) {
        p = METER_INK_RIM;
        continue;
      }
      // The needle's range is -36 .. 216 degrees: 324 .. 360 and 0 .. 216.
      const bool inRange = q <= 217.0 || q >= 323.0;
      p = inRange ? (lit ? METER_INK_LIT : METER_INK_RING) : METER_INK_CENTRE;
      const double arc = 0.9 * 180.0 / (kPi * r);  // about a pixel and a half wide
      if (inRange && r > kMeterRingOuter - 12) {
        for (int t = -36; t <= 216; t += 18)
          if (apart(q, t) < arc) p = METER_INK_TICK;
      }
      if (apart(q, guide) < arc * 1.4) p = METER_INK_GUIDE;
      if (apart(q, 198.0) < arc * 1.4) p = METER_INK_STOP;
      if (apart(q, 0.0) < arc && r < kMeterHubRadius + 10) p = METER_INK_TICK;
    }
  return px;
}

// The risk scale: 18 radial lines on the right-hand part of the dial, from
// 316 degrees up to 217, the unlit ones grey (1), the lit ones red (2).
std::vector<uint8_t> riskscale(bool lit) {
  static const int steps[17] = {6, 6, 6, 6, 5, 6, 6, 6, 6, 6, 5, 5, 6, 6, 6, 6, 6};
  double lines[18];
  lines[0] = 316.0;
  for (int i = 1; i < 18; ++i) lines[i] = lines[i - 1] - steps[i - 1];
  std::vector<uint8_t> px(size_t(kMeterArtSize) * kMeterArtSize, 0xFF);
  for (int y = 0; y < kMeterArtSize; ++y)
    for (int x = 0; x < kMeterArtSize; ++x) {
      double q = 0, r = 0;
      polar(x, y, &q, &r);
      if (r < kMeterHubRadius + 3 || r > kMeterRingOuter + 2) continue;
      for (double l : lines)
        if (apart(q, l) < 0.8 * 180.0 / (kPi * r)) px[size_t(y) * kMeterArtSize + x] = lit ? 2 : 1;
    }
  return px;
}

ShapeImage centred(ShapeImage image) {
  image.centrex = image.centrey = kCentre;
  return image;
}

}  // namespace

std::vector<ShapeImage> powermeterbank() {
  std::vector<uint32_t> faceColours(256, 0xFF000000u);
  faceColours[METER_INK_RING] = 0xFF2E4A2E;    // dark green
  faceColours[METER_INK_TICK] = 0xFFF4F4F4;    // white
  faceColours[METER_INK_GUIDE] = 0xFFF0D020;   // yellow
  faceColours[METER_INK_STOP] = 0xFFD02020;    // red
  faceColours[METER_INK_CENTRE] = 0xFF182418;  // near black
  faceColours[METER_INK_LIT] = 0xFFF08C1C;     // orange
  faceColours[METER_INK_RIM] = 0xFF8C9C8C;     // grey
  std::vector<uint32_t> riskColours(256, 0xFF000000u);
  riskColours[1] = 0xFF909890;
  riskColours[2] = 0xFFE83030;
  // The clear index: the meter blends its images, so 0xFF must carry no
  // alpha or the dial's surroundings would turn black.
  faceColours[0xFF] = riskColours[0xFF] = 0x00000000u;

  std::vector<uint16_t> hub(size_t(2 * kMeterHubRadius) * 2 * kMeterHubRadius, 0);
  for (int y = 0; y < 2 * kMeterHubRadius; ++y)
    for (int x = 0; x < 2 * kMeterHubRadius; ++x) {
      const double dx = x + 0.5 - kMeterHubRadius, dy = y + 0.5 - kMeterHubRadius;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r < kMeterHubRadius - 0.5) hub[size_t(y) * 2 * kMeterHubRadius + x] = r < kMeterHubRadius - 3 ? 0x2945 : 0x8CF1;  // the rim's grey
    }
  ShapeImage hubImage = shape16("hub ", 2 * kMeterHubRadius, 2 * kMeterHubRadius, hub);
  hubImage.centrex = hubImage.centrey = kMeterHubRadius;

  const uint16_t n = kMeterArtSize;
  return {paletteshape("!pal", faceColours),
          paletteshape("!pal", riskColours),
          centred(shape8("face", n, n, face(false, 180.0), {})),
          centred(shape8("lit ", n, n, face(true, 180.0), {})),
          centred(shape8("risk", n, n, riskscale(false), {})),
          centred(shape8("rlit", n, n, riskscale(true), {})),
          hubImage,
          centred(shape8("shrt", n, n, face(false, 135.0), {})),
          centred(shape8("slit", n, n, face(true, 135.0), {}))};
}

bool writepowermeterart(const std::string& root) {
  const std::string path = root + "/DATA/UI/powrmetr.fsh";
  if (!writeshapebank(path, powermeterbank())) {
    std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace mkdata
