// The art of the menu screens and dialogs: the full-screen ".uv"
// backgrounds of the menus, the title bar behind menu titles, the bar behind
// dialog titles and the small product logo animation.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

enum class MenuArtKind {
  background,  // an 800 x 600 ".uv" picture, AdvMenu::LoadBackground
  brush,       // a shape bank with its "grfx" image, Brush::Load
  animation,   // a shape bank of frames, ShellAnimation
  picture,     // an 800 x 600 16-bit packed brush, DrawBackgroundBrush
};

// What the menus and dialogs load, and where: the one list that the writer
// follows and that the tests walk with the game's own loaders.
struct MenuArtEntry {
  const char* folder;  // below the installation root
  const char* name;
  MenuArtKind kind;
};
extern const MenuArtEntry kMenuArt[];
extern const int kMenuArtCount;

// A glass panel of a background, in pixels.
struct PanelBox {
  double x0, y0, x1, y1;
};
// The modem screen's panels ("bgmodem.uv"): the phone book, Host and Dial,
// the name and number fields, and the status line.
extern const PanelBox kModemPanels[];
extern const int kModemPanelCount;

// Size of the backgrounds: the display mode the game runs in.
constexpr int kMenuWidth = 800, kMenuHeight = 600;

// The picture of a background of kMenuArt (by its file name), as 0xRRGGBB
// words row by row; empty for a name that is not a background.
std::vector<uint32_t> menubackground(const std::string& name);
// The glass panels of a background of kMenuArt, in pixels; empty for a
// name that is not a scene with panels.
std::vector<PanelBox> menupanels(const std::string& name);
// The practice map's greens, around each of the default course's hole
// places (its COURSE.DAT positions).
constexpr int kPracticeGreenRadius = 26;

// The logo animation's frames (A8R8G8B8, row by row) and their size.
constexpr int kLogoWidth = 96, kLogoHeight = 36, kLogoFrames = 12;
std::vector<uint32_t> logoframe(int frame);

// Writes every entry of kMenuArt below root; false, after a message on
// standard error, when a file cannot be written.
bool writemenuart(const std::string& root);

}  // namespace mkdata
