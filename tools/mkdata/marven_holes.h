// The eighteen holes of Marven Bay: one plan per hole (its route from tee
// over the aiming point to the cup, its hazards, trees, horizon and
// sounds), the generator that turns a plan into the hole's grids and
// description, and the table of every hole file with the writer of each.
//
// Holes play toward decreasing y: the tees stand in the high rows, the
// green in the low ones. Everything is drawn from fixed seeds.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/writers/hole_files.h"

namespace mkdata {

// A spot on a hole: along the route (yards from the back tee; 0 or less
// counts back from the cup) and across it (yards, + to the right).
struct RouteSpot {
  double along, side;
};
struct Bunker {
  RouteSpot at;
  double radius;
};
struct Pond {
  RouteSpot at;
  double across, lengthways;  // half axes
};
enum class TreeKind : uint8_t { pine, oak, gorse };
struct TreeStand {
  RouteSpot at;
  double radius;
  int count;
  TreeKind kind;  // the stand's main kind; a few of the others mix in
};

struct HolePlan {
  double heading;  // first leg, degrees from straight down the grid, + to the right
  double firstLeg; // back tee to the aiming point (par 4 and 5)
  double turn;     // dogleg at the aiming point, degrees, + to the right
  double greenAcross, greenLong;  // half axes of the green
  double greenFall;               // per cent, falling toward the front
  std::vector<Bunker> bunkers;
  std::vector<Pond> ponds;
  std::vector<TreeStand> stands;
  int horizonPiece;  // the piece at heading 0
  int surfChance, gullChance;
};
const HolePlan& marvenplan(int hole);  // hole 1..18

// A generated hole: its files' contents and what the tests check.
struct GeneratedHole {
  int32_t par = 0;
  std::array<int32_t, 4> card{};  // yards of tee sets 0 (front) .. 3 (back)
  HoleGridFiles grid;
  std::vector<uint8_t> description;
  // Grid coordinates (u, v) of the features.
  struct Spot {
    double u, v;
  };
  std::vector<Spot> bunkerCentres, pondCentres;
  Spot greenCentre{};
  double greenRadius = 0;  // the larger half axis
  std::vector<int32_t> treeCells;
};
GeneratedHole generatehole(int hole);
// Toward the sun that lights the holes (world x, y, z; from the south-east,
// high): the cells' shades and the trees' shadows follow it.
constexpr double kMarvenSun[3] = {-0.48, -0.40, 0.78};
// The hole's description text ("H%02d.hnf").
std::vector<uint8_t> holedescription(int hole);

// Every file of the course's holes and the generator that writes it; a
// name with "%02d" is written once for each hole. Paths are below the
// installation root.
struct HoleFileEntry {
  const char* path;
  bool (*write)(const std::string& path, int hole);
};
extern const HoleFileEntry kHoleFiles[];
extern const int kHoleFileCount;

// Writes every entry of kHoleFiles below root; false after a message on
// standard error.
bool writemarvenholes(const std::string& root);

}  // namespace mkdata
