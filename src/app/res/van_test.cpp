/*
 * Builds small ".van" containers byte by byte, writes them to a temporary install and checks what
 * the font probe, the chunk reader and the picture loader make of them. Chunk, Van, Colours and
 * ImageHeader nest to form a file, and a stated length can be made false to get a damaged one.
 * Write and Probe in VanTest share the name t.van, so a reader is closed before the next case
 * writes that file again.
 */
#include "app/res/van.h"

#include <tuple>
#include <gtest/gtest.h>

#include "app/res/testfiles.h"
#include "lib/sys/byteorder.h"

using restest::B;
using restest::Bytes;

namespace {

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes LE32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// A length of -1 states the content's true size. A length of 0 or more goes into the head as given
// while the content stays as it is: Chunk("VANI", Bytes(4, 0), 400) claims 400 bytes and holds 4.
Bytes Chunk(const char* tag, const Bytes& content, int32_t length = -1) {
  Bytes out = B(std::string(tag, 4));
  const Bytes l = LE32(length < 0 ? uint32_t(content.size()) : uint32_t(length));
  out.insert(out.end(), l.begin(), l.end());
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// "VANM", the count of what follows, a header of h bytes, the chunks. A
// total given explicitly replaces the true one.
Bytes Van(const std::vector<Bytes>& chunks, uint32_t h = 6, int64_t total = -1) {
  // The stated count covers the header's length field, the header and the chunks, but not the tag
  // or itself. With h at 6 and one 22-byte chunk it is 4 + 6 + 22 = 32, in a file of 40 bytes.
  Bytes body = LE32(h);
  body.insert(body.end(), h, 0xAA);
  for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
  Bytes out = B("VANM");
  const Bytes t = LE32(total < 0 ? uint32_t(body.size()) : uint32_t(total));
  out.insert(out.end(), t.begin(), t.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Colour i is (10 + i, 20 + i, 30 + i), so a component tells which colour landed in an entry. The
// content is 4 + 3 * n + pad bytes long: Colours(16, 2, 2) gives 12, and the last 2 belong to no
// colour.
Bytes Colours(uint16_t first, uint16_t n, size_t pad = 0) {
  Bytes c = {uint8_t(first), uint8_t(first >> 8), uint8_t(n), uint8_t(n >> 8)};
  for (int i = 0; i < n; ++i) c.insert(c.end(), {uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i)});
  c.insert(c.end(), pad, 0xEE);
  return c;
}

Bytes ImageHeader(uint16_t w, uint16_t h) {
  Bytes b(14, 0);
  b[8] = uint8_t(w), b[9] = uint8_t(w >> 8), b[10] = uint8_t(h), b[11] = uint8_t(h >> 8);
  return b;
}

class VanTest : public restest::TempInstall {
 protected:
  void Write(const Bytes& b) { Put("install/DATA/t.van", b); }
  int32_t Probe() { return LoadVanFont(nullptr, &data_, "t.van"); }
};

TEST_F(VanTest, TheFontProbeWalksTheChunks) {
  struct Case {
    const char* what;
    Bytes file;
    int32_t expect;
  };
  const Bytes image = Chunk("VANI", ImageHeader(3, 2));
  const Bytes whole = Van({image});
  // -5 is a walk that ends at the stated total, -2 one that runs out of bytes. The false total
  // promises 40 bytes more than the 32 there are. The 40-byte file cut by 20 keeps the 18 bytes
  // before the first chunk and 2 of its tag.
  const Case cases[] = {
      {"only a font chunk, empty", Van({Chunk("VFNT", {})}), 0},
      {"font after an image", Van({image, Chunk("VFNT", Bytes(9, 1))}), 0},
      {"no chunk", Van({}), -5},
      {"no font chunk", Van({image, Chunk("VCOL", Colours(0, 1))}), -5},
      {"not a container", B("RIFF0000000000000000"), -4},
      {"lengths past the end", Van({Chunk("VANI", Bytes(4, 0), 400)}), -2},
      {"total larger than the chunks", Van({image}, 6, 4 + 6 + 22 + 40), -2},
      {"cut in a chunk head", Bytes(whole.begin(), whole.end() - 20), -2},
  };
  for (const Case& c : cases) {
    Write(c.file);
    EXPECT_EQ(Probe(), c.expect) << c.what;
  }
  EXPECT_EQ(LoadVanFont(nullptr, &data_, "none.van"), -3);
}

TEST_F(VanTest, TheReaderFindsTheImageAndMakesABrushOfItsSize) {
  Write(Van({Chunk("VCOL", Colours(0, 2)), Chunk("VANI", Cat(ImageHeader(7, 5), Bytes(70, 3)))}));
  VanReader r;
  VanReader::Init(&r, 11, 12, 0);
  ASSERT_EQ(VanReader::Open(&r, &data_, "t.van", 0), ERR_NONE);
  ASSERT_EQ(VanReader::FindImage(&r, 1), ERR_NONE);
  EXPECT_EQ(getle16(r.imageHeader + 8), 7);
  ASSERT_NE(r.brush, nullptr);
  EXPECT_EQ(r.brush->width, 7);
  EXPECT_EQ(r.brush->height, 5);
  EXPECT_EQ(r.brush->posX, 11);
  EXPECT_EQ(r.brush->posY, 12);
  EXPECT_NE(r.brush->image, 0);
  VanReader::DeleteBrush(&r);
  EXPECT_EQ(r.brush, nullptr);
  // Past the last chunk the walk ends with the read error.
  EXPECT_EQ(VanReader::FindImage(&r, 0), ERR_READ);
  VanReader::Close(&r);
  EXPECT_EQ(r.file, 0);

  // A header's size is not trusted for the blank brush: the largest side
  // is made, one past it (a 32767 x 32767 header would ask 2 GB) is not.
  for (const auto& [w, h, made] : {std::tuple{2048, 16, true}, {2049, 16, false}, {16, 32767, false}}) {
    // The file holds no pixels, which is enough here: the brush's size comes from the header
    // alone.
    Write(Van({Chunk("VANI", ImageHeader(w, h))}));
    VanReader::Init(&r, 0, 0, 0);
    ASSERT_EQ(VanReader::Open(&r, &data_, "t.van", 0), ERR_NONE);
    // The walk succeeds even when the size is refused; only the null brush tells. DeleteBrush is
    // then called with no brush set.
    EXPECT_EQ(VanReader::FindImage(&r, 1), ERR_NONE);
    EXPECT_EQ(r.brush != nullptr, made) << w << " x " << h;
    VanReader::DeleteBrush(&r);
    VanReader::Close(&r);
  }

  Write(B("nothing of the kind"));
  VanReader::Init(&r, 0, 0, 0);
  EXPECT_EQ(VanReader::Open(&r, &data_, "t.van", 0), ERR_UNKNOWN);
  VanReader::Close(&r);
  EXPECT_EQ(VanReader::Open(&r, &data_, "gone.van", 0), ERR_FILE_NOT_FOUND);
}

TEST_F(VanTest, ColourChunksFillTheTablesTheFlagsName) {
  // first 16, 2 colours, 2 bytes more in the chunk: length 12.
  Write(Van({Chunk("VANI", ImageHeader(1, 1)), Chunk("VCOL", Colours(16, 2, 2)), Chunk("VD2F", {}),
             Chunk("VCOL", Colours(0, 1))}));
  gPaletteRange = PaletteRange{};
  VanReader r;
  VanReader::Init(&r, 0, 0, VAN_COLOURS_TO_READER);
  ASSERT_EQ(VanReader::Open(&r, &data_, "t.van", 0), ERR_NONE);
  EXPECT_EQ(VanReader::ReadColours(&r), 1) << "stops at the VD2F chunk";
  EXPECT_EQ(r.colourFirst, 0);
  EXPECT_EQ(r.colourCount, 256);
  EXPECT_EQ(r.colours[16].red, 10);
  EXPECT_EQ(r.colours[16].green, 20);
  EXPECT_EQ(r.colours[16].blue, 30);
  EXPECT_EQ(r.colours[17].red, 11);
  EXPECT_EQ(r.colours[15].red, 0);
  EXPECT_EQ(r.colours[18].red, 0);
  EXPECT_EQ(gPaletteRange.count, 0) << "the global range is left alone";
  // The 2 bytes were skipped and the walk stopped behind the VD2F head.
  char tag[4];
  ASSERT_EQ(VanReader::Read(&r, tag, 4), ERR_NONE);
  EXPECT_EQ(std::string(tag, 4), "VCOL");
  VanReader::Close(&r);

  VanReader::Init(&r, 0, 0, VAN_COLOURS_TO_PALETTE);
  ASSERT_EQ(VanReader::Open(&r, &data_, "t.van", 0), ERR_NONE);
  EXPECT_EQ(VanReader::ReadColours(&r), 1);
  EXPECT_EQ(gPaletteRange.count, 256);
  EXPECT_EQ(gPaletteRange.entries[17].blue, 31);
  EXPECT_EQ(r.colours[17].blue, 31);
  VanReader::Close(&r);
}

// Each case breaks one rule: 250 + 10 = 260 runs past the 256 entries, 300 colours are more than
// the table holds, and 4 colours need 4 + 3 * 4 = 16 bytes where the chunk states 10.
TEST_F(VanTest, AColourChunkThatReachesPastTheTableIsRefused) {
  struct Case {
    uint16_t first, n;
    int32_t length;
  };
  for (Case c : {Case{250, 10, 34}, Case{0, 300, 904}, Case{0, 4, 10}}) {
    // At most 20 colours are stored, and the count is then set back to n. For 300 the file holds
    // 64 of the stated 904 content bytes, so ERR_UNKNOWN instead of ERR_READ shows that the count
    // is refused before the entries are read.
    Bytes content = Colours(c.first, std::min<uint16_t>(c.n, 20));
    content[2] = uint8_t(c.n), content[3] = uint8_t(c.n >> 8);
    Write(Van({Chunk("VCOL", content, c.length)}));
    VanReader r;
    VanReader::Init(&r, 0, 0, VAN_COLOURS_TO_READER);
    ASSERT_EQ(VanReader::Open(&r, &data_, "t.van", 0), ERR_NONE);
    EXPECT_EQ(VanReader::ReadColours(&r), ERR_UNKNOWN) << c.first << "+" << c.n;
    EXPECT_EQ(r.colourCount, 0) << "nothing was taken";
    VanReader::Close(&r);

    VFile f = VFileOpen(&data_, "t.van");
    ASSERT_NE(f, 0);
    // Tag, count, header length, 6 header bytes and the chunk head make 26, where the chunk's
    // content starts. Mode 0 works because the file is on disk; an archive member would refuse it.
    ASSERT_EQ(VFileSeek(f, 4 + 4 + 4 + 6 + 8, 0), ERR_NONE);
    PaletteEntry table[256] = {};
    EXPECT_EQ(ReadVanColourChunkTo(f, table, uint32_t(c.length)), ERR_UNKNOWN);
    VFileClose(f);
  }
}

// The steps share one reader and their order matters: the 18 bytes to fetch are the 8-byte chunk
// head and 10 digits, and each expected value depends on how many bytes the earlier calls
// consumed.
TEST_F(VanTest, ReadAheadHandsOutBufferedBytesFirst) {
  Write(Van({Chunk("ABCD", B("0123456789"))}, 2));
  VanReader r;
  VanReader::Init(&r, 0, 0, 0);
  ASSERT_EQ(VanReader::Open(&r, &data_, "t.van", 1), ERR_NONE);
  EXPECT_EQ(r.unfetched, 18);
  ASSERT_EQ(VanReader::Fill(&r, 8), ERR_NONE);  // the chunk head
  EXPECT_EQ(r.buffered, 8);
  EXPECT_EQ(r.fillOffset, 8);
  EXPECT_EQ(r.unfetched, 10);
  EXPECT_EQ(VanReader::Take(&r, 9), -1) << "more than is buffered";
  EXPECT_EQ(VanReader::Take(&r, 4), 0);
  uint32_t length = 0;
  ASSERT_EQ(VanReader::ReadLong(&r, &length), ERR_NONE) << "exactly the buffered bytes";
  EXPECT_EQ(length, 10u);
  EXPECT_EQ(r.buffered, 0);
  char text[4] = {};
  ASSERT_EQ(VanReader::Read(&r, text, 3), ERR_NONE) << "from the file behind the buffer";
  EXPECT_EQ(std::string(text, 3), "012");
  EXPECT_EQ(VanReader::Skip(&r, -1), ERR_UNKNOWN);
  ASSERT_EQ(VanReader::Skip(&r, 2), ERR_NONE);
  ASSERT_EQ(VanReader::Read(&r, text, 1), ERR_NONE);
  EXPECT_EQ(text[0], '5');
  // Buffered bytes, then the file's, in one read.
  ASSERT_EQ(VanReader::Fill(&r, 2), ERR_NONE);
  // The buffer gives 67 and the file 89, which uses up the digits, so the next read must fail.
  ASSERT_EQ(VanReader::Read(&r, text, 4), ERR_NONE);
  EXPECT_EQ(std::string(text, 4), "6789");
  EXPECT_EQ(VanReader::Read(&r, text, 1), ERR_READ);
  VanReader::Close(&r);
}

}  // namespace

namespace {

uint16_t BrushPixel(Brush& b, int x, int y) {
  const auto* shape = static_cast<const uint8_t*>(LockHandle(b.image));
  // Pixels begin 16 bytes into the block, two bytes each, low byte first: (0, 1) in a brush 3 wide
  // is at 16 + 2 * 3 = 22.
  const size_t at = 16 + 2 * (size_t(y) * size_t(b.width) + size_t(x));
  const uint16_t v = uint16_t(shape[at] | shape[at + 1] << 8);
  UnlockHandle(b.image);
  return v;
}

TEST_F(VanTest, APictureIsItsIndicesThroughItsColoursAndZeroIsClear) {
  // Colours 1 and 2 (from Colours: (11,21,31) and (12,22,32)), and a pure
  // black at 3, which must not read as the clear key.
  Bytes colours = {1, 0, 3, 0, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0};
  const Bytes pixels = {0, 1, 2, 3, 1, 1};
  Write(Van({Chunk("VCOL", colours), Chunk("VANI", Cat(ImageHeader(3, 2), pixels))}));
  Brush b{};
  PaletteEntry table[256] = {};
  ASSERT_EQ(LoadVanImage(&b, &data_, "t.van", table), ERR_NONE);
  EXPECT_EQ(b.width, 3);
  EXPECT_EQ(b.height, 2);
  EXPECT_EQ(BrushPixel(b, 0, 0), 0);
  EXPECT_EQ(BrushPixel(b, 1, 0), 0xF800);  // red
  EXPECT_EQ(BrushPixel(b, 2, 0), 0x07E0);  // green
  // Black in 5-6-5 would be 0, the value of a clear pixel, so the lowest green bit is set instead.
  EXPECT_EQ(BrushPixel(b, 0, 1), 0x0020);  // black, opaque
  EXPECT_EQ(table[1].red, 0xFF);
  Brush::Free(&b);

  // Files that are not whole pictures leave the brush empty.
  struct Case {
    const char* what;
    Bytes file;
    ErrorCode expect;
  } const cases[] = {
      {"pixels cut short of the header's size", Van({Chunk("VANI", Cat(ImageHeader(3, 2), Bytes(5, 1)))}), ERR_UNKNOWN},
      {"a chunk longer than the file", Van({Chunk("VANI", Cat(ImageHeader(3, 2), Bytes(2, 1)), 20)}), ERR_READ},
      {"no picture", Van({Chunk("VCOL", Colours(0, 2))}), ERR_UNKNOWN},
      {"a colour range past 255", Van({Chunk("VCOL", Colours(250, 9)), Chunk("VANI", ImageHeader(1, 1))}), ERR_UNKNOWN},
      {"a side past the largest", Van({Chunk("VANI", ImageHeader(4000, 0))}), ERR_UNKNOWN},
      {"not a container", B("RIFF0000000000000000"), ERR_UNKNOWN},
  };
  for (const Case& c : cases) {
    Write(c.file);
    Brush e{};
    EXPECT_NE(LoadVanImage(&e, &data_, "t.van", nullptr), ERR_NONE) << c.what;
    EXPECT_EQ(e.image, 0) << c.what;
    EXPECT_EQ(e.loaded, 0) << c.what;
  }
  EXPECT_EQ(LoadVanImage(&b, &data_, "none.van", nullptr), ERR_FILE_NOT_FOUND);
}

}  // namespace
