// Small colour and shape helpers of the builder's picture generators:
// colours as doubles 0..255, blends, smooth edges and the signed distance
// to a rounded rectangle, so that edges come out smooth at any size.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mkdata {

struct Rgb {
  double r, g, b;
};

inline Rgb rgb(uint32_t c) { return {double((c >> 16) & 0xFF), double((c >> 8) & 0xFF), double(c & 0xFF)}; }
inline Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
inline Rgb scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
inline double clamp01(double t) { return t < 0 ? 0 : t > 1 ? 1 : t; }
inline double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}
// 0xRRGGBB.
inline uint32_t pack(Rgb c) {
  auto ch = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
  return ch(c.r) << 16 | ch(c.g) << 8 | ch(c.b);
}

// Distance outside a rounded rectangle (negative inside).
inline double roundedbox(double x, double y, double x0, double y0, double x1, double y1, double radius) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
  const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0) - radius;
}

}  // namespace mkdata
