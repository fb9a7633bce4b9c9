// The pictures of the golfers screen, the golfer editor and the clubs
// screen: their lettered buttons, the profile panel, a portrait of every
// golfer of the profile table (drawn from the golfer figure), the four
// caddies, and the clubs panel with its check-box frames. One table for
// each screen, which the writer follows and the tests walk with the game's
// own loaders.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

enum class GolfersArtLook {
  buttons,     // frames lettered with the entry's labels, each in its look: 0 normal, 1 lit, 2 on
  panel,       // a dark plate with a rim ("grfx"), the profile panel
  clubspanel,  // the clubs panel with a check-box frame beside each club's place ("grfx")
  caddie,      // a caddie standing, its name below ("grfx"); looks[0] is its number
};

struct GolfersArtEntry {
  const char* name;  // in DATA\MENUS
  GolfersArtLook look;
  const char* labels[5];  // buttons: one per frame, in frame order
  int looks[5];           // buttons: each frame's look
  int frames;
  int width, height;
};

extern const GolfersArtEntry kGolfersScreenArt[];
extern const int kGolfersScreenArtCount;
extern const GolfersArtEntry kGolferEditorArt[];
extern const int kGolferEditorArtCount;
extern const GolfersArtEntry kClubsScreenArt[];
extern const int kClubsScreenArtCount;
// The portraits' size; their hot spot is the top-left corner.
constexpr int kPortraitWidth = 200, kPortraitHeight = 290;

// The images of an entry; empty, with a message in error, when it cannot be
// lettered.
std::vector<ShapeImage> golfersart(const GolfersArtEntry& entry, std::string* error);
// A golfer's portrait: the bank the profile table names for it (each bank
// of both variants once), the figure under its sky; no name is lettered on
// it (the screens write the golfer's own), the name only names the row.
struct PortraitArt {
  std::string bank;
  std::string name;
  int id;
  GolferBuild build = GolferBuild::man;  // the figure the golfer swings as
};
std::vector<PortraitArt> portraitlist();
std::vector<ShapeImage> portraitart(const PortraitArt& portrait, std::string* error);

// Writes the tables and the portraits below root; false after a message on
// standard error.
bool writegolfersart(const std::string& root);

}  // namespace mkdata
