#include "tools/mkdata/menu_art.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/res/brush.h"
#include "app/res/sprite_bank.h"
#include "app/ui/adv_dialog.h"
#include "app/ui/advmenu.h"
#include "app/ui/shell_animation.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/memman.h"
#include "os/window.h"
#include "tests/support/box_capture.h"
#include "tools/mkdata/marven.h"
#include "tools/mkdata/writers/fontwriter.h"

namespace mkdata {
namespace {

constexpr int W = kMenuWidth, H = kMenuHeight;

// The art written once into a throw-away installation, then read back with
// the game's loaders on an 800 x 600 display of 16 bits.
class BuiltMenuArt : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    char tmpl[] = "/tmp/fm-menuart-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = new std::string(tmpl);
    ASSERT_TRUE(writemenuart(*root_));
#ifdef FM_HAVE_FREETYPE
    std::filesystem::create_directories(*root_ + "/DATA/FONTS");
    fonts_ = writegamefonts(*root_);
#endif
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*root_);
    delete root_;
    root_ = nullptr;
  }
  void SetUp() override {
    // Another suite of this program may have left the memory system
    // running for good; then it is left as it is.
    started_ = arenabase() == nullptr;
    if (started_) InitMemorySystem();
    initrow();
    gScreenWidth = W;
    gScreenHeight = H;
    SetAppActive(true);
    display_ = createwindow(W, H, 16, 0);
    gdisplaywindow = display_;
    const Rect screen{0, 0, W, H};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    zonereset();
    gMainWindow = os::createwindow("menu art test", nullptr, 0, 0, 0, 0, 0, 0);
    setenv("FAIRMOOR_HOME", root_->c_str(), 1);
    saved_[0] = gMenusDir, saved_[1] = gUiDir, saved_[2] = gFontsDir;
    FileSpec* dirs[] = {&gMenusDir, &gUiDir, &gFontsDir};
    const char* names[] = {"DATA|MENUS", "DATA|UI", "DATA|FONTS"};
    for (int i = 0; i < 3; ++i) {
      *dirs[i] = FileSpec{};
      ASSERT_EQ(FileSpec::SetProgramFolder(dirs[i]), ERR_NONE);
      FileSpec::AppendPath(dirs[i], names[i]);
    }
    gCurrentScreen = nullptr;
    // The menus' sounds go to a stand-in library, never to a device.
    SetSoundLibrary(&soundLibrary_);
  }
  void TearDown() override {
    ShutdownGameAudio();
    SetSoundLibrary(nullptr);
    gMenusDir = saved_[0], gUiDir = saved_[1], gFontsDir = saved_[2];
    unsetenv("FAIRMOOR_HOME");
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    termrow();
    if (started_) restorememman();
  }
  audiotest::FakeLibrary soundLibrary_;
  static uint16_t Pixel(OffscreenBuffer& b, int x, int y) {
    Window* w = b.window;
    return getle16(w->base + w->rowtable[y] + w->coltable[x]);
  }
  static OffscreenBuffer& Drawn() { return gOffscreens[gDrawnOffscreen]; }
  static OffscreenBuffer& EraseBuffer() { return gOffscreens[gEraseOffscreen]; }
  static void Clear() {
    for (OffscreenBuffer* b : {&Drawn(), &EraseBuffer()}) FillBufferRect(b, 0, 0, W, H, 0);
  }
  std::string Path(const MenuArtEntry& e) const { return *root_ + "/" + e.folder + "/" + e.name; }

  static std::string* root_;
  static bool fonts_;
  Window* display_ = nullptr;
  FileSpec saved_[3]{};
  bool started_ = false;
};
std::string* BuiltMenuArt::root_ = nullptr;
bool BuiltMenuArt::fonts_ = false;

struct Channels {
  double r, g, b;
};
Channels Mean565(OffscreenBuffer& b, int x0, int y0, int x1, int y1) {
  Channels m{0, 0, 0};
  Window* w = b.window;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint16_t p = getle16(w->base + w->rowtable[y] + w->coltable[x]);
      m.r += ((p >> 11) & 0x1F) * 255.0 / 31;
      m.g += ((p >> 5) & 0x3F) * 255.0 / 63;
      m.b += (p & 0x1F) * 255.0 / 31;
    }
  const double n = double(x1 - x0) * (y1 - y0);
  return {m.r / n, m.g / n, m.b / n};
}

TEST_F(BuiltMenuArt, EveryBackgroundLoadsIntoBothBuffersAsASkyOverACourse) {
  int backgrounds = 0;
  std::set<uint32_t> firstPixels;
  for (int i = 0; i < kMenuArtCount; ++i) {
    const MenuArtEntry& e = kMenuArt[i];
    if (e.kind != MenuArtKind::background) continue;
    ++backgrounds;
    SCOPED_TRACE(e.name);
    Clear();
    FileSpec folder{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
    FileSpec::AppendPath(&folder, e.folder);
    AdvMenu::LoadBackground(&folder, e.name);
    // Both buffers hold the whole picture, pixel for pixel.
    std::set<uint16_t> colours;
    for (int y = 0; y < H; y += 3)
      for (int x = 0; x < W; x += 3) {
        ASSERT_EQ(Pixel(Drawn(), x, y), Pixel(EraseBuffer(), x, y)) << x << "," << y;
        colours.insert(Pixel(Drawn(), x, y));
      }
    EXPECT_NE(Pixel(Drawn(), W - 1, H - 1), 0);
    // Gradients and texture, not flat fills.
    EXPECT_GT(colours.size(), 400u);
    // Sky above (blue over red), grass below (green over red and blue),
    // away from the panel in the middle columns of either side.
    const std::string n = e.name;
    const int sideX = (n == "bgcreate.uv" || n == "bgpract.uv") ? 8 : (W - 110);
    const Channels sky = Mean565(Drawn(), sideX, 10, sideX + 60, 40);
    const Channels grass = Mean565(Drawn(), sideX, H - 40, sideX + 20, H - 10);
    if (std::string(e.name) != "bgclubho.uv") {
      EXPECT_GT(sky.b, sky.r);
    }
    EXPECT_GT(grass.g, grass.r);
    EXPECT_GT(grass.g, grass.b);
    firstPixels.insert(uint32_t(Pixel(Drawn(), 400, 300)) << 16 | Pixel(Drawn(), 100, 100));
  }
  EXPECT_EQ(backgrounds, 14);
  // Each screen its own picture; the course's "bgselect.uv" is the courses
  // screen's.
  EXPECT_EQ(firstPixels.size(), 13u);
}

TEST_F(BuiltMenuArt, EachWrittenBackgroundDecodesCloseToItsSource) {
  for (int i = 0; i < kMenuArtCount; ++i) {
    const MenuArtEntry& e = kMenuArt[i];
    if (e.kind != MenuArtKind::background) continue;
    SCOPED_TRACE(e.name);
    std::ifstream in(Path(e), std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint8_t* shape = unpackuv(file.data(), uint32_t(file.size()));
    ASSERT_NE(shape, nullptr);
    const std::vector<uint32_t> src = menubackground(e.name);
    double abs = 0, sq = 0;
    int worst = 0;
    for (size_t p = 0; p < src.size(); ++p)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int((src[p] >> (8 * c)) & 0xFF) - int(shape[16 + p * 4 + c]));
        abs += d;
        sq += double(d) * d;
        worst = std::max(worst, d);
      }
    const double n = 3.0 * src.size();
    const double psnr = 10 * std::log10(255.0 * 255.0 / (sq / n));
    std::printf("%s: %zu bytes, mean abs %.2f, PSNR %.1f dB, worst %d\n", e.name, file.size(), abs / n, psnr, worst);
    EXPECT_LT(abs / n, 3.0);
    EXPECT_GT(psnr, 34.0);
    EXPECT_LT(file.size(), 200000u);
    FreePtr(shape);
  }
}

TEST_F(BuiltMenuArt, TheBarsLoadAsBrushesAndTheLogoAsAnAnimation) {
  for (int i = 0; i < kMenuArtCount; ++i) {
    const MenuArtEntry& e = kMenuArt[i];
    if (e.kind == MenuArtKind::background || e.kind == MenuArtKind::picture) continue;
    SCOPED_TRACE(e.name);
    FileSpec folder{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&folder), ERR_NONE);
    FileSpec::AppendPath(&folder, e.folder);
    if (e.kind == MenuArtKind::brush) {
      Brush b{};
      ASSERT_EQ(Brush::Load(&b, &folder, e.name, 0, 0, 0, 0), ERR_NONE);
      EXPECT_EQ(b.loaded, 1);
      EXPECT_EQ(b.bitsPerPixel, 32);
      EXPECT_EQ(b.height, 32);
      Brush::Free(&b);
    } else {
      SpriteBank bank{};
      ASSERT_EQ(SpriteBank::Load(&bank, &folder, e.name, 0), ERR_NONE);
      EXPECT_EQ(bank.imageCount, uint32_t(kLogoFrames));
      SpriteBank::Free(&bank);
    }
  }
}

TEST_F(BuiltMenuArt, AMenuAndADialogOverTheBuiltArt) {
  fmtest::BoxCapture boxes;
  AdvMenu menu("bgmain.uv", "qrfsml.fsh", 34, 5, &gMenusDir);
  SetAppActive(true);
  if (fonts_) {
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_NE(menu.font, nullptr);
  }
  EXPECT_EQ(menu.titleBar.loaded, 1);
  ASSERT_NE(menu.animation, nullptr);
  ASSERT_TRUE(menu.animation->Running());
  const uint16_t behindLogo = Pixel(Drawn(), 34 + 14, 5 + 14);
  menu.Enter();
  // The ball of the logo, white over the sky.
  const uint16_t ball = Pixel(Drawn(), 34 + 14, 5 + 14);
  EXPECT_NE(ball, behindLogo);
  EXPECT_GT((ball >> 11) & 0x1F, 20);
  EXPECT_EQ(Pixel(EraseBuffer(), 34 + 14, 5 + 14), behindLogo);  // the frame goes to Drawn only
  menu.Leave();
  EXPECT_EQ(Pixel(Drawn(), 34 + 14, 5 + 14), Pixel(EraseBuffer(), 34 + 14, 5 + 14));

  // The title bar: blue behind the text, the background beyond it.
  SetFfnFont(menu.font, &Drawn(), kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  menu.DrawTitleBar(300, 120, "Fairmoor Links", nullptr);
  const uint16_t barPixel = Pixel(Drawn(), 290, 128);
  EXPECT_GT(barPixel & 0x1F, (barPixel >> 11) & 0x1F);  // blue over red
  EXPECT_EQ(Pixel(Drawn(), 250, 128), Pixel(EraseBuffer(), 250, 128));

  // A dialog over the menu finds its title button in the interface folder.
  gCurrentScreen = &menu;
  {
    AdvDialog dialog(nullptr, nullptr, 250, 200, nullptr, nullptr, 300, 160);
    EXPECT_EQ(dialog.buttonArt.loaded, 1);
    dialog.font = menu.font;  // lent: taken back before the dialog goes
    dialog.title = "Options";
    dialog.Present(0);
    dialog.DrawTitle();
    const uint16_t title = Pixel(Drawn(), 250 + 150 - 40, 200 + 12);
    EXPECT_GT(title & 0x1F, (title >> 11) & 0x1F);
    dialog.font = nullptr;
    dialog.SetRedrawOwnerOnClose(0);
  }
  EXPECT_EQ(gCurrentScreen, &menu);
  gCurrentScreen = nullptr;
}

}  // namespace
}  // namespace mkdata


namespace mkdata {
namespace {

// The modem screen's controls and title bars each stand on one of its
// background's glass panels.
TEST(ModemBackground, ItsPanelsHoldTheScreensControls) {
  struct Area {
    const char* what;
    double x0, y0, x1, y1;
  } areas[] = {
      {"phone book title", 215, 130, 330, 155}, {"phone list", 120, 175, 370, 290},
      {"Add", 450, 178, 560, 244},              {"Remove", 450, 259, 560, 325},
      {"name field", 114, 369, 401, 395},       {"number field", 114, 444, 401, 470},
      {"name title bar", 80, 367, 212, 403},    {"number title bar", 80, 442, 232, 478},
      {"status line", 440, 390, 760, 460},      {"status title", 570, 355, 640, 380},
      {"Cancel", 515, 470, 675, 536},           {"Host", 580, 181, 740, 247},
      {"Dial", 580, 261, 740, 327},
  };
  for (const Area& a : areas) {
    bool held = false;
    for (int i = 0; i < kModemPanelCount; ++i) {
      const PanelBox& p = kModemPanels[i];
      held = held || (a.x0 >= p.x0 && a.y0 >= p.y0 && a.x1 <= p.x1 && a.y1 <= p.y1);
    }
    EXPECT_TRUE(held) << a.what;
  }
  const std::vector<uint32_t> px = menubackground("bgmodem.uv");
  ASSERT_EQ(px.size(), size_t(W) * H);
}

double Brightness(const std::vector<uint32_t>& px, int x, int y) {
  const uint32_t p = px[size_t(y) * kMenuWidth + x];
  return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
}

// The network screens' pictures frame the places their controls use, and
// leave the network animation's corner (614, 28) to the sky.
TEST(NetScreenBackgrounds, PanelsAndListAreasLieWhereTheControlsAre) {
  struct Place {
    const char* picture;
    int x, y;       // a point where a control lies
    int outX, outY;  // a point of open scenery beside it
  } places[] = {
      {"bgnetgam.uv", 100, 300, 100, 580},  // the lobby's players list
      {"bgnetgam.uv", 520, 230, 770, 300},  // its games tree; the Net Connection buttons
      {"bgnetgam.uv", 520, 522, 520, 590},  // its chat entry
      {"bgconfig.uv", 400, 240, 100, 240},  // the protocol list
      {"bgconfig.uv", 400, 440, 100, 440},  // the modem list
  };
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << p.picture << " at " << p.x << "," << p.y);
    const std::vector<uint32_t> px = menubackground(p.picture);
    ASSERT_EQ(px.size(), size_t(kMenuWidth) * kMenuHeight);
    EXPECT_LT(Brightness(px, p.x, p.y), 0.7 * Brightness(px, p.outX, p.outY)) << "on the dark glass";
  }
  // Configuration's list areas are recessed: darker than the glass around.
  const std::vector<uint32_t> config = menubackground("bgconfig.uv");
  EXPECT_LT(Brightness(config, 400, 270), Brightness(config, 260, 270));
  EXPECT_LT(Brightness(config, 400, 470), Brightness(config, 180, 470));
  for (const char* name : {"bgnetgam.uv", "bgconfig.uv"}) {
    SCOPED_TRACE(name);
    const std::vector<uint32_t> px = menubackground(name);
    for (int y = 30; y < 116; y += 4)
      for (int x = 616; x < 790; x += 4) {
        const uint32_t c = px[size_t(y) * kMenuWidth + x];
        ASSERT_GT(c & 0xFF, (c >> 16) & 0xFF) << "sky at " << x << "," << y;
      }
  }
}

// The menus' controls stand on their pictures' glass: each lies inside
// one of its picture's panels, and its middle is darker there than the open
// scenery at the picture's edge on its row.
TEST(MenuBackgrounds, TheirPanelsHoldEveryControlOfTheirScreens) {
  struct Area {
    const char* picture;
    const char* what;
    int x0, y0, x1, y1;
  } areas[] = {
      // The modes screen: the logo, the description, the mode list and the
      // switches of both groups.
      {"bgmodes.uv", "logo", 92, 180, 422, 310},
      {"bgmodes.uv", "description", 79, 328, 399, 538},
      {"bgmodes.uv", "mode list", 540, 204, 650, 384},
      {"bgmodes.uv", "Front 9", 460, 410, 586, 454},
      {"bgmodes.uv", "Back 9", 600, 410, 726, 454},
      {"bgmodes.uv", "All 18", 530, 480, 656, 524},
      {"bgmodes.uv", "1 round", 438, 410, 564, 454},
      {"bgmodes.uv", "2 rounds", 603, 410, 729, 454},
      {"bgmodes.uv", "4 rounds", 522, 480, 648, 524},
      // The golfer editor: the name field, the option rows' shaded panel
      // with its frame and the Setup bar over it, the lists, the buttons
      // and the preview.
      {"bgcreate.uv", "name field", 230, 138, 405, 160},
      {"bgcreate.uv", "Setup bar", 44, 215, 172, 240},
      {"bgcreate.uv", "option rows", 33, 233, 407, 445},
      {"bgcreate.uv", "animation list", 480, 162, 670, 351},
      {"bgcreate.uv", "Animation switch", 460, 405, 570, 449},
      {"bgcreate.uv", "Caddie switch", 460, 480, 570, 524},
      {"bgcreate.uv", "Clubs", 50, 475, 160, 519},
      {"bgcreate.uv", "preview", 580, 406, 675, 555},
      // The highlights: the list, Delete, the description box with its
      // frame and its title bar, the tee.
      {"bghighli.uv", "list", 280, 132, 540, 279},
      {"bghighli.uv", "Delete", 350, 325, 460, 369},
      {"bghighli.uv", "title bar", 180, 400, 358, 436},
      {"bghighli.uv", "description", 213, 423, 602, 557},
      {"bghighli.uv", "tee", 502, 508, 582, 562},
      // The saved games below their score card: Delete, the list, the
      // description with its frame, the tee.
      {"bgsaved.uv", "Delete", 50, 455, 160, 499},
      {"bgsaved.uv", "list", 168, 440, 289, 527},
      {"bgsaved.uv", "description", 293, 428, 602, 557},
      {"bgsaved.uv", "tee", 617, 500, 695, 556},
  };
  for (const Area& a : areas) {
    SCOPED_TRACE(testing::Message() << a.picture << ", " << a.what);
    bool held = false;
    for (const PanelBox& p : menupanels(a.picture))
      held = held || (a.x0 >= p.x0 && a.y0 >= p.y0 && a.x1 <= p.x1 && a.y1 <= p.y1);
    EXPECT_TRUE(held);
    const std::vector<uint32_t> px = menubackground(a.picture);
    ASSERT_EQ(px.size(), size_t(kMenuWidth) * kMenuHeight);
    const int x = (a.x0 + a.x1) / 2, y = (a.y0 + a.y1) / 2;
    const int edge = x < kMenuWidth / 2 ? 12 : kMenuWidth - 12;
    EXPECT_LT(Brightness(px, x, y), 0.7 * Brightness(px, edge, y)) << "at " << x << "," << y;
  }
  // The practice map's greens, 30 round each of the course's hole places.
  for (const auto& at : marvendescriptor().mapPos) {
    bool held = false;
    for (const PanelBox& p : menupanels("bgpract.uv"))
      held = held || (at[0] - 30 >= p.x0 && at[1] - 30 >= p.y0 && at[0] + 30 <= p.x1 && at[1] + 30 <= p.y1);
    EXPECT_TRUE(held) << "the practice green at " << at[0] << "," << at[1];
  }
  // A picture of the screen's own lies over no panel, whose rim would
  // show round it: the saved games' score card with its shadow.
  const Area covers[] = {{"bgsaved.uv", "score card", 110, 113, 717, 420}};
  for (const Area& a : covers)
    for (const PanelBox& p : menupanels(a.picture))
      EXPECT_TRUE(a.x1 <= p.x0 || p.x1 <= a.x0 || a.y1 <= p.y0 || p.y1 <= a.y0) << a.picture << ", " << a.what;
}

}  // namespace
}  // namespace mkdata
