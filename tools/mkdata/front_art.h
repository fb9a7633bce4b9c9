// The pictures and the tune of the front end's screens: the main menu's
// buttons (lettered with their names), the network globe and the ball on
// its tee; the modes screen's logos and length switches; the courses
// screen's film reel and the default course's theme. One table for each
// screen, which the writer follows and the tests walk with the game's own
// loaders.
#pragma once
#include <string>
#include <vector>

#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/fontwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

enum class FrontArtLook {
  labelbutton,  // frames: normal, highlighted; a glossy face with its label
  globe,        // a turning globe over "NETWORK"; lit: brighter
  tee,          // a ball on a tee; struck: the ball flies off the tee
  logo,         // a mode's emblem with its name ("grfx")
  switches,     // the six length switches (frames 1..6): off, lit or on
  filmreel,     // a turning film reel
  theme,        // a short tune (a sound patch)
  holeflags,    // frames 1..18: a pin flag over the hole's number on a plate; state 0 off, 1 on
  netchoice,    // frames 1..9: the Net Connection screen's game choices, lettered by kNetChoiceLabels;
                // state 0 disabled (greyed), 1 normal, 2 highlighted
};

struct FrontArtEntry {
  const char* folder;  // below the installation root
  const char* name;
  FrontArtLook look;
  const char* label;  // the words on it, where it has any
  int width, height;
  int frames;
  int state;  // globe and tee: 0 normal, 1 lit or struck; switches: 0 off, 1 lit, 2 on
};

// Width of the narrow network choices (the phone book's Add and Remove).
constexpr int kNetChoiceNarrowWidth = 110;

extern const FrontArtEntry kMainMenuArt[];
extern const int kMainMenuArtCount;
extern const FrontArtEntry kModesArt[];
extern const int kModesArtCount;
extern const FrontArtEntry kCoursesArt[];
extern const int kCoursesArtCount;
// The practice screen's hole buttons: the default course's own, and the
// menus' ones that any course without its own falls back to.
extern const FrontArtEntry kPracticeArt[];
extern const int kPracticeArtCount;

// The Net Connection screen's choice banks (disabled, normal, highlighted)
// and the words on their frames 1 to 9 (null: a blank face).
extern const FrontArtEntry kNetConnectionArt[];
extern const int kNetConnectionArtCount;
extern const char* const kNetChoiceLabels[9];

// The labels of the six length switches, by frame (1 to 6).
extern const char* const kSwitchLabels[6];

// The images of an entry (empty, with a message in error, when its label
// cannot be lettered); not for the theme.
std::vector<ShapeImage> frontart(const FrontArtEntry& entry, std::string* error);
// The theme's 16-bit samples at 22050 a second.
std::vector<int16_t> themetune();

// What the other screens' pictures share with these: a 16-bit picture
// (key colour 0 clear) as a 32-bit shape; an opaque 16-bit colour (never
// the key); the lettering font of 15 (size <= 16) or 22 pixels; and the
// glossy face of a button, state 0 normal, 1 lit, 2 on.
ShapeImage clearshape(const std::string& name, int w, int h, const std::vector<uint16_t>& px);
uint16_t opaque(Rgb c);
const FontImage* fontof(int size, std::string* error);
std::vector<uint16_t> faceimage(int w, int h, int state, double radius);

// Writes the tables below root; false after a message on standard
// error.
bool writefrontart(const std::string& root);

}  // namespace mkdata
