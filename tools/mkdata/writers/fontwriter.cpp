/*
 * Turns TrueType faces into the game's FNT images and writes the set of fonts the game loads.
 * writegamefonts drives the work: for a table entry it finds the DejaVu file, has rasterizefont
 * draw the glyphs and pack them into one sheet, and passes the image to writefont. That one
 * serializes it through fontbytes, which checks the image and returns no bytes when it refuses it,
 * and an empty result counts as a failed write. In a build without FreeType rasterizefont always
 * fails, so no game font is written.
 */
#include "tools/mkdata/writers/fontwriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "lib/sys/byteorder.h"
#include "os/files.h"
#include "tools/mkdata/writers/shapewriter.h"
#include "tools/mkdata/writers/output.h"

#ifdef FM_HAVE_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#endif

namespace mkdata {

namespace {

constexpr int kHeaderBytes = 32;
constexpr int kRecordBytes = 11;
// Glyphs are laid in rows of the sheet no wider than this.
constexpr int kSheetRow = 1024;

}  // namespace

std::vector<uint8_t> fontbytes(const FontImage& f) {
  if (f.depth != 1 && f.depth != 4) return {};
  if (f.sheet.size() != size_t{f.sheetwidth} * f.sheetheight) return {};
  // A glyph must start on a byte boundary of the packed sheet, which is every 8 pixels at 1 bit
  // and every 2 at 4 bits.
  const int align = f.depth == 1 ? 8 : 2;
  for (size_t i = 0; i < f.glyphs.size(); ++i) {
    const FontGlyph& g = f.glyphs[i];
    // Codes must rise strictly, so a duplicate is refused as well as a wrong order.
    if (i > 0 && g.code <= f.glyphs[i - 1].code) return {};
    // The sums are done in int, so an x near 65535 can't wrap round and pass the test.
    if (g.sheetx % align || g.sheetx + g.width > f.sheetwidth || g.sheety + g.height > f.sheetheight) return {};
  }
  std::vector<uint8_t> b(kHeaderBytes, 0);
  b[0] = 'F';
  b[1] = 'N';
  b[2] = 'T';
  b[3] = static_cast<uint8_t>(f.version);
  putleint(&b[0x0A], static_cast<uint32_t>(f.glyphs.size()), 2);
  putleint(&b[0x0E], f.flags, 2);
  b[0x10] = static_cast<uint8_t>(f.xoffset);
  b[0x11] = static_cast<uint8_t>(f.yoffset);
  b[0x12] = static_cast<uint8_t>(f.lineheight1);
  b[0x13] = static_cast<uint8_t>(f.lineheight2);
  putleint(&b[0x14], kHeaderBytes, 4);
  for (const FontGlyph& g : f.glyphs) {
    uint8_t r[kRecordBytes];
    putleint(r, g.code, 2);
    r[2] = g.width;
    r[3] = g.height;
    putleint(r + 4, g.sheetx, 2);
    putleint(r + 6, g.sheety, 2);
    r[8] = static_cast<uint8_t>(g.advance);
    r[9] = static_cast<uint8_t>(g.xoffset);
    r[10] = static_cast<uint8_t>(g.yoffset);
    b.insert(b.end(), r, r + kRecordBytes);
  }
  while (b.size() % 4) b.push_back(0);
  // The sheet's offset is known only now, after the records and their padding: two glyphs end at
  // 32 + 22 = 54, padded to 56, and the sheet starts there.
  putleint(&b[0x1C], static_cast<uint32_t>(b.size()), 4);
  const ShapeImage sheet = f.depth == 1 ? shape1("font", f.sheetwidth, f.sheetheight, f.sheet)
                                        : shape4("font", f.sheetwidth, f.sheetheight, f.sheet, Nibbles::highfirst);
  const std::vector<uint8_t> rec = shaperecord(sheet);
  if (rec.empty()) return {};
  b.insert(b.end(), rec.begin(), rec.end());
  return b;
}

bool writefont(const std::string& path, const FontImage& font) {
  const std::vector<uint8_t> b = fontbytes(font);
  return !b.empty() && writeoutput(path, b.data(), b.size());
}

#ifdef FM_HAVE_FREETYPE

// Works in two passes, because the size of the sheet is known only once the glyphs have been
// placed: first they are drawn into buffers of their own, then copied into the sheet. *out is
// assigned at the very end, so a failure leaves it as it was.
bool rasterizefont(const std::string& ttf, int pixelsize, int depth, uint16_t first, uint16_t last, FontImage* out,
                   std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = ttf + ": " + why;
    return false;
  };
  if ((depth != 1 && depth != 4) || pixelsize < 4 || pixelsize > 100 || last < first) return fail("bad request");
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) return fail("FreeType does not start");
  // Closes the library on the return paths below. FreeType releases the faces of a library along
  // with it, so an early return needs no FT_Done_Face.
  struct Done {
    FT_Library lib;
    ~Done() { FT_Done_FreeType(lib); }
  } done{lib};
  FT_Face face;
  if (FT_New_Face(lib, ttf.c_str(), 0, &face)) return fail("cannot be read");
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsize))) return fail("no such size");
  // FreeType gives these metrics in 64ths of a pixel; the shift drops the fraction, so 832 becomes
  // 13.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int height = static_cast<int>(face->size->metrics.height >> 6);
  const FT_Int32 flags = FT_LOAD_RENDER | (depth == 1 ? (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) : 0);

  struct Raster {
    FontGlyph g;
    std::vector<uint8_t> px;
  };
  std::vector<Raster> glyphs;
  // The counter is wider than the codes: a 16-bit one would wrap to 0 after 65535 and never pass a
  // last of 65535.
  for (uint32_t code = first; code <= last; ++code) {
    // Characters the face lacks are left out, so a glyph's index equals code - first only while
    // there is no gap before it.
    if (FT_Get_Char_Index(face, code) == 0) continue;
    if (FT_Load_Char(face, code, flags)) return fail("glyph " + std::to_string(code) + " does not load");
    const FT_GlyphSlot s = face->glyph;
    const FT_Bitmap& bm = s->bitmap;
    Raster r;
    const int adv = static_cast<int>(s->advance.x >> 6);
    // The game draws text from the top of its line and erases a text by
    // that line: a mark above it (the tilde of a capital N in the bold
    // faces) would stay on the screen once the letter is gone. Its rows
    // above the line are left out.
    const int above = std::max(0, s->bitmap_top - ascender);
    // With an ascender of 15 and a bitmap top of 17, above is 2 and the offset 15 - 17 + 2 = 0. A
    // top of 11 cuts nothing and gives 4.
    const int yoff = ascender - s->bitmap_top + above;
    // Both are unsigned, so without the comparison a bitmap lying wholly above the line would wrap
    // to a huge row count.
    const unsigned rows = bm.rows > unsigned(above) ? bm.rows - unsigned(above) : 0;
    // These are the ranges of FontGlyph's one-byte fields; the casts below would silently change
    // anything larger.
    if (bm.width > 255 || rows > 255 || adv > 127 || s->bitmap_left < -128 || s->bitmap_left > 127 ||
        yoff < -128 || yoff > 127)
      return fail("glyph " + std::to_string(code) + " too large");
    r.g.code = static_cast<uint16_t>(code);
    r.g.width = static_cast<uint8_t>(bm.width);
    r.g.height = static_cast<uint8_t>(rows);
    r.g.advance = static_cast<int8_t>(adv);
    r.g.xoffset = static_cast<int8_t>(s->bitmap_left);
    r.g.yoffset = static_cast<int8_t>(yoff);
    r.px.resize(size_t{bm.width} * rows);
    for (unsigned y = 0; y < rows; ++y)
      for (unsigned x = 0; x < bm.width; ++x) {
        // pitch is the distance in bytes from one bitmap row to the next, which may differ from
        // the width. The rows cut off at the top are skipped here.
        const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y + unsigned(above)) * bm.pitch;
        // A mono row holds 8 pixels a byte with the leftmost in the high bit, so x 10 is bit 5 of
        // byte 1. Grey is scaled from 0..255 to 0..15 with rounding: 128 gives (1920 + 127) / 255
        // = 8.
        r.px[y * bm.width + x] = depth == 1 ? (row[x / 8] >> (7 - x % 8) & 1)
                                            : static_cast<uint8_t>((row[x] * 15 + 127) / 255);
      }
    glyphs.push_back(std::move(r));
  }
  FT_Done_Face(face);
  if (glyphs.empty()) return fail("no glyphs in the range");

  // Shelf packing: glyphs left to right on rows of the sheet, each on the
  // byte boundary its depth needs.
  const int align = depth == 1 ? 8 : 2;
  int x = 0, y = 0, shelf = 0, widest = 0;
  for (Raster& r : glyphs) {
    // Rounded up to the boundary: a width of 9 takes 16 columns at 1 bit and 10 at 4 bits. The
    // widest glyph, 255, rounds to 256 and so fits on a fresh row.
    const int w = (r.g.width + align - 1) / align * align;
    if (x + w > kSheetRow) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    r.g.sheetx = static_cast<uint16_t>(x);
    r.g.sheety = static_cast<uint16_t>(y);
    // A blank glyph such as the space has w 0 but still takes align columns, so even a sheet of
    // blanks has a width.
    x += std::max(w, align);
    widest = std::max(widest, x);
    shelf = std::max(shelf, static_cast<int>(r.g.height));
  }
  const int sheeth = std::max(1, y + shelf);
  if (sheeth > 65535) return fail("sheet too tall");
  FontImage f;
  f.depth = depth;
  // The line is split at the baseline, the ascender above and the rest of the height below, each
  // held to what a signed byte can store.
  f.lineheight1 = static_cast<int8_t>(std::clamp(ascender, 0, 127));
  f.lineheight2 = static_cast<int8_t>(std::clamp(height - ascender, 0, 127));
  f.sheetwidth = static_cast<uint16_t>(widest);
  f.sheetheight = static_cast<uint16_t>(sheeth);
  f.sheet.assign(size_t{f.sheetwidth} * f.sheetheight, 0);
  for (const Raster& r : glyphs) {
    for (int gy = 0; gy < r.g.height; ++gy)
      for (int gx = 0; gx < r.g.width; ++gx)
        f.sheet[static_cast<size_t>(r.g.sheety + gy) * f.sheetwidth + r.g.sheetx + gx] = r.px[gy * r.g.width + gx];
    f.glyphs.push_back(r.g);
  }
  *out = std::move(f);
  return true;
}

#else

bool rasterizefont(const std::string& ttf, int, int, uint16_t, uint16_t, FontImage*, std::string* error) {
  if (error) *error = ttf + ": built without FreeType";
  return false;
}

#endif

// The first folder that has the file wins. The error_code overload keeps exists from throwing, so
// a folder that can't be searched counts as one without the font.
std::string dejavupath(const std::string& family) {
  const char* const dirs[] = {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu",
                              "/usr/share/fonts/TTF"};
  for (const char* d : dirs) {
    const std::filesystem::path p = std::filesystem::path(d) / (family + ".ttf");
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p.string();
  }
  return "";
}

namespace {

struct GameFont {
  const char* name;
  const char* family;
  int size;
  int depth;
};

// Every font the game loads by name; the main interface font goes to the
// installation root as well.
const GameFont kGameFonts[] = {
    {"qrfadv.ffn", "DejaVuSans-Bold", 12, 4},   {"qrfadv14.ffn", "DejaVuSans-Bold", 14, 4},
    {"qrfadv16.ffn", "DejaVuSans-Bold", 16, 4}, {"qrfadv20.ffn", "DejaVuSans-Bold", 20, 4},
    // The small face of the lobbies, the chat and the tooltips is a
    // 9-point face: 12 pixels on the screen.
    {"qrfadv26.ffn", "DejaVuSans-Bold", 26, 4}, {"arial9.ffn", "DejaVuSans", 12, 1},
};
// Has to equal a name in the table exactly, or no font goes to the root.
constexpr const char* kMainFont = "qrfadv.ffn";

}  // namespace

// Stops at the first failure; fonts written before it stay in place.
bool writegamefonts(const std::string& root) {
  const std::filesystem::path base(root);
  for (const GameFont& g : kGameFonts) {
    const std::string ttf = dejavupath(g.family);
    if (ttf.empty()) {
      std::fprintf(stderr, "mkdata: the DejaVu font %s is not installed\n", g.family);
      return false;
    }
    FontImage f;
    std::string error;
    if (!rasterizefont(ttf, g.size, g.depth, 32, 255, &f, &error)) {
      std::fprintf(stderr, "mkdata: %s\n", error.c_str());
      return false;
    }
    std::vector<std::filesystem::path> targets = {base / "DATA" / "FONTS" / g.name};
    if (std::string(g.name) == kMainFont) targets.push_back(base / g.name);
    for (const auto& t : targets)
      if (!writefont(t.string(), f)) {
        std::fprintf(stderr, "mkdata: cannot write %s\n", t.c_str());
        return false;
      }
  }
  return true;
}

}  // namespace mkdata
