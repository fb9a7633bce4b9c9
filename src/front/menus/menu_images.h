// The pictures the menus take from the menu image table by number, and the
// menus' own pictures in image containers: the one list that the menus load
// and the data-set builder writes, so that the two cannot drift apart.
#pragma once
#include <cstdint>

enum class MenuModuleLook : uint8_t {
  background,  // the menus' full-screen backdrop
  backbutton,  // the Back button's face lettered "BACK": normal, lit, pressed
  listframe,   // the frame of the menus' lists, clear inside
  card,        // the golfer card: an empty frame with a name plate
};

struct MenuModuleImage {
  int16_t index;  // entry of the menu image table
  const char* file;
  int16_t width, height;
  MenuModuleLook look;
  int8_t state;  // buttons: 0 normal, 1 lit, 2 pressed
};

constexpr int16_t kMenuBackgroundImage = 0;
constexpr int16_t kMenuBackImages[3] = {61, 62, 63};
constexpr int16_t kMenuListImage = 83;
constexpr int16_t kMenuCardImage = 84;

inline constexpr MenuModuleImage kMenuModuleImages[] = {
    {kMenuBackgroundImage, "menuback.fsh", 800, 600, MenuModuleLook::background, 0},
    {kMenuBackImages[0], "backn.fsh", 76, 30, MenuModuleLook::backbutton, 0},
    {kMenuBackImages[1], "backl.fsh", 76, 30, MenuModuleLook::backbutton, 1},
    {kMenuBackImages[2], "backp.fsh", 76, 30, MenuModuleLook::backbutton, 2},
    {kMenuListImage, "menulist.fsh", 250, 306, MenuModuleLook::listframe, 0},
    {kMenuCardImage, "menucard.fsh", 248, 170, MenuModuleLook::card, 0},
};
inline constexpr int kMenuModuleImageCount = sizeof kMenuModuleImages / sizeof kMenuModuleImages[0];

// The menus' image containers, in the menus palette (colours 48 to 151).
enum class MenuVanFolder : uint8_t { menus, course, install };
enum class MenuVanLook : uint8_t {
  banner,    // a title plate with its words
  card,      // the golfer card's empty frame
  font,      // the card's lettering
  portrait,  // one of the four generic golfers' faces; chosen: framed in gold
  pro,       // a professional's portrait
  aerial,    // the course picture: a hole seen from above
};
struct MenuVanFile {
  MenuVanFolder folder;
  const char* file;
  MenuVanLook look;
  const char* words;  // banners: the title
  int8_t number;      // portraits: 1 to 4; chosen forms add 4; aerial: the hole
};
inline constexpr MenuVanFile kMenuVanFiles[] = {
    {MenuVanFolder::menus, "amatban.van", MenuVanLook::banner, "AMATEURS", 0},
    {MenuVanFolder::menus, "golfban.van", MenuVanLook::banner, "GOLFERS", 0},
    {MenuVanFolder::menus, "proban.van", MenuVanLook::banner, "PROS", 0},
    {MenuVanFolder::menus, "modeban.van", MenuVanLook::banner, "GAME MODES", 0},
    {MenuVanFolder::menus, "optnban.van", MenuVanLook::banner, "OPTIONS", 0},
    {MenuVanFolder::menus, "courban.van", MenuVanLook::banner, "COURSES", 0},
    {MenuVanFolder::menus, "highban.van", MenuVanLook::banner, "HIGHLIGHTS", 0},
    {MenuVanFolder::menus, "gameban.van", MenuVanLook::banner, "SAVED GAMES", 0},
    {MenuVanFolder::course, "picture.van", MenuVanLook::aerial, nullptr, 18},
    {MenuVanFolder::course, "card.van", MenuVanLook::card, nullptr, 0},
    {MenuVanFolder::course, "cardfnt.van", MenuVanLook::font, nullptr, 0},
    {MenuVanFolder::menus, "gener1.van", MenuVanLook::portrait, nullptr, 1},
    {MenuVanFolder::menus, "gener2.van", MenuVanLook::portrait, nullptr, 2},
    {MenuVanFolder::menus, "gener3.van", MenuVanLook::portrait, nullptr, 3},
    {MenuVanFolder::menus, "gener4.van", MenuVanLook::portrait, nullptr, 4},
    {MenuVanFolder::menus, "gener1a.van", MenuVanLook::portrait, nullptr, 5},
    {MenuVanFolder::menus, "gener2a.van", MenuVanLook::portrait, nullptr, 6},
    {MenuVanFolder::menus, "gener3a.van", MenuVanLook::portrait, nullptr, 7},
    {MenuVanFolder::menus, "gener4a.van", MenuVanLook::portrait, nullptr, 8},
};
inline constexpr int kMenuVanFileCount = sizeof kMenuVanFiles / sizeof kMenuVanFiles[0];

// The menus palette: the colours a menu installs, 48 to 151.
constexpr int kMenuPaletteFirst = 48;
constexpr int kMenuPaletteCount = 104;
// The colours at and after 152 are the system's own; no remap lands there.
constexpr int kReservedColoursFirst = 152;

// Sizes of the pictures in containers.
constexpr int kBannerWidth = 420, kBannerHeight = 56;
constexpr int kPortraitSide = 52;
constexpr int kProPortraitWidth = 248, kProPortraitHeight = 300;
constexpr int kCoursePictureWidth = 800, kCoursePictureHeight = 600;

// A professional's portrait at the installation root: "Probak%02i.van" with
// the golfer id + 1 (so the professionals of ids 4 to 17 are 05 to 18).
// The buffer holds 16 bytes.
void ProPortraitName(int32_t golferId, char* buffer);
