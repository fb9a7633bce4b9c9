#include "tools/mkdata/dialog_art.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "os/files.h"
#include "tools/mkdata/paint.h"
#include "tools/mkdata/writers/bigwriter.h"
#include "tools/mkdata/writers/fontwriter.h"

namespace mkdata {

// The buttons sit 140 pixels apart in a box of three and 85 apart on the
// confirm panel: 80 pixels leave a gap either way.
const DialogArtEntry kDialogArt[] = {
    {"DATA/UI", kDialogArchive, "btnok.fsh", DialogArtLook::button, "OK", 80, 28},
    {"DATA/UI", kDialogArchive, "btnno.fsh", DialogArtLook::button, "NO", 80, 28},
    {"DATA/UI", kDialogArchive, "btncance.fsh", DialogArtLook::button, "CANCEL", 80, 28},
    // The confirm dialog's own buttons are loose files of the same folder.
    {"DATA/UI", nullptr, "btnok.fsh", DialogArtLook::button, "OK", 80, 28},
    {"DATA/UI", nullptr, "btncance.fsh", DialogArtLook::button, "CANCEL", 80, 28},
    // The camera dialogs' buttons stand 73 and 76 pixels apart: 68 wide;
    // Random has a row's middle to itself.
    {"DATA/UI", kCameraPositionArchive, "btncance.fsh", DialogArtLook::button, "CANCEL", 68, 28},
    {"DATA/UI", kCameraPositionArchive, "btnok.fsh", DialogArtLook::button, "OK", 68, 28},
    {"DATA/UI", kCameraPositionArchive, "btncalef.fsh", DialogArtLook::button, "< LEFT", 68, 28},
    {"DATA/UI", kCameraPositionArchive, "btncarig.fsh", DialogArtLook::button, "RIGHT >", 68, 28},
    {"DATA/UI", kCameraPositionArchive, "btncabac.fsh", DialogArtLook::button, "BACK", 68, 28},
    {"DATA/UI", kCameraPositionArchive, "btncafor.fsh", DialogArtLook::button, "FWD", 68, 28},
    {"DATA/UI", kCameraPositionArchive, "btnrando.fsh", DialogArtLook::button, "RANDOM", 80, 28},
    {"DATA/UI", kRotateViewArchive, "btncance.fsh", DialogArtLook::button, "CANCEL", 68, 28},
    {"DATA/UI", kRotateViewArchive, "btnok.fsh", DialogArtLook::button, "OK", 68, 28},
    {"DATA/UI", kRotateViewArchive, "btncarol.fsh", DialogArtLook::button, "< TURN", 68, 28},
    {"DATA/UI", kRotateViewArchive, "btnreset.fsh", DialogArtLook::button, "RESET", 68, 28},
    {"DATA/UI", kRotateViewArchive, "btncaror.fsh", DialogArtLook::button, "TURN >", 68, 28},
    {"DATA/UI", kRotateViewArchive, "btncabac.fsh", DialogArtLook::button, "BACK", 68, 28},
    {"DATA/UI", kRotateViewArchive, "btncafor.fsh", DialogArtLook::button, "FWD", 68, 28},
    // The hole overview's Play, beside the loose OK.
    {"DATA/UI", nullptr, "btnplay.fsh", DialogArtLook::button, "PLAY", 80, 28},
    // Four lines of the menu font above the buttons' row, which sits 30
    // pixels over the foot, OK 135 pixels left of the right edge. The sound
    // panel shows the same picture at (480, 380) with its three rows from
    // y 400 and its OK at (625, 500): inside it, and 20 pixels clear of the
    // screen's edges.
    {"DATA/MENUS", nullptr, "confirm.fsh", DialogArtLook::panel, nullptr, 280, 150},
    // The score card: the card itself, its buttons 150 pixels apart along
    // its foot, and the statistics panel that opens over it.
    {"DATA/UI", kScoreCardArchive, "scorebkg.fsh", DialogArtLook::scorecard, nullptr, kCardWidth, kCardHeight},
    {"DATA/UI", kScoreCardArchive, "btnfron9.fsh", DialogArtLook::cardbutton, "FRONT 9", 100, 28},
    {"DATA/UI", kScoreCardArchive, "btnback9.fsh", DialogArtLook::cardbutton, "BACK 9", 100, 28},
    {"DATA/UI", kScoreCardArchive, "btnscore.fsh", DialogArtLook::cardbutton, "SCORES", 100, 28},
    {"DATA/UI", kScoreCardArchive, "btnputz.fsh", DialogArtLook::cardbutton, "PUTTS", 100, 28},
    {"DATA/UI", kScoreCardArchive, "btnstats.fsh", DialogArtLook::cardbutton, "STATS", 100, 28},
    {"DATA/UI", kScoreCardArchive, "btnexit.fsh", DialogArtLook::cardbutton, "EXIT", 100, 28},
    {"DATA/UI", kScoreCardArchive, "bgstats.fsh", DialogArtLook::statspanel, nullptr, 494, 454},
    // The saved-games screen's card, its grid nearer the top.
    {"DATA/UI", kScoreCardArchive, "savebkgd.fsh", DialogArtLook::previewcard, nullptr, kPreviewCardWidth,
     kPreviewCardHeight},
};
const int kDialogArtCount = static_cast<int>(sizeof kDialogArt / sizeof kDialogArt[0]);

namespace {

uint16_t to565(Rgb c) {
  const uint16_t v = rgb565(c);
  return v ? v : 0x0020;  // opaque pixels are never the key colour
}

// Frame order of the bank: normal, pressed, highlighted.
uint16_t buttonface(int x, int y, int w, int h, int frame) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, h, 7);
  if (d > 0) return 0;
  static const uint32_t tops[3] = {0x2F63B0, 0x0C2558, 0x4A86D6};
  static const uint32_t bottoms[3] = {0x0F2C66, 0x27579E, 0x1B4690};
  static const uint32_t rims[3] = {0xC8DAF0, 0x6A8AB8, 0xFFF2B0};
  const double t = fy / h;
  Rgb c = mix(rgb(tops[frame]), rgb(bottoms[frame]), t);
  if (frame != 1) c = mix(c, rgb(0xFFFFFF), 0.22 * smoothstep(0.22, 0.0, t));
  // The highlighted face has a wider, golden rim, so that the focus shows.
  const double rim = frame == 2 ? 2.6 : 1.6;
  c = mix(c, rgb(rims[frame]), 0.8 * smoothstep(rim, rim - 1.2, -d));
  return to565(c);
}

}  // namespace

// Letters the label in white, centred, one pixel lower when pressed.
bool letter(std::vector<uint16_t>& px, int w, int h, const char* label, int frame, const FontImage& font) {
  int width = 0;
  for (const char* p = label; *p; ++p) {
    const FontGlyph* g = nullptr;
    for (const FontGlyph& c : font.glyphs)
      if (c.code == uint8_t(*p)) g = &c;
    if (!g) return false;
    width += g->advance;
  }
  const int lineheight = font.lineheight1 + font.lineheight2;
  int penx = (w - width) / 2 + (frame == 1 ? 1 : 0);
  const int top = (h - lineheight) / 2 + (frame == 1 ? 1 : 0);
  for (const char* p = label; *p; ++p) {
    const FontGlyph* g = nullptr;
    for (const FontGlyph& c : font.glyphs)
      if (c.code == uint8_t(*p)) g = &c;
    for (int gy = 0; gy < g->height; ++gy)
      for (int gx = 0; gx < g->width; ++gx) {
        const int v = font.sheet[size_t(g->sheety + gy) * font.sheetwidth + g->sheetx + gx];
        const int x = penx + g->xoffset + gx, y = top + g->yoffset + gy;
        if (!v || x < 0 || y < 0 || x >= w || y >= h) continue;
        uint16_t& dst = px[size_t(y) * w + x];
        if (!dst) continue;  // the label stays on the face
        const Rgb under{double((dst >> 11) << 3), double(((dst >> 5) & 0x3F) << 2), double((dst & 0x1F) << 3)};
        dst = to565(mix(under, rgb(0xFFFFFF), v / 15.0));
      }
    penx += g->advance;
  }
  return true;
}

namespace {

// The confirm panel: blue glass with a light bevel, opaque to its edges.
uint16_t panelpixel(int x, int y, int w, int h) {
  const double t = (y + 0.5) / h;
  Rgb c = mix(rgb(0x24477E), rgb(0x0C1E40), t);
  const int bevel = 3;
  if (x < bevel || y < bevel) c = mix(c, rgb(0xA8C0E0), 0.75);
  if (x >= w - bevel || y >= h - bevel) c = mix(c, rgb(0x0A1A38), 0.8);
  return to565(c);
}

// The score card: dark green board with a cream rim and a ruled grid whose
// cells sit under the places the game writes its figures, the header and
// par rows tinted, the golfers' rows lighter, nine hole columns and the
// OUT or IN, TOT, HDP and NET columns.
uint16_t scorecardpixel(int x, int y, int w, int h, int gridX, int gridY) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, h, 12);
  if (d > 0) return 0;
  Rgb c = mix(rgb(0x1E4D30), rgb(0x123520), fy / h);
  // The cream rim.
  c = mix(c, rgb(0xEFE6C8), smoothstep(-5.5, -4.0, d) * (1 - smoothstep(-1.5, 0.0, d)));
  const int gx = x - gridX, gy = y - gridY;
  const int top = kCardFirstRowY - 5, bottom = top + kCardRows * kCardRowStep;
  const int left = 8, right = kCardColumnX[12] + 25;
  if (gx >= left && gx <= right && gy >= top && gy <= bottom) {
    const int row = (gy - top) / kCardRowStep;
    if (row == 0 || row == 5) c = mix(c, rgb(0x0A2414), 0.6);   // hole numbers, par
    if (row >= 6 && row <= 9) c = mix(c, rgb(0x2E6A44), 0.55);  // the golfers
    bool rule = (gy - top) % kCardRowStep == 0 || gx == left || gx == right;
    // Column rules halfway between the figures' centres; the label column
    // ends half a column before the first hole. The last row holds the four
    // tees' ratings written across the hole columns: one cell after its
    // label, so that no rule runs through their texts.
    const bool ratings = row == kCardRows - 1;
    int prev = kCardColumnX[0] - 33;
    for (int i = 0; i < (ratings ? 1 : 13) && !rule; ++i) {
      const int edge = (prev + kCardColumnX[i]) / 2;
      rule = gx == edge;
      prev = kCardColumnX[i];
    }
    // The nine total and round total stand apart by a double rule.
    if (!ratings && gx == (kCardColumnX[8] + kCardColumnX[9]) / 2 - 2) rule = true;
    if (rule) c = mix(c, rgb(0xD8CFA8), 0.9);
  }
  return to565(c);
}

// The statistics panel: the card's board and rim with a ruled title strip.
uint16_t statspixel(int x, int y, int w, int h) {
  const double fx = x + 0.5, fy = y + 0.5;
  const double d = roundedbox(fx, fy, 0, 0, w, h, 12);
  if (d > 0) return 0;
  Rgb c = mix(rgb(0x1E4D30), rgb(0x123520), fy / h);
  if (y < 34) c = mix(c, rgb(0x0A2414), 0.6);
  if (y == 34 || y == 35) c = rgb(0xD8CFA8);
  c = mix(c, rgb(0xEFE6C8), smoothstep(-5.5, -4.0, d) * (1 - smoothstep(-1.5, 0.0, d)));
  return to565(c);
}

// The buttons' lettering, rasterized once.
const FontImage* labelfont(std::string* error) {
  static FontImage font;
  static bool made = false, failed = false;
  static std::string why;
  if (!made && !failed) {
    const std::string ttf = dejavupath("DejaVuSans-Bold");
    made = !ttf.empty() && rasterizefont(ttf, 13, 4, ' ', 'Z', &font, &why);
    failed = !made;
    if (ttf.empty()) why = "no DejaVuSans-Bold";
  }
  if (failed && error) *error = why;
  return made ? &font : nullptr;
}

}  // namespace

bool letterface(std::vector<uint16_t>& px, int w, int h, const char* label, int frame) {
  const FontImage* font = labelfont(nullptr);
  return font && letter(px, w, h, label, frame, *font);
}

std::vector<ShapeImage> dialogart(const DialogArtEntry& e, std::string* error) {
  const int w = e.width, h = e.height;
  std::vector<ShapeImage> out;
  if (e.look == DialogArtLook::panel || e.look == DialogArtLook::scorecard || e.look == DialogArtLook::previewcard ||
      e.look == DialogArtLook::statspanel) {
    std::vector<uint16_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        px[size_t(y) * w + x] =
            e.look == DialogArtLook::panel         ? panelpixel(x, y, w, h)
            : e.look == DialogArtLook::scorecard   ? scorecardpixel(x, y, w, h, kCardGridX, kCardGridY)
            : e.look == DialogArtLook::previewcard ? scorecardpixel(x, y, w, h, kPreviewCardGridX, kPreviewCardGridY)
                                                   : statspixel(x, y, w, h);
    ShapeImage image = shape16("grfx", uint16_t(w), uint16_t(h), px);
    // The cards' rounded corners are the key: what lies under them shows.
    image.translucent = e.look != DialogArtLook::panel;
    out.push_back(std::move(image));
    return out;
  }
  std::string why;
  const FontImage* lettering = labelfont(&why);
  if (!lettering) {
    if (error) *error = "cannot letter " + std::string(e.name) + ": " + why;
    return {};
  }
  const FontImage& font = *lettering;
  static const char* const kNames[kDialogButtonFrames] = {"norm", "down", "lite"};
  for (int frame = 0; frame < kDialogButtonFrames; ++frame) {
    std::vector<uint16_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = buttonface(x, y, w, h, frame);
    if (!letter(px, w, h, e.label, frame, font)) {
      if (error) *error = "no glyph for the label of " + std::string(e.name);
      return {};
    }
    ShapeImage image = shape16(kNames[frame], uint16_t(w), uint16_t(h), px);
    image.translucent = true;  // the rounded corners
    // The message boxes place a button by its middle, the score card by
    // its top-left corner.
    const bool centred = e.look == DialogArtLook::button;
    image.centrex = int16_t(centred ? w / 2 : 0);
    image.centrey = int16_t(centred ? h / 2 : 0);
    out.push_back(std::move(image));
  }
  return out;
}

bool writedialogart(const std::string& root) {
  const std::filesystem::path base(root);
  // Each archive with its folder, in the order of the list.
  struct Pending {
    std::string folder, name;
    BigArchive archive;
  };
  std::vector<Pending> archives;
  for (int i = 0; i < kDialogArtCount; ++i) {
    const DialogArtEntry& e = kDialogArt[i];
    std::string error;
    const std::vector<ShapeImage> images = dialogart(e, &error);
    if (images.empty()) {
      std::fprintf(stderr, "mkdata: %s\n", error.c_str());
      return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(base / e.folder, ec);
    if (e.archive) {
      Pending* into = nullptr;
      for (Pending& a : archives)
        if (a.folder == e.folder && a.name == e.archive) into = &a;
      if (!into) {
        archives.push_back(Pending{e.folder, e.archive, BigArchive{}});
        into = &archives.back();
      }
      if (!into->archive.add(e.name, shapebankbytes(images))) {
        std::fprintf(stderr, "mkdata: cannot add %s to %s\n", e.name, e.archive);
        return false;
      }
      continue;
    }
    const std::filesystem::path path = base / e.folder / e.name;
    if (!writeshapebank(path.string(), images)) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  for (Pending& a : archives) {
    const std::filesystem::path path = base / a.folder / a.name;
    if (!a.archive.write(path.string())) {
      std::fprintf(stderr, "mkdata: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace mkdata
