#include "tools/mkdata/marven_holes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "course/load/hole_objects.h"
#include "course/terrain/terrain.h"
#include "tools/mkdata/course_art.h"
#include "tools/mkdata/marven.h"
#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr uint8_t kTreeIds[3] = {TREE_0, TREE_0 + 1, TREE_0 + 2};  // pine, oak, gorse

using P = RouteSpot;
using K = TreeKind;

// One row per hole. Bunkers, ponds and stands are placed by the route:
// along > 0 counts from the back tee, along <= 0 back from the cup.
const HolePlan kPlans[18] = {
    // 1, par 4, 412: a gentle start, bending right round a pair of pots.
    {0, 248, 14, 13, 16, 2.0,
     {{{232, -21}, 5}, {{255, 22}, 4.5}, {{-3, -20}, 4}, {{-16, 18}, 4.5}},
     {},
     {{{110, 52}, 20, 9, K::gorse}, {{300, -58}, 22, 8, K::pine}, {{-10, 50}, 14, 5, K::oak}},
     0, 85, 50},
    // 2, par 4, 438: long, left to right, into the wind.
    {-8, 262, 10, 14, 17, 1.5,
     {{{250, -23}, 5.5}, {{-25, 0}, 4}, {{-2, 21}, 4.5}, {{-6, -22}, 4}},
     {},
     {{{150, -55}, 22, 10, K::gorse}, {{330, 60}, 20, 8, K::pine}},
     1, 80, 45},
    // 3, par 3, 196: over a pond to a green that runs away.
    {4, 0, 0, 14, 15, 2.2,
     {{{-2, -22}, 4.5}, {{-1, 21}, 4}, {{-20, 17}, 3.5}},
     {{{100, -2}, 26, 22}},
     {{{40, 40}, 16, 7, K::gorse}, {{120, -45}, 18, 7, K::gorse}},
     2, 95, 60},
    // 4, par 5, 545: a long dogleg left along the dunes.
    {6, 292, -16, 13, 18, 1.8,
     {{{275, 24}, 5.5}, {{300, -20}, 5}, {{-60, 16}, 4.5}, {{-4, -19}, 4.5}, {{-20, 20}, 4}},
     {},
     {{{160, 58}, 24, 12, K::gorse}, {{380, -62}, 24, 10, K::pine}, {{470, 55}, 18, 6, K::oak}},
     3, 70, 55},
    // 5, par 4, 401: straight, a cross-bunker short of the green.
    {-3, 232, -6, 12, 15, 2.4,
     {{{-42, -6}, 4.5}, {{-40, 9}, 4}, {{-3, -19}, 4}, {{225, 22}, 5}},
     {},
     {{{100, -50}, 18, 8, K::gorse}, {{260, 58}, 22, 9, K::pine}},
     4, 60, 40},
    // 6, par 4, 447: the hardest hole, doglegging right toward the sea.
    {-10, 268, 20, 13, 16, 1.6,
     {{{258, 21}, 6}, {{280, 23}, 4.5}, {{-18, -19}, 4.5}, {{-1, 20}, 4}},
     {{{-95, 32}, 10, 14}},
     {{{140, 56}, 20, 9, K::gorse}, {{320, -60}, 22, 10, K::pine}},
     5, 90, 65},
    // 7, par 3, 178: water right of the green.
    {-5, 0, 0, 13, 14, 2.0,
     {{{-3, -20}, 4.5}, {{-17, -16}, 3.5}},
     {{{-2, 30}, 9, 13}},
     {{{50, -42}, 16, 7, K::oak}, {{100, 45}, 16, 6, K::gorse}},
     6, 95, 70},
    // 8, par 4, 425: left over the dunes.
    {5, 255, -14, 13, 16, 2.2,
     {{{240, 21}, 5}, {{262, -22}, 5}, {{-2, -19}, 4}, {{-14, 19}, 4.5}},
     {},
     {{{120, 55}, 20, 10, K::pine}, {{300, -58}, 22, 8, K::gorse}, {{-5, -50}, 14, 5, K::oak}},
     7, 75, 45},
    // 9, par 5, 562: the long way home to the turn.
    {-4, 300, 12, 14, 18, 1.5,
     {{{285, -24}, 5.5}, {{312, 22}, 5}, {{-75, -10}, 4.5}, {{-72, 12}, 4.5}, {{-3, 21}, 4.5}},
     {},
     {{{170, -60}, 24, 11, K::gorse}, {{420, 60}, 22, 9, K::pine}},
     8, 65, 40},
    // 10, par 4, 395: out again, a green ringed by pots.
    {2, 228, -8, 12, 15, 2.5,
     {{{220, -21}, 5}, {{-2, -18}, 4}, {{-2, 18}, 4}, {{-21, 0}, 3.5}},
     {},
     {{{110, 52}, 18, 8, K::gorse}, {{260, -56}, 20, 8, K::pine}},
     9, 80, 50},
    // 11, par 3, 211: long, along the cliff top.
    {-6, 0, 0, 14, 16, 1.8,
     {{{-4, -21}, 4.5}, {{-12, 21}, 4}, {{-30, -12}, 4}},
     {},
     {{{60, 44}, 18, 8, K::gorse}, {{140, -48}, 18, 7, K::gorse}},
     10, 99, 75},
    // 12, par 5, 531: a pond left of the lay-up.
    {8, 285, -14, 13, 17, 2.0,
     {{{270, 22}, 5}, {{-62, -14}, 4.5}, {{-3, 20}, 4.5}, {{-18, -18}, 4}},
     {{{430, -34}, 10, 18}},
     {{{150, 58}, 22, 10, K::pine}, {{360, 62}, 22, 9, K::gorse}},
     11, 70, 55},
    // 13, par 4, 418: right over a pair of fairway pots.
    {-2, 246, 12, 13, 16, 2.1,
     {{{236, -21}, 5}, {{250, -16}, 3.5}, {{-1, -19}, 4}, {{-15, 18}, 4.5}},
     {},
     {{{120, -54}, 20, 9, K::oak}, {{300, 58}, 22, 9, K::gorse}},
     0, 60, 40},
    // 14, par 4, 386: short, but the green falls away.
    {6, 222, 8, 12, 14, 2.8,
     {{{215, 21}, 5}, {{-2, -18}, 4}, {{-24, 8}, 4}},
     {},
     {{{100, 52}, 18, 8, K::gorse}, {{250, -55}, 20, 8, K::pine}},
     1, 75, 50},
    // 15, par 4, 441: long, doglegging left past the burn.
    {-7, 262, -12, 13, 16, 1.7,
     {{{250, 23}, 5.5}, {{-4, 19}, 4.5}, {{-16, -19}, 4}},
     {{{-60, -30}, 9, 12}},
     {{{140, -58}, 22, 10, K::gorse}, {{320, 60}, 22, 9, K::pine}},
     2, 85, 55},
    // 16, par 3, 167: short, to a shelf above the water.
    {3, 0, 0, 12, 13, 2.5,
     {{{-1, 19}, 4}, {{-14, 17}, 3.5}},
     {{{-6, -30}, 10, 14}},
     {{{50, 42}, 16, 7, K::gorse}, {{110, -44}, 16, 6, K::oak}},
     3, 99, 80},
    // 17, par 4, 433: the road hole, bending right.
    {-5, 258, 16, 13, 16, 1.9,
     {{{246, 22}, 5.5}, {{268, -21}, 4.5}, {{-23, -6}, 3.5}, {{-2, 20}, 4}},
     {},
     {{{130, 56}, 20, 9, K::pine}, {{310, -60}, 22, 9, K::gorse}},
     4, 80, 45},
    // 18, par 5, 558: home over the burn in front of the green.
    {4, 296, -10, 15, 18, 1.6,
     {{{282, -24}, 5.5}, {{300, 23}, 5}, {{-3, -21}, 4.5}, {{-12, 21}, 4.5}},
     {{{-44, 6}, 20, 5}},
     {{{170, 60}, 24, 11, K::gorse}, {{400, -62}, 24, 10, K::pine}, {{-10, 52}, 16, 6, K::oak}},
     5, 90, 60},
};

struct V2 {
  double u, v;
};
V2 operator+(V2 a, V2 b) { return {a.u + b.u, a.v + b.v}; }
V2 operator-(V2 a, V2 b) { return {a.u - b.u, a.v - b.v}; }
V2 operator*(V2 a, double k) { return {a.u * k, a.v * k}; }
double dot(V2 a, V2 b) { return a.u * b.u + a.v * b.v; }
double length(V2 a) { return std::sqrt(dot(a, a)); }
// Toward the cup at heading deg (0: toward lower rows; + turns right, to higher u).
V2 direction(double deg) { return {std::sin(deg * kPi / 180), -std::cos(deg * kPi / 180)}; }
V2 rightof(V2 d) { return {-d.v, d.u}; }
V2 centreof(int32_t cell, int32_t w) { return {cell % w + 0.5, cell / w + 0.5}; }

// An ellipse with a given axis along dir; its signed distance in yards
// (approximate, exact on the axes).
struct Ellipse {
  V2 c, dir;
  double across, along;
  double sd(V2 p) const {
    const V2 d = p - c;
    const double x = dot(d, rightof(dir)) / across, y = dot(d, dir) / along;
    return (std::sqrt(x * x + y * y) - 1) * std::min(across, along);
  }
};

// Everything the lies and heights of a hole are made from, in grid
// coordinates.
struct Layout {
  int hole = 0, par = 0;
  uint32_t seed = 0;
  int32_t w = 0, h = 0;
  V2 backTee{}, aim{}, cup{};
  V2 leg1{}, leg2{};  // unit directions
  double len1 = 0, len2 = 0;
  double fairwayFrom = 0;  // along, from the back tee
  std::array<V2, 4> tees{};
  std::array<int32_t, 4> teeCells{};
  int32_t aimCell = 0;
  std::array<int32_t, 3> pinCells{};
  Ellipse green{};
  std::vector<Ellipse> bunkers, ponds;
  double fall = 0;

  // The route point and direction at along.
  V2 at(double along) const { return along <= len1 ? backTee + leg1 * along : aim + leg2 * (along - len1); }
  V2 dirat(double along) const { return along <= len1 ? leg1 : leg2; }
  V2 spot(RouteSpot s) const {
    const double a = s.along > 0 ? s.along : len1 + len2 + s.along;
    return at(a) + rightof(dirat(a)) * s.side;
  }
  // Distance to the route and the along of its nearest point.
  double route(V2 p, double* along) const {
    auto seg = [&](V2 a, V2 d, double len, double base, double* al) {
      const double t = std::clamp(dot(p - a, d), 0.0, len);
      *al = base + t;
      return length(p - (a + d * t));
    };
    double a1, a2;
    const double d1 = seg(backTee, leg1, len1, 0, &a1), d2 = seg(aim, leg2, len2, len1, &a2);
    *along = d1 <= d2 ? a1 : a2;
    return std::min(d1, d2);
  }
  double halfwidth(double along) const { return 18.5 + 3.5 * std::sin(along / 37.0 + hole); }
  V2 teedir() const { return leg1; }
};

double teeboxsd(const Layout& L, int t, V2 p) {
  const V2 d = p - L.tees[size_t(t)];
  const double x = std::fabs(dot(d, rightof(L.leg1))) - 4.0, y = std::fabs(dot(d, L.leg1)) - 4.5;
  return std::max(x, y);
}

// The lie of the cell-sized features: tees, fairway, rough.
uint8_t coarselie(const Layout& L, V2 p) {
  for (int t = 0; t < 4; ++t)
    if (teeboxsd(L, t, p) <= 0) return LIE_TEE;
  double along;
  const double d = L.route(p, &along);
  const double hw = L.halfwidth(along);
  const double total = L.len1 + L.len2;
  const double from = L.par == 3 ? total - L.green.along - 25 : L.fairwayFrom;
  if (along >= from && d < (L.par == 3 ? 10.0 : hw)) return LIE_FAIRWAY;
  const double edge = hw + 8 + 5 * noise(p.u / 14.0, p.v / 14.0, L.seed + 3);
  if (d < edge || L.green.sd(p) < 14) return LIE_ROUGH;
  for (int t = 0; t < 4; ++t)
    if (teeboxsd(L, t, p) < 9) return LIE_ROUGH;
  return LIE_HEAVY_ROUGH;
}

// The lie at a point, given the lie of its cell's coarse features.
uint8_t finelie(const Layout& L, V2 p, uint8_t coarse) {
  if (coarse == LIE_TEE) return LIE_TEE;
  for (const Ellipse& e : L.ponds)
    if (e.sd(p) < 0) return LIE_WATER;
  for (const Ellipse& e : L.bunkers)
    if (e.sd(p) < 0) return LIE_BUNKER;
  const double g = L.green.sd(p);
  if (g < 0) return LIE_GREEN;
  if (g < 2.0) return LIE_FRINGE;
  return coarse;
}

// The lie at any point: the cell-sized features refined by the sub-cell
// ones.
uint8_t lieat(const Layout& L, V2 p) { return finelie(L, p, coarselie(L, p)); }

// Whether an edge of the sub-cell features may cross the cell at p.
bool nearedge(const Layout& L, V2 p) {
  constexpr double kReach = 0.75;
  for (const Ellipse& e : L.ponds)
    if (std::fabs(e.sd(p)) < kReach) return true;
  for (const Ellipse& e : L.bunkers)
    if (std::fabs(e.sd(p)) < kReach) return true;
  const double g = L.green.sd(p);
  return std::fabs(g) < kReach || std::fabs(g - 2.0) < kReach;
}

Layout layout(int hole) {
  const HolePlan& plan = marvenplan(hole);
  const ScoreCardFacts card = marvenscorecard();
  Layout L;
  L.hole = hole;
  L.par = card.par[size_t(hole - 1)];
  L.seed = 7919u * uint32_t(hole);
  L.fall = plan.greenFall;
  std::array<int32_t, 4> yards{};
  for (int t = 0; t < 4; ++t) yards[size_t(t)] = card.lengths[size_t(3 - t)][size_t(hole - 1)];
  const double back = yards[3];
  if (L.par == 3) {
    L.len2 = 5;  // the aim lies on the green, short of the cup
    L.len1 = back - L.len2;
  } else {
    L.len1 = plan.firstLeg;
    L.len2 = back - plan.firstLeg;
  }
  L.leg1 = direction(plan.heading);
  L.leg2 = direction(plan.heading + (L.par == 3 ? 0 : plan.turn));
  // Laid out from a back tee at the origin, then moved onto the grid.
  L.backTee = {0, 0};
  L.aim = L.leg1 * L.len1;
  L.cup = L.aim + L.leg2 * L.len2;
  L.fairwayFrom = back - yards[0] + 40;
  L.green = {L.cup, L.leg2, plan.greenAcross, plan.greenLong};
  for (const Bunker& b : plan.bunkers) L.bunkers.push_back({L.spot(b.at), L.leg2, b.radius, b.radius});
  for (const Pond& p : plan.ponds) L.ponds.push_back({L.spot(p.at), L.leg2, p.across, p.lengthways});

  // The grid: everything with a margin, at least 64 x 64.
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  auto take = [&](V2 p, double r) {
    u0 = std::min(u0, p.u - r), u1 = std::max(u1, p.u + r);
    v0 = std::min(v0, p.v - r), v1 = std::max(v1, p.v + r);
  };
  for (double a = 0; a <= back; a += 10) take(L.at(a), 30);
  take(L.cup, 40);
  for (const TreeStand& s : plan.stands) take(L.spot(s.at), s.radius + 4);
  for (const Ellipse& e : L.ponds) take(e.c, std::max(e.across, e.along) + 6);
  constexpr double kMargin = 24;
  L.w = std::max<int32_t>(64, int32_t(std::ceil(u1 - u0 + 2 * kMargin)));
  L.h = std::max<int32_t>(64, int32_t(std::ceil(v1 - v0 + 2 * kMargin)));
  const V2 shift = {kMargin - u0, kMargin - v0};
  L.backTee = L.backTee + shift;
  L.aim = L.aim + shift;
  L.cup = L.cup + shift;
  L.green.c = L.green.c + shift;
  for (Ellipse& e : L.bunkers) e.c = e.c + shift;
  for (Ellipse& e : L.ponds) e.c = e.c + shift;

  // Cells: the cup and the aim where they fall, each tee on the cell whose
  // centre makes its card length best.
  auto cellat = [&](V2 p) { return int32_t(std::floor(p.u)) + int32_t(std::floor(p.v)) * L.w; };
  L.pinCells[0] = cellat(L.cup);
  const V2 c0 = centreof(L.pinCells[0], L.w);
  L.green.c = c0;
  L.pinCells[1] = cellat(c0 + rightof(L.leg2) * (-0.45 * plan.greenAcross) + L.leg2 * (-0.4 * plan.greenLong));
  L.pinCells[2] = cellat(c0 + rightof(L.leg2) * (0.4 * plan.greenAcross) + L.leg2 * (0.45 * plan.greenLong));
  L.aimCell = cellat(L.aim);
  const V2 a = centreof(L.aimCell, L.w);
  const double second = length(c0 - a);
  for (int t = 0; t < 4; ++t) {
    const V2 ideal = a - L.leg1 * (yards[size_t(t)] - second);
    int32_t best = cellat(ideal);
    double err = 1e9;
    for (int dj = -2; dj <= 2; ++dj)
      for (int di = -2; di <= 2; ++di) {
        const int32_t c = cellat(ideal + V2{double(di), double(dj)});
        const double e = std::fabs(length(centreof(c, L.w) - a) + second - yards[size_t(t)]);
        if (e < err) err = e, best = c;
      }
    L.teeCells[size_t(t)] = best;
    L.tees[size_t(t)] = centreof(best, L.w);
  }
  L.backTee = L.tees[3];
  return L;
}

// Ground heights at grid point (u, v), before the ponds are let in.
double groundheight(const Layout& L, V2 p) {
  double along;
  const double d = L.route(p, &along);
  const double hw = L.halfwidth(along);
  // Swales everywhere, dunes rising beside the route.
  double z = 3.0 + 0.9 * (fbm(p.u / 30.0, p.v / 30.0, L.seed + 11, 3) - 0.5);
  const double dunes = smoothstep(hw + 6, hw + 40, d);
  z += dunes * 9.0 * (fbm(p.u / 22.0, p.v / 22.0, L.seed + 13, 4) - 0.3);
  // Raised flat tee boxes.
  for (int t = 0; t < 4; ++t) {
    const V2 c = L.tees[size_t(t)];
    const double level = 3.0 + 0.9 * (fbm(c.u / 30.0, c.v / 30.0, L.seed + 11, 3) - 0.5) + 0.8;
    const double sd = teeboxsd(L, t, p);
    if (sd < 3) z = sd <= 0 ? level : level + (z - level) * smoothstep(0, 3, sd);
  }
  // The green: a plane falling toward the front, blended into its
  // surrounds beyond the fringe.
  const double g = L.green.sd(p);
  if (g < 12) {
    const V2 c = L.green.c;
    const double base = 3.0 + 0.9 * (fbm(c.u / 30.0, c.v / 30.0, L.seed + 11, 3) - 0.5) + 0.4;
    const double plane = base + dot(p - c, L.leg2) * (L.fall / 100.0);
    z = plane + (z - plane) * smoothstep(2.5, 12, g);
  }
  // Pot bunkers: sunk, with steep faces.
  for (const Ellipse& b : L.bunkers) {
    const double sd = b.sd(p);
    if (sd < 0.8) z -= (1.1 + 0.02 * b.across) * (1 - smoothstep(-1.2, 0.8, sd));
  }
  return z;
}

// The radius of a tree of the kind (pine, oak, gorse) at height z above its
// foot, 0 where it has none; drawn after the object images: the pine a
// cone of boughs over a bare trunk, the oak a round crown on its trunk, the
// gorse a low mound.
double treeradius(int kind, double z) {
  const double top = kObjectArt[kind].heightYards;
  if (z < 0 || z > top) return 0;
  switch (kind) {
    case 0: return z < 2.0 ? 0.3 : 2.1 * (top - z) / (top - 2.0);
    case 1: {
      const double dz = (z - 5.5) / 3.25;
      const double crown = std::fabs(dz) < 1 ? 3.75 * std::sqrt(1 - dz * dz) : 0;
      return std::max(crown, z < 4.0 ? 0.4 : 0.0);
    }
    default: {
      const double dz = z / top;
      return 1.4 * std::sqrt(std::max(0.0, 1 - dz * dz));
    }
  }
}

// The trees' shadows on the ground: a point is in shadow when the ray from
// it toward the sun passes through a tree.
class Shadows {
 public:
  Shadows(const Layout& L, const std::vector<int32_t>& trees, const std::vector<uint8_t>& cells) {
    for (int32_t t : trees) {
      const int kind = int(std::find(kTreeIds, kTreeIds + 3, cells[size_t(t) * 4 + 3]) - kTreeIds);
      if (kind >= 3) continue;
      Tree tree;
      tree.kind = kind;
      tree.foot = centreof(t, L.w);
      tree.top = kObjectArt[kind].heightYards;
      for (double z = 0; z <= tree.top; z += 0.05) tree.widest = std::max(tree.widest, treeradius(kind, z));
      tree.len = length(away_ * tree.top);
      tree.along = away_ * (tree.top / tree.len);
      for (double z = kStep / 4; z <= tree.top; z += kStep) tree.radii.push_back(treeradius(kind, z));
      trees_.push_back(tree);
    }
  }
  // Whether the shadow may reach within margin yards of p: it lies within
  // a tree's widest radius of the line from its foot to where its top's
  // shadow falls.
  bool near(V2 p, double margin) const {
    for (const Tree& t : trees_)
      if (reaches(t, p, margin)) return true;
    return false;
  }
  // For each tree, the cells {i0, j0, i1, j1} that hold its shadow, on the
  // grid.
  std::vector<std::array<int32_t, 4>> boxes(const Layout& L) const {
    std::vector<std::array<int32_t, 4>> out;
    for (const Tree& t : trees_) {
      const V2 tip = t.foot + t.along * t.len;
      const double r = t.widest + 1;
      out.push_back({std::max(0, int32_t(std::min(t.foot.u, tip.u) - r)),
                     std::max(0, int32_t(std::min(t.foot.v, tip.v) - r)),
                     std::min(L.w - 1, int32_t(std::max(t.foot.u, tip.u) + r)),
                     std::min(L.h - 1, int32_t(std::max(t.foot.v, tip.v) + r))});
    }
    return out;
  }
  bool at(V2 p) const {
    for (const Tree& t : trees_) {
      if (!reaches(t, p, 0)) continue;
      // Only the heights whose shadow passes within the widest radius.
      const double a = length(away_), along = dot(p - t.foot, t.along);
      const int k0 = std::max(0, int((along - t.widest) / a / kStep)),
                k1 = std::min(int(t.radii.size()) - 1, int((along + t.widest) / a / kStep) + 1);
      for (int k = k0; k <= k1; ++k) {
        const double r = t.radii[size_t(k)];
        const V2 d = p - (t.foot + away_ * (kStep * k + kStep / 4));
        if (r > 0 && dot(d, d) <= r * r) return true;
      }
    }
    return false;
  }

 private:
  static constexpr double kStep = 0.2;  // yards between the heights tested
  struct Tree {
    int kind = 0;
    V2 foot{}, along{};
    double top = 0, len = 0, widest = 0;
    std::vector<double> radii;  // at kStep / 4, then every kStep
  };
  static bool reaches(const Tree& t, V2 p, double margin) {
    const V2 d = p - t.foot;
    return length(d - t.along * std::clamp(dot(d, t.along), 0.0, t.len)) <= t.widest + margin;
  }
  // Per yard of height, the shadow runs this far over the ground, away from
  // the sun: toward -u and +v (x runs against u, y with v).
  const V2 away_ = V2{kMarvenSun[0], -kMarvenSun[1]} * (1.0 / kMarvenSun[2]);
  std::vector<Tree> trees_;
};

// The shadow over the square of side yards from corner (u, v) as 256
// sub-cells (0xFF in shadow); false when none falls there.
bool shadowpicture(const Shadows& shadows, double u, double v, double side, uint8_t* picture) {
  bool any = false;
  for (int p = 0; p < 256; ++p) {
    picture[p] = shadows.at({u + side * (p % 16 + 0.5) / 16, v + side * (p / 16 + 0.5) / 16}) ? 0xFF : 0;
    any = any || picture[p];
  }
  return any;
}

// The sub-cell pictures of some fine cells, found by cell index.
class Pictures {
 public:
  explicit Pictures(size_t cells) : index_(cells, -1) {}
  std::array<uint8_t, 256>& operator[](int32_t cell) {
    int32_t& at = index_[size_t(cell)];
    if (at < 0) at = int32_t(pictures_.size()), pictures_.emplace_back();
    return pictures_[size_t(at)];
  }
  const std::array<uint8_t, 256>* find(int32_t cell) const {
    const int32_t at = index_[size_t(cell)];
    return at < 0 ? nullptr : &pictures_[size_t(at)];
  }

 private:
  std::vector<int32_t> index_;
  std::vector<std::array<uint8_t, 256>> pictures_;
};

// Each tree's shadow as decal overlays of the fine cells it falls on: cells
// that had a lie record get the overlay on it, plain cells a record of
// their own. The pictures are kept in shade.
void castshadows(const Layout& L, const Shadows& shadows, std::vector<uint8_t>* cells, LieMapBuilder* maps,
                 Pictures* shade) {
  std::vector<bool> reached(size_t(L.w) * size_t(L.h));
  for (const auto& [i0, j0, i1, j1] : shadows.boxes(L))
    for (int32_t j = j0; j <= j1; ++j)
      for (int32_t i = i0; i <= i1; ++i) reached[size_t(i + j * L.w)] = true;
  for (int32_t j = 0; j < L.h; ++j)
    for (int32_t i = 0; i < L.w; ++i) {
      if (!reached[size_t(i + j * L.w)]) continue;
      uint8_t picture[256];
      if (!shadows.near({i + 0.5, j + 0.5}, 0.75) || !shadowpicture(shadows, i, j, 1, picture)) continue;
      std::copy_n(picture, 256, (*shade)[i + j * L.w].begin());
      uint8_t* c = &(*cells)[size_t(i + j * L.w) * 4];
      const std::vector<uint8_t> codes = encodemask(picture, 0xFF);
      const uint16_t r = uint16_t(c[0] | c[1] << 8);
      if (r) {
        maps->setoverlay(r, codes);
      } else if (const uint16_t made = maps->addoverlay(codes)) {
        c[0] = uint8_t(made);
        c[1] = uint8_t(made >> 8);
      }
    }
}

// The cells of the coarser levels of detail (steps 2, 4 and 8), each the
// lie byte of the fine cell at its level point, with records where edges
// or shadows cross the s x s fine cells it covers: the blend of its
// commonest other classes and its shadow, taken from the fine cells'
// sub-cells at 16 x 16 points, so that far views blend their edges and
// keep their shadows too.
void coarselevels(const Layout& L, const Pictures& lies, const Pictures& shade, HoleGridFiles* g,
                  LieMapBuilder* maps) {
  // The fine sub-cell under point p of the block at (i, j) of step s.
  auto sub = [&](int32_t i, int32_t j, int32_t s, int p, int32_t* cell) {
    const int x = (p % 16) * s + s / 2, y = (p / 16) * s + s / 2;  // in sixteenths of a yard
    *cell = i + x / 16 + (j + y / 16) * L.w;
    return (y % 16) * 16 + x % 16;
  };
  for (int k = 0; k < 3; ++k) {
    const int32_t s = 2 << k;
    std::vector<uint8_t> out = coarsecells(g->cells, L.w, L.h, s);
    const auto [columns, rows] = levelpoints(L.w, L.h, s);
    for (int32_t lj = 0; lj < rows; ++lj)
      for (int32_t li = 0; li < columns; ++li) {
        const int32_t i = li * s, j = lj * s;
        uint8_t* c = &out[size_t(li + lj * columns) * 4];
        const uint8_t own = c[2] >> 4;
        // Edges cross the block where one of its fine cells has a record or
        // its fine cells differ in lie.
        bool edge = false, dark = false;
        for (int32_t dj = 0; dj < s; ++dj)
          for (int32_t di = 0; di < s; ++di) {
            const int32_t f = i + di + (j + dj) * L.w;
            edge = edge || lies.find(f) || (g->cells[size_t(f) * 4 + 2] >> 4) != own;
            dark = dark || shade.find(f);
          }
        if (!edge && !dark) continue;
        uint8_t picture[256], shadow[256];
        int count[16] = {};
        for (int p = 0; p < 256; ++p) {
          int32_t f;
          const int q = sub(i, j, s, p, &f);
          const auto* l = lies.find(f);
          picture[p] = l ? (*l)[size_t(q)] : g->cells[size_t(f) * 4 + 2] >> 4;
          ++count[picture[p]];
          const auto* d = shade.find(f);
          shadow[p] = d ? (*d)[size_t(q)] : 0;
        }
        // The cell keeps its sampled lie; the two commonest others get masks.
        int order[16];
        for (int q = 0; q < 16; ++q) order[q] = q;
        count[own] = -1;
        std::stable_sort(order, order + 16, [&](int x, int y) { return count[x] > count[y]; });
        const uint8_t A = count[order[0]] > 0 ? uint8_t(order[0]) : 0;
        const uint8_t B = A && count[order[1]] > 0 ? uint8_t(order[1]) : 0;
        for (uint8_t& q : picture)
          if (q != A && q != B) q = own;
        uint16_t r = 0;
        if (A)
          r = maps->addrecord(A, encodemask(picture, A), B, B ? encodemask(picture, B) : std::vector<uint8_t>{},
                              LieMapBuilder::Level::coarse);
        if (dark && std::count(shadow, shadow + 256, 0xFF)) {
          if (r) maps->setoverlay(r, encodemask(shadow, 0xFF), LieMapBuilder::Level::coarse);
          else r = maps->addoverlay(encodemask(shadow, 0xFF), LieMapBuilder::Level::coarse);
        }
        c[0] = uint8_t(r);
        c[1] = uint8_t(r >> 8);
      }
    g->coarse[size_t(k)] = out;
  }
  g->qmb = maps->qmb();
}

}  // namespace

const HolePlan& marvenplan(int hole) { return kPlans[std::clamp(hole, 1, 18) - 1]; }

std::vector<uint8_t> holedescription(int hole) {
  const HolePlan& plan = marvenplan(hole);
  HoleDescription d;
  d.add(HoleDirective::texturefile, "data\\courses\\marven\\lies.fsh");
  for (int t = 0; t < kLieTextureCount; ++t)
    d.add(HoleDirective::texture, std::string(kLieTextures[t].label) + " " +
                                      std::to_string(kLieTextures[t].colourClass) + " " + kLieTextures[t].name);
  d.add(HoleDirective::water, std::to_string(LIE_WATER));
  // The water's shade for calm, light and strong wind: bright as a mirror
  // when calm, darker as the wind roughens it.
  d.add(HoleDirective::watershades, "10 8 6");
  // The sheltered pond of the twelfth always keeps the light wind's blend.
  if (hole == 12) d.add(HoleDirective::waterblend, "2");
  d.add(HoleDirective::horizon, "0.0 " + std::to_string(plan.horizonPiece) + " horiz");
  char line[128];
  for (int k = 0; k < kObjectArtCount; ++k) {
    // One decimal for the heights of a tenth or more, four figures below.
    std::snprintf(line, sizeof line, "%s data\\courses\\marven\\%s %.*f", kObjectArt[k].typeName, kObjectArt[k].file,
                  kObjectArt[k].heightYards >= 0.1 ? 1 : 4, kObjectArt[k].heightYards);
    if (kObjectArt[k].mapFile)
      std::snprintf(line + std::strlen(line), sizeof line - std::strlen(line), " data\\courses\\marven\\%s",
                    kObjectArt[k].mapFile);
    d.add(HoleDirective::object, line);
  }
  d.add(HoleDirective::object, "PIN_FLAG2 PIN_FLAG1 2.4");
  d.add(HoleDirective::object, "PIN_FLAG3 PIN_FLAG1 2.4");
  d.add(HoleDirective::sound, "surf " + std::to_string(plan.surfChance) + " 20 100 -1");
  d.add(HoleDirective::sound, "gulls " + std::to_string(plan.gullChance) + " 45 70 -1");
  // Every fairway is mown in stripes, the short holes' approaches too: no
  // hole clears the stripe flag.
  return d.bytes();
}

GeneratedHole generatehole(int hole) {
  const Layout L = layout(hole);
  const HolePlan& plan = marvenplan(hole);
  const ScoreCardFacts card = marvenscorecard();
  GeneratedHole out;
  out.par = L.par;
  for (int t = 0; t < 4; ++t) out.card[size_t(t)] = card.lengths[size_t(3 - t)][size_t(hole - 1)];
  HoleGridFiles& g = out.grid;
  g.width = L.w;
  g.height = L.h;
  const size_t n = size_t(L.w) * size_t(L.h);

  // Heights at the grid points; the ponds lie flat below their banks.
  std::vector<double> z(n);
  for (int32_t j = 0; j < L.h; ++j)
    for (int32_t i = 0; i < L.w; ++i) z[size_t(i + j * L.w)] = groundheight(L, {double(i), double(j)});
  for (const Ellipse& e : L.ponds) {
    double low = 1e9;
    for (int32_t j = 0; j < L.h; ++j)
      for (int32_t i = 0; i < L.w; ++i)
        if (e.sd({double(i), double(j)}) < 3) low = std::min(low, z[size_t(i + j * L.w)]);
    const double level = low - 0.8;
    for (int32_t j = 0; j < L.h; ++j)
      for (int32_t i = 0; i < L.w; ++i) {
        const double sd = e.sd({double(i), double(j)});
        double& h = z[size_t(i + j * L.w)];
        if (sd <= 0)
          h = level;
        else if (sd < 6)
          h = level + 0.35 + (h - level - 0.35) * smoothstep(0, 6, sd);
      }
  }
  g.heights.resize(n);
  for (size_t k = 0; k < n; ++k) g.heights[k] = int32_t(std::lround(z[k] * 65536.0));

  // Lies, with sub-cell masks where the edges of greens, bunkers and water
  // cross a cell; shades from the slope toward the sun.
  g.cells.assign(n * 4, 0);
  LieMapBuilder maps;
  Pictures finelies(n), fineshade(n);  // the sub-cells of the cells with records
  std::vector<uint8_t> corners(size_t(L.w + 1) * size_t(L.h + 1));
  for (int32_t j = 0; j <= L.h; ++j)
    for (int32_t i = 0; i <= L.w; ++i) corners[size_t(i + j * (L.w + 1))] = coarselie(L, {double(i), double(j)});
  const double* sun = kMarvenSun;
  const double sunlen = std::sqrt(sun[0] * sun[0] + sun[1] * sun[1] + sun[2] * sun[2]);
  for (int32_t j = 0; j < L.h; ++j)
    for (int32_t i = 0; i < L.w; ++i) {
      const size_t k = size_t(i + j * L.w);
      const V2 c = {i + 0.5, j + 0.5};
      const uint8_t coarse = coarselie(L, c);
      uint8_t lie = finelie(L, c, coarse);
      // The edges of the tees, the fairway and the rough cross the cell
      // where a corner's lie differs from the centre's.
      const bool coarseedge = corners[size_t(i + j * (L.w + 1))] != coarse ||
                              corners[size_t(i + 1 + j * (L.w + 1))] != coarse ||
                              corners[size_t(i + (j + 1) * (L.w + 1))] != coarse ||
                              corners[size_t(i + 1 + (j + 1) * (L.w + 1))] != coarse;
      if (coarseedge || nearedge(L, c)) {
        uint8_t picture[256];
        int count[16] = {};
        for (int sy = 0; sy < 16; ++sy)
          for (int sx = 0; sx < 16; ++sx) {
            const V2 q = {i + (sx + 0.5) / 16, j + (sy + 0.5) / 16};
            const uint8_t s = coarseedge ? lieat(L, q) : finelie(L, q, coarse);
            picture[sy * 16 + sx] = s;
            ++count[s];
          }
        // The commonest class is the cell's own; the next two get masks.
        int order[16];
        for (int q = 0; q < 16; ++q) order[q] = q;
        std::stable_sort(order, order + 16, [&](int a, int b) { return count[a] > count[b]; });
        lie = uint8_t(order[0]);
        if (count[order[1]]) {
          const uint8_t A = uint8_t(order[1]), B = count[order[2]] ? uint8_t(order[2]) : 0;
          for (uint8_t& s : picture)
            if (s != A && s != B) s = lie;
          const uint16_t r = maps.addrecord(A, encodemask(picture, A), B, B ? encodemask(picture, B) : std::vector<uint8_t>{});
          std::copy_n(picture, 256, finelies[int32_t(k)].begin());
          g.cells[k * 4] = uint8_t(r);
          g.cells[k * 4 + 1] = uint8_t(r >> 8);
        }
      }
      const int32_t i1 = std::min(i + 1, L.w - 1), j1 = std::min(j + 1, L.h - 1);
      // x runs against u, y with v: the normal is (dz/du, -dz/dv, 1).
      const double dzdu = z[size_t(i1 + j * L.w)] - z[k], dzdv = z[size_t(i + j1 * L.w)] - z[k];
      const double nl = std::sqrt(dzdu * dzdu + dzdv * dzdv + 1);
      const double lit = (dzdu * sun[0] - dzdv * sun[1] + sun[2]) / (nl * sunlen) - sun[2] / sunlen;
      int shade = int(std::lround(9 + 22 * lit));
      if (lie == LIE_ROUGH || lie == LIE_HEAVY_ROUGH) shade += int(std::lround(1.4 * (lattice(i, j, L.seed + 17) - 0.5)));
      g.cells[k * 4 + 2] = uint8_t(lie << 4 | std::clamp(shade, 1, 15));
    }
  g.pinCells = L.pinCells;
  g.teeCells = L.teeCells;
  g.aimCells = {L.aimCell, L.aimCell, L.aimCell, L.aimCell};

  // Tee markers either side of each tee.
  for (int t = 0; t < 4; ++t)
    for (double side : {-3.0, 3.0}) {
      const V2 m = L.tees[size_t(t)] + rightof(L.leg1) * side;
      g.cells[(size_t(std::floor(m.u)) + size_t(std::floor(m.v)) * size_t(L.w)) * 4 + 3] = uint8_t(TEE_START_1 + t);
    }

  // Trees, in the rough only and clear of the route, the tees, the green
  // and the hazards.
  for (size_t s = 0; s < plan.stands.size(); ++s) {
    const TreeStand& st = plan.stands[s];
    std::mt19937 rng(L.seed * 31u + uint32_t(s));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const V2 centre = L.spot(st.at);
    int placed = 0;
    for (int attempt = 0; attempt < st.count * 8 && placed < st.count; ++attempt) {
      const double r = st.radius * std::sqrt(unit(rng)), a = 2 * kPi * unit(rng);
      const double pick = unit(rng);
      const V2 p = centre + V2{r * std::cos(a), r * std::sin(a)};
      const int32_t i = int32_t(std::floor(p.u)), j = int32_t(std::floor(p.v));
      if (i < 6 || j < 6 || i >= L.w - 6 || j >= L.h - 6) continue;
      const size_t k = size_t(i + j * L.w);
      const uint8_t lie = g.cells[k * 4 + 2] >> 4;
      if ((lie != LIE_ROUGH && lie != LIE_HEAVY_ROUGH) || g.cells[k * 4] || g.cells[k * 4 + 1] || g.cells[k * 4 + 3]) continue;
      const V2 c = {i + 0.5, j + 0.5};
      double along;
      bool clear = L.route(c, &along) > L.halfwidth(along) + 14 && L.green.sd(c) > 16;
      for (int t = 0; t < 4 && clear; ++t) clear = length(c - L.tees[size_t(t)]) > 16;
      for (const Ellipse& e : L.bunkers) clear = clear && e.sd(c) > 6;
      for (const Ellipse& e : L.ponds) clear = clear && e.sd(c) > 6;
      for (int32_t t : out.treeCells) clear = clear && length(c - centreof(t, L.w)) >= 4;
      if (!clear) continue;
      const int kind = pick < 0.75 ? int(st.kind) : (int(st.kind) + 1 + (pick < 0.875 ? 0 : 1)) % 3;
      g.cells[k * 4 + 3] = kTreeIds[kind];
      out.treeCells.push_back(int32_t(k));
      ++placed;
    }
  }

  const Shadows shadows(L, out.treeCells, g.cells);
  castshadows(L, shadows, &g.cells, &maps, &fineshade);
  coarselevels(L, finelies, fineshade, &g, &maps);
  g.qmd = maps.qmd();
  g.qmt = maps.qmt();
  g.qm2 = maps.qm2();

  for (const Ellipse& e : L.bunkers) out.bunkerCentres.push_back({e.c.u, e.c.v});
  for (const Ellipse& e : L.ponds) out.pondCentres.push_back({e.c.u, e.c.v});
  out.greenCentre = {L.green.c.u, L.green.c.v};
  out.greenRadius = std::max(L.green.across, L.green.along);

  out.description = holedescription(hole);
  return out;
}

namespace {

std::string holename(const char* pattern, int hole) {
  char name[64];
  std::snprintf(name, sizeof name, pattern, hole);
  return name;
}
std::string basename(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string stem(const std::string& name) { return name.substr(0, name.find_last_of('.')); }

bool writegrid(const std::string& path, int hole) {
  const BigArchive a = holearchive(stem(basename(path)), generatehole(hole).grid);
  return a.size() > 0 && a.write(path);  // no members: the grid could not be stored
}
bool writedescription(const std::string& path, int hole) {
  BigArchive a;
  return a.add(stem(basename(path)) + ".hnf", holedescription(hole), true) && a.write(path);
}
bool writelies(const std::string& path, int) { return writeshapebank(path, lietexturebank()); }
bool writeobject(const std::string& path, int) {
  for (int k = 0; k < kObjectArtCount; ++k) {
    if (basename(path) == kObjectArt[k].file) return writeshapebank(path, objectimagebank(k));
    if (kObjectArt[k].mapFile && basename(path) == kObjectArt[k].mapFile)
      return writeshapebank(path, objectmapbank(k));
  }
  return false;
}
bool writepinflag(const std::string& path, int) { return writeshapebank(path, pinflagbank()); }
bool writehorizon(const std::string& path, int) {
  BigArchive a;
  for (int k = 0; k < kHorizonPieces; ++k)
    if (!a.add(holename("horiz%02d.fsh", k + 1), shapebankbytes(horizonbank(k)), true)) return false;
  return a.write(path);
}

}  // namespace

const HoleFileEntry kHoleFiles[] = {
    {"DATA/COURSES/MARVEN/H%02d.HBF", writegrid},
    {"DATA/COURSES/MARVEN/H%02d.viv", writedescription},
    {"DATA/COURSES/MARVEN/lies.fsh", writelies},
    {"DATA/COURSES/MARVEN/pine.fsh", writeobject},
    {"DATA/COURSES/MARVEN/oak.fsh", writeobject},
    {"DATA/COURSES/MARVEN/gorse.fsh", writeobject},
    {"DATA/COURSES/MARVEN/flag.fsh", writeobject},
    {"DATA/COURSES/MARVEN/cup.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teered.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teewht.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teeblu.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teeblk.fsh", writeobject},
    {"DATA/COURSES/MARVEN/pinemap.fsh", writeobject},
    {"DATA/COURSES/MARVEN/oakmap.fsh", writeobject},
    {"DATA/COURSES/MARVEN/gorsemap.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teermap.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teewmap.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teebmap.fsh", writeobject},
    {"DATA/COURSES/MARVEN/teekmap.fsh", writeobject},
    {"DATA/COURSES/MARVEN/horiz.viv", writehorizon},
    {"DATA/COURSES/pinflag.fsh", writepinflag},
};
const int kHoleFileCount = static_cast<int>(sizeof kHoleFiles / sizeof kHoleFiles[0]);

bool writemarvenholes(const std::string& root) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(root) / "DATA" / "COURSES" / "MARVEN", ec);
  for (const HoleFileEntry& e : kHoleFiles) {
    const bool perhole = std::string(e.path).find("%02d") != std::string::npos;
    for (int hole = 1; hole <= (perhole ? 18 : 1); ++hole) {
      const std::string path = root + "/" + (perhole ? holename(e.path, hole) : std::string(e.path));
      if (!e.write(path, hole)) {
        std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
        return false;
      }
    }
  }
  return true;
}

}  // namespace mkdata
