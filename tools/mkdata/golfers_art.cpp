#include "tools/mkdata/golfers_art.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "front/golfer_text.h"
#include "round/player/golfer_profiles.h"
#include "lib/sys/byteorder.h"
#include "tools/mkdata/dialog_art.h"
#include "tools/mkdata/front_art.h"
#include "tools/mkdata/golfer_art.h"
#include "tools/mkdata/paint.h"

namespace mkdata {

// The golfers screen: Add and Remove between the lists, New, Edit and
// Profile below them (one bank of five frames in two looks), Delete, and
// the profile view's Done and panel.
const GolfersArtEntry kGolfersScreenArt[] = {
    {"golfrs-c.fsh", GolfersArtLook::buttons, {"ADD", "REMOVE", "PROFILE", "EDIT", "NEW"}, {0, 0, 0, 0, 0}, 5, 92, 40},
    {"golfrs-e.fsh", GolfersArtLook::buttons, {"ADD", "REMOVE", "PROFILE", "EDIT", "NEW"}, {1, 1, 1, 1, 1}, 5, 92, 40},
    // Normal, lit and pressed: the golfers and saved games screens light
    // it with frame 3, the highlights screen with frame 2.
    {"butdelet.fsh", GolfersArtLook::buttons, {"DELETE", "DELETE", "DELETE"}, {0, 1, 1}, 3, 104, 40},
    {"butdone.fsh", GolfersArtLook::buttons, {"DONE", "DONE"}, {0, 1}, 2, 64, 28},
    {"bkprofil.fsh", GolfersArtLook::panel, {}, {}, 1, 310, 400},
};
const int kGolfersScreenArtCount = static_cast<int>(sizeof kGolfersScreenArt / sizeof kGolfersScreenArt[0]);

// The editor: the Animation and Caddie switches and the Clubs button, in
// their normal, lit and on looks; the four caddies.
const GolfersArtEntry kGolferEditorArt[] = {
    {"edit-b.fsh", GolfersArtLook::buttons, {"ANIMATION", "CADDIE", "CLUBS"}, {0, 0, 0}, 3, 110, 44},
    {"edit-c.fsh", GolfersArtLook::buttons, {"ANIMATION", "CADDIE", "CLUBS"}, {1, 1, 1}, 3, 110, 44},
    {"edit-e.fsh", GolfersArtLook::buttons, {"ANIMATION", "CADDIE", "CLUBS"}, {2, 2, 2}, 3, 110, 44},
    {"caddie00.fsh", GolfersArtLook::caddie, {}, {0}, 1, 190, 290},
    {"caddie01.fsh", GolfersArtLook::caddie, {}, {1}, 1, 190, 290},
    {"caddie02.fsh", GolfersArtLook::caddie, {}, {2}, 1, 190, 290},
    {"caddie03.fsh", GolfersArtLook::caddie, {}, {3}, 1, 190, 290},
};
const int kGolferEditorArtCount = static_cast<int>(sizeof kGolferEditorArt / sizeof kGolferEditorArt[0]);

const GolfersArtEntry kClubsScreenArt[] = {
    {"bgclubs.fsh", GolfersArtLook::clubspanel, {}, {}, 1, 240, 170},
};
const int kClubsScreenArtCount = static_cast<int>(sizeof kClubsScreenArt / sizeof kClubsScreenArt[0]);

namespace {

std::string upper(const char* s) {
  std::string out;
  for (; s && *s; ++s) out += char(std::toupper(static_cast<unsigned char>(*s)));
  return out;
}

ShapeImage grfx(int w, int h, const std::vector<uint16_t>& px) { return clearshape("grfx", w, h, px); }

// A dark plate with a light rim and rounded corners.
std::vector<uint16_t> plate(int w, int h, uint32_t top, uint32_t bottom) {
  std::vector<uint16_t> px(size_t(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = roundedbox(x + 0.5, y + 0.5, 0, 0, w, h, 12);
      if (d > 0) continue;
      Rgb c = mix(rgb(top), rgb(bottom), double(y) / h);
      c = mix(c, rgb(0xD8E4F0), 0.8 * smoothstep(2.5, 1.0, -d));
      px[size_t(y) * w + x] = opaque(c);
    }
  return px;
}

// The label lettered into the strip of rows [top, top + h) of the picture.
bool letterstrip(std::vector<uint16_t>& px, int w, int top, int h, const std::string& label, const FontImage& font) {
  std::vector<uint16_t> strip(px.begin() + ptrdiff_t(top) * w, px.begin() + ptrdiff_t(top + h) * w);
  if (!letter(strip, w, h, label.c_str(), 0, font)) return false;
  std::copy(strip.begin(), strip.end(), px.begin() + ptrdiff_t(top) * w);
  return true;
}

// An 8-bit figure frame of a bank (its "!pal" first) over the picture,
// centred, its feet above the name strip.
void putfigure(std::vector<uint16_t>& px, int w, int h, const std::vector<ShapeImage>& bank, int bottom) {
  if (bank.size() < 2) return;
  const ShapeImage& pal = bank[0];
  const ShapeImage& fr = bank[1];
  const int left = (w - fr.width) / 2, top = bottom - fr.height;
  for (int y = 0; y < fr.height; ++y)
    for (int x = 0; x < fr.width; ++x) {
      const uint8_t i = fr.pixels[size_t(y) * fr.width + x];
      const int X = left + x, Y = top + y;
      if (i == 255 || X < 0 || Y < 0 || X >= w || Y >= h || size_t(i) * 2 + 1 >= pal.pixels.size()) continue;
      const uint16_t c = getle16(&pal.pixels[size_t(i) * 2]);
      px[size_t(Y) * w + X] = c ? c : 0x0020;
    }
}

// A card: sky over a green, a figure standing on it, a name plate below
// when a name is given.
std::vector<uint16_t> card(int w, int h, uint32_t sky, const std::vector<ShapeImage>& figure, const std::string& name,
                           const FontImage& font, bool* ok) {
  std::vector<uint16_t> px(size_t(w) * h, 0);
  const int strip = name.empty() ? 0 : 34;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = roundedbox(x + 0.5, y + 0.5, 0, 0, w, h, 10);
      if (d > 0) continue;
      const double t = double(y) / (h - strip);
      Rgb c = y < (h - strip) * 0.7 ? mix(rgb(sky), rgb(0xE8F0F8), t / 0.7)
                                    : mix(rgb(0x4C9A38), rgb(0x2A6A22), (t - 0.7) / 0.3);
      if (y >= h - strip) c = mix(rgb(0x1A2A4A), rgb(0x0E1830), double(y - (h - strip)) / strip);
      c = mix(c, rgb(0xF0E6C0), 0.9 * smoothstep(2.5, 1.0, -d));
      px[size_t(y) * w + x] = opaque(c);
    }
  putfigure(px, w, h, figure, h - strip - 12);
  *ok = name.empty() || letterstrip(px, w, h - strip, strip, name, font);
  return px;
}

// The skies of the portraits, by golfer id.
constexpr uint32_t kSkies[] = {0x5A8ED0, 0x6A7EC8, 0x7A9AD8, 0x4A86B8, 0x6AA0D0, 0x8A8EC0};

}  // namespace

std::vector<PortraitArt> portraitlist() {
  std::vector<PortraitArt> out;
  std::set<std::string> seen;
  const GolferProfileTable* tables[2] = {&gGolferProfiles, &AltGolferProfiles()};
  for (const GolferProfileTable* t : tables)
    for (int id = 0; id < kGenericGolfers + t->header[1] && id < kMaxProfileGolfers; ++id) {
      const std::string bank = t->pictures[id];
      if (!bank.empty() && seen.insert(bank).second)
        out.push_back({bank, t->choiceNames[id], id, golferbuildof(std::string(t->swings[id][0][1].file, strnlen(t->swings[id][0][1].file, sizeof t->swings[id][0][1].file)))});
    }
  return out;
}

std::vector<ShapeImage> portraitart(const PortraitArt& p, std::string* error) {
  const FontImage* font = fontof(15, error);
  if (!font) return {};
  bool ok = false;
  // No name on the card: a portrait is a figure's, and a player's golfer
  // may wear a professional's figure (the default golfer does); the
  // screens write the golfer's own name beside it.
  std::vector<uint16_t> px = card(kPortraitWidth, kPortraitHeight, kSkies[p.id % 6],
                                  golferswingbank(0, GolferView::front, 1, 1, 220, 0, p.build), "", *font, &ok);
  if (!ok) {
    if (error) *error = "no glyph for a golfer's name";
    return {};
  }
  return {grfx(kPortraitWidth, kPortraitHeight, px)};
}

std::vector<ShapeImage> golfersart(const GolfersArtEntry& e, std::string* error) {
  const int w = e.width, h = e.height;
  std::vector<ShapeImage> out;
  switch (e.look) {
    case GolfersArtLook::buttons: {
      const FontImage* font = fontof(15, error);
      if (!font) return {};
      for (int f = 0; f < e.frames; ++f) {
        std::vector<uint16_t> px = faceimage(w, h, e.looks[f], 10);
        if (!letter(px, w, h, e.labels[f], 0, *font)) {
          if (error) *error = "no glyph for a button's label";
          return {};
        }
        char tag[8];
        std::snprintf(tag, sizeof tag, "f%03d", f);
        out.push_back(clearshape(tag, w, h, px));
      }
      break;
    }
    case GolfersArtLook::panel:
      out.push_back(grfx(w, h, plate(w, h, 0x1E3450, 0x0C1828)));
      break;
    case GolfersArtLook::clubspanel:
      // A plain plate: the screen's club names stand on it, a chosen club's
      // in the selection colour; a box beside a name would never be ticked.
      out.push_back(grfx(w, h, plate(w, h, 0x1E3A2E, 0x0C2018)));
      break;
    case GolfersArtLook::caddie: {
      const FontImage* font = fontof(15, error);
      if (!font) return {};
      bool ok = false;
      const int n = e.looks[0] % kCaddieNumbers;
      std::vector<uint16_t> px =
          card(w, h, kSkies[n], caddiebank(true, 200), upper(gGolferEditorText[kEditorCaddieRow + n]), *font, &ok);
      if (!ok) {
        if (error) *error = "no glyph for a caddie's name";
        return {};
      }
      out.push_back(grfx(w, h, px));
      break;
    }
  }
  return out;
}

namespace {
bool writeone(const std::filesystem::path& menus, const std::string& name, const std::vector<ShapeImage>& images,
              const std::string& error) {
  if (images.empty()) {
    std::fprintf(stderr, "mkdata: %s: %s\n", name.c_str(), error.c_str());
    return false;
  }
  if (!writeshapebank((menus / name).string(), images)) {
    std::fprintf(stderr, "mkdata: cannot write %s\n", (menus / name).c_str());
    return false;
  }
  return true;
}
}  // namespace

bool writegolfersart(const std::string& root) {
  LoadDefaultGolferProfiles();
  const std::filesystem::path menus = std::filesystem::path(root) / "DATA" / "MENUS";
  std::error_code ec;
  std::filesystem::create_directories(menus, ec);
  struct Table {
    const GolfersArtEntry* rows;
    int count;
  } tables[] = {{kGolfersScreenArt, kGolfersScreenArtCount},
                {kGolferEditorArt, kGolferEditorArtCount},
                {kClubsScreenArt, kClubsScreenArtCount}};
  for (const Table& t : tables)
    for (int i = 0; i < t.count; ++i) {
      std::string error;
      if (!writeone(menus, t.rows[i].name, golfersart(t.rows[i], &error), error)) return false;
    }
  for (const PortraitArt& p : portraitlist()) {
    std::string error;
    if (!writeone(menus, p.bank, portraitart(p, &error), error)) return false;
  }
  return true;
}

}  // namespace mkdata
