/*
 * Files made by the builder's writers go into a temporary installation and come back through the
 * game's own loaders, so a test passes only when both sides agree on the format. The drawing tests
 * render into the fixture's 64 x 48 window of 16-bit pixels and read single pixels back with At.
 * The text test needs the DejaVu font on the machine and is skipped without it.
 */
#include "tools/mkdata/writers/imagefiles.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/res/brush_table.h"
#include "app/res/ffn_font.h"
#include "app/res/testfiles.h"
#include "app/res/van.h"
#include "app/util/offscreen.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "tools/mkdata/writers/fontwriter.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace {

// Full red, green and blue as 5-6-5 pixels, so drawn pixels can be compared exactly.
constexpr uint16_t R = 0xF800, G = 0x07E0, B = 0x001F;

// The game's loaders over files this builder wrote into a throw-away
// installation.
class BuiltImages : public restest::TempInstall {
 protected:
  void SetUp() override {
    TempInstall::SetUp();
    initrow();
    buffer.window = createwindow(64, 48, 16, 0);
    ASSERT_NE(buffer.window, nullptr);
    setwindow(buffer.window);
    clearwindow(0);
    releasewindow();
  }
  void TearDown() override {
    // The reverse of SetUp: the window goes before termrow, and the base fixture is torn down
    // last.
    disposewindow(buffer.window);
    termrow();
    TempInstall::TearDown();
  }
  std::string Data(const std::string& name) { return dir_ + "/install/DATA/" + name; }
  uint16_t At(int x, int y) {
    Window* w = buffer.window;
    // Both tables hold byte offsets from base, so the sum addresses the pixel directly.
    return getle16(w->base + w->rowtable[y] + w->coltable[x]);
  }
  OffscreenBuffer buffer{};
};

TEST_F(BuiltImages, ATableOfBanksLoadsEachBrushOnceWithItsImageAndPalette) {
  mkdata::ShapeImage plain = mkdata::shape16("grfx", 3, 2, {R, 0, G, B, B, 0});
  plain.centrex = 1;
  plain.centrey = 1;
  plain.translucent = true;
  mkdata::ShapeImage packed = mkdata::shape16("grfx", 3, 2, {G, G, G, R, R, R});
  packed.packed = true;
  const mkdata::ShapeImage eight = mkdata::shape8("grfx", 2, 1, {1, 2}, {});
  // Entries 1 and 2 are red and blue, the indices of the two pixels in eight, so that bank draws
  // as R then B only if the loader applies the palette stored beside the image.
  const mkdata::ShapeImage pal = mkdata::paletteshape("!pal", {0xFF000000, 0xFFFF0000, 0xFF0000FF});
  ASSERT_TRUE(mkdata::writeshapebank(Data("plain.fsh"), {plain}));
  ASSERT_TRUE(mkdata::writeshapebank(Data("packed.fsh"), {packed}));
  ASSERT_TRUE(mkdata::writeshapebank(Data("eight.fsh"), {eight, pal}));
  ASSERT_TRUE(mkdata::writebrushtable(Data("images.tbl"), {"plain.fsh", "packed.fsh", "eight.fsh"}));

  BrushTable table("images.tbl", &data_);
  ASSERT_EQ(table.count, 3);
  Brush* b = table.Get(0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->translucent, 1);
  EXPECT_EQ(b->hotX, 1);
  Brush::Draw(b, &buffer, 5, 5);  // top-left at (4, 4)
  EXPECT_EQ(At(4, 4), R);
  EXPECT_EQ(At(5, 4), 0);
  EXPECT_EQ(At(6, 4), G);
  EXPECT_EQ(At(5, 5), B);

  std::filesystem::remove(Data("plain.fsh"));
  // With its file gone, the same pointer can only come from the brush the table already holds.
  EXPECT_EQ(table.Get(0), b);
  EXPECT_NE(b->image, 0) << "read once: the file is not needed again";

  Brush* p = table.Get(1);
  EXPECT_EQ(p->packKind, 4);
  Brush::Draw(p, &buffer, 20, 20);
  EXPECT_EQ(At(20, 20), G);
  EXPECT_EQ(At(22, 21), R);
  // Unlike the plain brush, a packed one has no image handle even after it was drawn.
  EXPECT_EQ(p->image, 0);

  Brush* e = table.Get(2);
  EXPECT_EQ(e->bitsPerPixel, 8);
  Brush::Draw(e, &buffer, 30, 30);
  EXPECT_EQ(At(30, 30), R);
  EXPECT_EQ(At(31, 30), B);
}

TEST_F(BuiltImages, TheContainerWriterIsReadBackChunkByChunk) {
  // 250 + 7 is 257, one colour past the end of the palette.
  EXPECT_TRUE(mkdata::vancolours(250, std::vector<uint32_t>(7, 0)).content.empty());
  const std::vector<mkdata::VanChunk> chunks = {
      mkdata::vancolours(4, {0x102030, 0x405060}),
      mkdata::vanimage(12, 9, std::vector<uint8_t>(108, 1)),
      {"VD2F", {}},
  };
  ASSERT_TRUE(mkdata::writevan(Data("pict.van"), {1, 2, 3}, chunks));
  const std::vector<uint8_t> bytes = mkdata::vanbytes({1, 2, 3}, chunks);
  // The count leaves out the eight bytes of magic and count. Here it is 163: 7 for the header and
  // its length, 18 for the colours, 130 for the image and 8 for the chunk without content.
  EXPECT_EQ(getle32(&bytes[4]), bytes.size() - 8);
  EXPECT_EQ(getle32(&bytes[8]), 3u);

  VanReader r;
  VanReader::Init(&r, 3, 4, VAN_COLOURS_TO_READER);
  ASSERT_EQ(VanReader::Open(&r, &data_, "pict.van", 1), ERR_NONE);
  ASSERT_EQ(VanReader::Fill(&r, 1 << 20), ERR_NONE);
  EXPECT_EQ(VanReader::ReadColours(&r), 1);
  // The range starts at entry 4, so entry 5 is the second colour, 0x405060.
  EXPECT_EQ(r.colours[5].red, 0x40);
  EXPECT_EQ(r.colours[5].blue, 0x60);
  VanReader::Close(&r);

  // A second pass from a fresh Init, this time without the colour flag; the search has to get past
  // the colour chunk that comes before the image.
  VanReader::Init(&r, 3, 4, 0);
  ASSERT_EQ(VanReader::Open(&r, &data_, "pict.van", 0), ERR_NONE);
  ASSERT_EQ(VanReader::FindImage(&r, 1), ERR_NONE);
  ASSERT_NE(r.brush, nullptr);
  EXPECT_EQ(r.brush->width, 12);
  EXPECT_EQ(r.brush->height, 9);
  VanReader::DeleteBrush(&r);
  VanReader::Close(&r);

  // pict.van has no VFNT chunk, which the loader answers with -5. The next container has one,
  // placed behind an image chunk.
  EXPECT_EQ(LoadVanFont(nullptr, &data_, "pict.van"), -5);
  ASSERT_TRUE(mkdata::writevan(Data("whtfont.van"), {}, {mkdata::vanimage(1, 1, {}), mkdata::vanfont({9, 9})}));
  EXPECT_EQ(LoadVanFont(nullptr, &data_, "whtfont.van"), 0);
}

TEST_F(BuiltImages, TableNamesMustFitTheirEntries) {
  EXPECT_EQ(mkdata::brushtablebytes({"a.fsh", "bb.fsh"}).size(), 28u);
  // This name is exactly 14 characters long, which leaves no room for the NUL.
  EXPECT_TRUE(mkdata::brushtablebytes({"fourteen.chars"}).empty());
  EXPECT_FALSE(mkdata::writebrushtable(Data("x.tbl"), {"fourteen.chars"}));
}

// Text through the game's font calls with the builder's main font.
TEST_F(BuiltImages, TextWithTheBuildersMainFont) {
  const std::string ttf = mkdata::dejavupath("DejaVuSans-Bold");
  if (ttf.empty()) GTEST_SKIP() << "DejaVu is not installed";
  mkdata::FontImage f;
  std::string error;
  ASSERT_TRUE(mkdata::rasterizefont(ttf, 12, 4, 32, 255, &f, &error)) << error;
  // LoadMainFont takes no file name, so the font has to be stored under the one it looks for.
  ASSERT_TRUE(mkdata::writefont(Data("qrfadv.ffn"), f));
  ASSERT_EQ(LoadMainFont(&data_), 0);
  ASSERT_NE(gMainFont, nullptr);

  SetFfnFont(gMainFont, &buffer, kAlignRight, 0xFFFF, 0x0000, 0, 0);
  const int32_t w = GetTextWidth("Tee", kAllText);
  ASSERT_GT(w, 10);
  SetFfnFont(gMainFont, nullptr, 0, 0xFFFF, 0x0000, 0, 1);
  // The shadow widens a string by 2 as a whole, not letter by letter, and GetCharWidth leaves it
  // out.
  EXPECT_EQ(GetTextWidth("Tee", kAllText), w + 2);
  EXPECT_EQ(GetCharWidth('T'), GetTextWidth("T", 1) - 2);

  // Right aligned at 60 with the shadow: the drawing ends by pixel 60.
  setwindow(buffer.window);
  // The background must differ from the white text and the black shadow, or the scan below would
  // count untouched pixels.
  clearwindow(0x1234);
  releasewindow();
  SetFfnFont(gMainFont, &buffer, kAlignRight, 0xFFFF, 0x0000, 0, 1);
  EXPECT_EQ(DrawText(60, 10, "Tee"), w + 2);
  // The start values lie outside the window; if nothing were drawn, both last values would stay -1
  // and the shadow check would fail.
  int lastWhite = -1, lastShadow = -1, firstWhite = 64;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      if (At(x, y) == 0xFFFF) lastWhite = std::max(lastWhite, x), firstWhite = std::min(firstWhite, x);
      if (At(x, y) == 0x0000) lastShadow = std::max(lastShadow, x);
    }
  EXPECT_LE(lastShadow, 60);
  EXPECT_GT(lastShadow, lastWhite) << "the shadow lies right of the text";
  // w + 2 pixels ending at 60 start at 60 - (w + 2) + 1: with w = 20 they run from 39 to 60.
  EXPECT_GE(firstWhite, 60 - (w + 2) + 1);

  // Two words that do not fit side by side go on two lines.
  const Rect narrow{0, 0, GetTextWidth("Tee", kAllText) + 2, 48};
  SetFfnFont(gMainFont, &buffer, kAlignLeft, 0xFFFF, 0x0000, 0, 1);
  // The result is 1 when the text had to break and 0 when it fits on one line. The measured width
  // already includes the shadow, so narrow is w + 4 across, enough for one word but not for two.
  EXPECT_EQ(DrawTextWrapped(0, "Tee Tee", &narrow, 14), 1);
  const Rect wide{0, 0, 63, 48};
  EXPECT_EQ(DrawTextWrapped(0, "Tee Tee", &wide, 14), 0);
  FreeMainFont();
  EXPECT_EQ(gMainFont, nullptr);
  EXPECT_EQ(GetCurrentFfnFont(), nullptr) << "freeing the selected font deselects it";
}

}  // namespace
