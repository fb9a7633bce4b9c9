// The menus' image table: the brush table file kMenuImageTable in
// DATA/MENUS and the images its entries name, the pictures of the widgets
// by their numbers. Every entry not listed here stays empty.
#pragma once
#include <cstdint>
#include <string>

#include "tools/mkdata/writers/shapewriter.h"

namespace mkdata {

enum class MenuImageLook {
  twinkle,       // a star of the sparkle effect (32-bit, with alpha)
  plate,         // the backdrop of a notice
  panel,         // the change-disc dialog's backdrop, a disc on its left
  button,        // a push button's face with room for a label
  arrowup,       // a scroll arrow
  arrowdown,
  listframe,     // a list box's frame, clear inside
  selectionbar,  // the bar behind a list box's current row
  okbutton,      // a push button's face with "OK" on it
  labelbutton,   // a push button's face lettered with its label
  expandbox,     // the box left of a list row with children: "+" closed, "-" open
  scrolltrack,   // a list's scroll bar, a recessed channel: state 0 its top cap,
                 // 1 its middle (stretched to the list's height), 2 its bottom cap
  scrollthumb,   // the raised thumb that rides in it, in the same three pieces
};

struct MenuImage {
  int index;  // entry of the table
  const char* file;
  int width, height;
  MenuImageLook look;
  int state;  // twinkle: frame 0..8; buttons and arrows: 0 normal, 1 lit, 2 pressed
  const char* label = nullptr;  // labelbutton: the word on its face
};
extern const MenuImage kMenuImages[];
extern const int kMenuImageCount;
// Entries of the table file: 0 to the highest listed number.
constexpr int kMenuImageEntries = 101;

// The pictures that every list loads by name from DATA/MENUS (not through
// the table): the box of a row with children, "+" (state 0) while its
// children are hidden and "-" (state 1) while they show; and the scroll
// bar at the list's right, a track and a thumb narrower than it, each of a
// top cap, a middle the list stretches and a bottom cap. The caps are as
// high as the list keeps the thumb from its ends.
extern const MenuImage kListImages[];
extern const int kListImageCount;
constexpr int kTrackWidth = 14, kThumbWidth = 10, kScrollCap = 5;

// The in-round interface's image table: the brush table file
// kRoundImageTable in DATA/UI, with the pictures of the in-round notice
// (its plates and its OK button) and of the in-round message dialog (its
// OK, NO and CANCEL buttons over the notice's tall plate).
extern const MenuImage kRoundImages[];
extern const int kRoundImageCount;
constexpr int kRoundImageEntries = 41;

// The picture of an entry: "grfx", 16-bit with the key colour 0 where it is
// clear, except the twinkle frames.
ShapeImage menuimage(const MenuImage& image);

// Writes the images and the table into root/DATA/MENUS, and the lists'
// pictures beside them; false after a
// message on standard error when a file cannot be written.
bool writemenuimages(const std::string& root);
// The same for the in-round table into root/DATA/UI.
bool writeroundimages(const std::string& root);

}  // namespace mkdata
