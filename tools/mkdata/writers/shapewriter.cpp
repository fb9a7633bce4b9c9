/*
 * Turns pictures and colour tables held in memory into the bytes of a shape bank and writes them
 * to disk. The shape functions lay pixels out as their type stores them and fill a ShapeImage,
 * which the caller may still change. shaperecord checks that image and builds its header, pixels
 * and chain of attached blocks; shapebankbytes joins the records behind a directory. An empty
 * vector is the one sign of failure on the way up, and writeshapebank turns it into false.
 */
#include "tools/mkdata/writers/shapewriter.h"

#include <unordered_map>
#include <utility>

#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "os/files.h"
#include "tools/mkdata/writers/packer.h"
#include "tools/mkdata/writers/output.h"

namespace mkdata {
namespace {

// Bits a pixel takes in storage, so the 15-bit types count as 16. The mask lets a type with its
// packed flag set give the same depth. 0 means the code is no pixel type, which shaperecord
// refuses.
int depth(uint8_t type) {
  switch (type & SHAPE_TYPE_MASK) {
    case SHAPE_4BIT: case SHAPE_4BIT_WORD: return 4;
    case SHAPE_8BIT: case SHAPE_8BIT_WORD: return 8;
    case SHAPE_15BIT: case SHAPE_15BIT_SWAPPED: case SHAPE_16BIT: case SHAPE_4444: return 16;
    case SHAPE_24BIT: case SHAPE_24BIT_WORD: return 24;
    case SHAPE_32BIT: return 32;
    case SHAPE_1BIT: case SHAPE_1BIT_WORD: return 1;
    default: return 0;
  }
}

// Bytes per table entry; RGB666 entries take three whole bytes. shaperecord also uses the 0 to
// tell pictures from colour tables, so a new table type must be listed here.
int clutbytes(uint8_t type) {
  switch (type) {
    case CLUT_RGB666: case CLUT_RGB888: return 3;
    case CLUT_15SWAPPED: case CLUT_16BIT: return 2;
    case CLUT_32BIT: case CLUT_16BIT_ALPHA: return 4;
    default: return 0;
  }
}

// Appends 16 bytes. Bytes 1 to 3 stay zero, which means no block follows, until shaperecord links
// one.
void header(std::vector<uint8_t>& out, uint8_t type, uint16_t w, uint16_t h, int16_t cx, int16_t cy, int16_t px,
            int16_t py) {
  size_t at = out.size();
  out.resize(at + 16, 0);
  out[at] = type;
  putle16(&out[at + 4], w);
  putle16(&out[at + 6], h);
  putle16(&out[at + 8], uint16_t(cx));
  putle16(&out[at + 10], uint16_t(cy));
  putle16(&out[at + 12], uint16_t(px));
  putle16(&out[at + 14], uint16_t(py));
}

// Pads with zeros to the next multiple of four: 18 becomes 20, and 20 stays.
void align4(std::vector<uint8_t>& out) { out.resize((out.size() + 3) & ~size_t(3), 0); }

ShapeImage blank(const std::string& name, uint8_t type, uint16_t w, uint16_t h) {
  ShapeImage s;
  s.name = name;
  s.type = type;
  s.width = w;
  s.height = h;
  return s;
}

}  // namespace

size_t rowbytes(uint8_t type, uint16_t width) {
  uint8_t t = type & SHAPE_TYPE_MASK;
  if (t == SHAPE_8BIT) return width;
  size_t bits = size_t(width) * size_t(depth(t));
  // The word types pad each row to 16 bits: five 4-bit pixels are 20 bits, so 4 bytes here against
  // 3 below. The range test relies on how shape_types.h numbers these codes.
  if (t >= SHAPE_4BIT_WORD && t <= SHAPE_1BIT_WORD) return (bits + 15) / 16 * 2;
  return (bits + 7) / 8;
}

// The pixel count is not compared with w * h here; a mismatch shows up when shaperecord refuses
// the image.
ShapeImage shape16(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint16_t>& px) {
  ShapeImage s = blank(name, SHAPE_16BIT, w, h);
  s.pixels.resize(px.size() * 2);
  for (size_t i = 0; i < px.size(); ++i) putle16(&s.pixels[2 * i], px[i]);
  return s;
}

ShapeImage shape32(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint32_t>& px) {
  ShapeImage s = blank(name, SHAPE_32BIT, w, h);
  s.pixels.resize(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) putle32(&s.pixels[4 * i], px[i]);
  return s;
}

ShapeImage shape8(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint8_t>& index,
                  const std::vector<uint32_t>& palette) {
  ShapeImage s = blank(name, SHAPE_8BIT, w, h);
  s.pixels = index;
  if (!palette.empty()) {
    s.cluttype = CLUT_32BIT;
    // Entries past 256 are dropped, as an 8-bit index cannot reach them.
    s.clutcount = uint16_t(palette.size() > 256 ? 256 : palette.size());
    s.clutentries.resize(size_t(s.clutcount) * 4);
    for (size_t i = 0; i < s.clutcount; ++i) putle32(&s.clutentries[4 * i], palette[i]);
  }
  return s;
}

// Values missing at the end leave zero pixels and surplus ones are ignored, so the size fits w and
// h whatever the input's length.
ShapeImage shape4(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint8_t>& value, Nibbles order) {
  ShapeImage s = blank(name, SHAPE_4BIT, w, h);
  size_t rb = rowbytes(SHAPE_4BIT, w);
  s.pixels.assign(rb * h, 0);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w && y * w + x < value.size(); ++x) {
      uint8_t v = value[y * w + x] & 0x0F;
      // True for even x when the high nibble comes first and for odd x when the low one does: with
      // lowfirst, pixel 0 goes low and pixel 1 high.
      bool high = (order == Nibbles::highfirst) == (x % 2 == 0);
      s.pixels[y * rb + x / 2] |= high ? uint8_t(v << 4) : v;
    }
  return s;
}

ShapeImage shape1(const std::string& name, uint16_t w, uint16_t h, const std::vector<uint8_t>& bit) {
  ShapeImage s = blank(name, SHAPE_1BIT, w, h);
  size_t rb = rowbytes(SHAPE_1BIT, w);
  s.pixels.assign(rb * h, 0);
  for (size_t y = 0; y < h; ++y)
    for (size_t x = 0; x < w && y * w + x < bit.size(); ++x)
      if (bit[y * w + x]) s.pixels[y * rb + x / 8] |= uint8_t(0x80 >> (x % 8));
  return s;
}

// The table is the record itself here, not attached to a picture: its width is the entry count, at
// most 256, and its height 1.
ShapeImage paletteshape(const std::string& name, const std::vector<uint32_t>& argb) {
  ShapeImage s = blank(name, CLUT_32BIT, uint16_t(argb.size() > 256 ? 256 : argb.size()), 1);
  s.pixels.resize(size_t(s.width) * 4);
  for (size_t i = 0; i < s.width; ++i) putle32(&s.pixels[4 * i], argb[i]);
  return s;
}

ShapeImage palette16shape(const std::string& name, const std::vector<uint16_t>& rgb565) {
  ShapeImage s = blank(name, CLUT_16BIT, uint16_t(rgb565.size() > 256 ? 256 : rgb565.size()), 1);
  s.pixels.resize(size_t(s.width) * 2);
  for (size_t i = 0; i < s.width; ++i) putle16(&s.pixels[2 * i], rgb565[i]);
  return s;
}

std::vector<uint8_t> shaperecord(const ShapeImage& im) {
  std::vector<uint8_t> out;
  bool isclut = clutbytes(im.type) != 0;
  // A table's size follows from its width alone. For a 3 x 2 picture of 16 bits, need is 6 * 2 =
  // 12 bytes. Pixels are measured before packing, so the caller always gives them unpacked.
  size_t need = isclut ? size_t(im.width) * size_t(clutbytes(im.type)) : rowbytes(im.type, im.width) * im.height;
  if ((!isclut && depth(im.type) == 0) || im.pixels.size() != need) return out;
  if (im.cluttype && (!clutbytes(im.cluttype) || im.clutentries.size() != size_t(im.clutcount) * clutbytes(im.cluttype)))
    return out;
  std::vector<uint8_t> body = im.pixels;
  uint8_t type = im.type;
  if (im.packed && !isclut) {
    body = pack(im.pixels);
    type |= SHAPE_PACKED;
  }
  int16_t posx = im.posx;
  // The position is stored little-endian at byte 12, so 0x4000 lands in byte 13 as 0x40.
  if (im.translucent) posx = int16_t(uint16_t(posx) | 0x4000);
  header(out, type, im.width, im.height, im.centrex, im.centrey, posx, im.posy);
  out.insert(out.end(), body.begin(), body.end());
  // Attached blocks: the header's offset (and each block's) leads onward.
  size_t link = 0;  // where the last block's header starts
  // Each offset counts from the header that holds it, not from the record's start. With 2 pixel
  // bytes the first block starts at 20 (18 padded) and the record's header gets 20; if that block
  // is 8 bytes long, the next starts at 28 and the block gets 8. Padding must come first, or the
  // offset would point at the padding.
  auto attach = [&](const std::vector<uint8_t>& block) {
    align4(out);
    putleint(&out[link + 1], uint32_t(out.size() - link), 3);
    link = out.size();
    out.insert(out.end(), block.begin(), block.end());
  };
  for (const std::vector<uint8_t>& b : im.extrablocks) {
    std::vector<uint8_t> block = b;
    // A shorter block would have no room for its type byte and three offset bytes. The offset is
    // cleared so that the last block ends the chain.
    if (block.size() < 4) block.resize(4, 0);
    putleint(&block[1], 0, 3);
    attach(block);
  }
  if (im.cluttype) {
    std::vector<uint8_t> clut;
    header(clut, im.cluttype, im.clutcount, 1, 0, 0, 0, 0);
    clut.insert(clut.end(), im.clutentries.begin(), im.clutentries.end());
    attach(clut);
  }
  return out;
}

namespace {

// Whether two images give the same record: all but the name.
bool samerecord(const ShapeImage& a, const ShapeImage& b) {
  // Each field shaperecord reads must be compared here, or an image could be given another's
  // bytes.
  return a.type == b.type && a.width == b.width && a.height == b.height && a.centrex == b.centrex &&
         a.centrey == b.centrey && a.posx == b.posx && a.posy == b.posy && a.translucent == b.translucent &&
         a.packed == b.packed && a.cluttype == b.cluttype && a.clutcount == b.clutcount && a.pixels == b.pixels &&
         a.clutentries == b.clutentries && a.extrablocks == b.extrablocks;
}

// Only narrows the search: two pictures with the same digest are still compared in full by
// samerecord.
uint64_t pixeldigest(const std::vector<uint8_t>& p) {
  uint64_t h = 14695981039346656037ull;  // FNV-1a
  for (uint8_t c : p) h = (h ^ c) * 1099511628211ull;
  return h;
}

}  // namespace

std::vector<uint8_t> shapebankbytes(const std::vector<ShapeImage>& images) {
  // A picture the bank holds again (an animation's still frames) is
  // packed once.
  std::vector<std::vector<uint8_t>> records;
  // Maps a digest to an index that serves both images and records, as each image adds exactly one
  // record.
  std::unordered_multimap<uint64_t, size_t> seen;
  for (const ShapeImage& im : images) {
    const uint64_t key = pixeldigest(im.pixels);
    const std::vector<uint8_t>* same = nullptr;
    for (auto [it, end] = seen.equal_range(key); it != end && !same; ++it)
      if (samerecord(images[it->second], im)) same = &records[it->second];
    // Copied before the push_back below, which may move the records and leave same dangling.
    std::vector<uint8_t> record = same ? *same : shaperecord(im);
    records.push_back(std::move(record));
    // One refused image fails the whole bank. An empty image list does not: it gives the bare
    // 16-byte header.
    if (records.back().empty()) return {};
    seen.emplace(key, records.size() - 1);
  }
  std::vector<uint8_t> out(16 + 8 * images.size(), 0);
  out[0] = 'S', out[1] = 'H', out[2] = 'P', out[3] = 'I';  // the tag the game's shape loader tests
  putle32(&out[8], uint32_t(images.size()));
  for (size_t i = 0; i < images.size(); ++i) {
    align4(out);
    // Taken after align4 and used up before the insert, since either may move out's storage.
    uint8_t* d = &out[16 + 8 * i];
    for (int k = 0; k < 4; ++k) d[k] = k < int(images[i].name.size()) ? uint8_t(images[i].name[size_t(k)]) : ' ';
    putle32(d + 4, uint32_t(out.size()));
    out.insert(out.end(), records[i].begin(), records[i].end());
  }
  align4(out);
  // Set last, so the size includes the final padding.
  putle32(&out[4], uint32_t(out.size()));
  return out;
}

bool writeshapebank(const std::string& path, const std::vector<ShapeImage>& images) {
  std::vector<uint8_t> b = shapebankbytes(images);
  return !b.empty() && writeoutput(path, b.data(), b.size());
}

}  // namespace mkdata
