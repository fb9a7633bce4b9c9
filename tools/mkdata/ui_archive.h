// The in-round screen's pictures: the archive "ui.viv" in DATA/UI with the
// toolbar's bar and tear-off marks, the club display's backgrounds and its
// club heads in five side-spin poses, the ball's banks (each nine 32-bit
// images with alpha, image i showing the ball i + 1 pixels across), and the hole pictures "hole%02d.fsh"
// loose beside it (loaded per hole, after the archive is closed), each a top
// view of the builder's own layout of that hole under its number.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

enum class UiLook {
  bluebar,    // the toolbar's bar along the bottom of the screen
  tearstrip,  // the strip of the shot information above the bar
  smalltear,  // the tear-off mark left of a toolbar label
  clubplate,  // the club display's background
  clubplatewind,
  wood,
  iron,
  wedge,
  putter,
  ball,        // a white ball lit from the upper left
  ballshadow,  // a soft dark shadow, wider than high
  ballrough,   // the ball with its lower half hidden in blades of grass
  putttarget,  // the putt target: rings on the green around the aim, 8-bit with alpha
  pinsmall,    // the putt target's pin and flag, 8-bit, foot at the hot spot
  windarrows,  // sixteen arrows on the ground, frame s + 1 pointing s x 22.5 degrees clockwise from ahead
  windback,    // the wind indicator's plate
  micbutton,   // push-to-talk: idle, highlighted, nine recording frames; 8-bit, index 255 clear
};

struct UiArchiveMember {
  const char* file;
  UiLook look;
  int width = 0, height = 0;  // one-image members
  int pose = 0;               // club heads: turned by pose x 11 degrees, + clockwise
  int bits = 16;              // depth of the one image
};
// The members of "ui.viv", in archive order.
extern const UiArchiveMember kUiArchiveMembers[];
extern const int kUiArchiveMemberCount;
constexpr const char* kUiArchiveName = "ui.viv";

// Size of the hole pictures and where they stand on the screen (their hot
// spot puts them there when drawn at the origin): a plate with the hole's
// number and room for its par, above the overhead map's highest top row.
constexpr int kHolePictureWidth = 150, kHolePictureHeight = 58;
constexpr int kHolePictureLeft = 6, kHolePictureTop = 6;

// The bank of a member.
std::vector<ShapeImage> uibank(const UiArchiveMember& member);
// The picture of a one-image member: one 16-bit "grfx", 0 where it is clear.
ShapeImage uiimage(const UiArchiveMember& member);
// The target arc's two pictures: the putt target, 52 texels to the yard
// with its rings centred on texel (82, 82), and the pin drawn to stand
// half a yard high; 8-bit, each with its own colour table (premultiplied,
// alpha in the top byte; index 255 clear).
constexpr int kPuttTargetSize = 216, kPuttTargetCentre = 82;
ShapeImage putttargetimage();
ShapeImage pinimage(int width, int height);
// The wind indicator's arrows (58 x 27, an arrow lying on the ground seen
// from behind and above) and the push-to-talk button's frames.
constexpr int kWindArrowW = 58, kWindArrowH = 27;
ShapeImage windarrowimage(int sector);
constexpr int kMicButtonSize = 44, kMicButtonFrames = 11;
ShapeImage micbuttonimage(int frame);
// The picture of hole 1..18, drawn from its generated lies.
ShapeImage holepicture(int hole);

// The Blimp Cam's ball: "drawspin.fsh", "backspin.fsh", "fadespin.fsh"
// (kind 0, 1, 2), loose in DATA/UI. Frame f (from 1) shows the ball at
// height level f / 3, 3 + level pixels across, its seam turned by f steps
// the way of the spin: clockwise for draw, counter-clockwise for fade, over
// the top for back spin. "backspin.fsh" is also the hole map's ball marker.
constexpr int kSpinBankFrames = 45;
extern const char* const kSpinBankNames[3];
std::vector<ShapeImage> spinbank(int kind);

// Writes "ui.viv", the eighteen hole pictures and the spin banks into
// root/DATA/UI; false after a message on standard error.
bool writeuiarchive(const std::string& root);

}  // namespace mkdata
