// Any bytes as a ".van" image container (the first byte picks the reader's
// options): the font probe, the chunk walk to the image and its brush, the
// colour chunks into the reader's table and the global range, and the
// picture as a brush all refuse what does not fit and read only what the
// file holds.
#include <cstdint>
#include <cstdlib>

#include "app/res/fuzz_testing.h"
#include "app/res/van.h"
#include "lib/sys/byteorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileSpec& spec = *FuzzDataFolder();
  if (size < 1) return 0;
  const uint8_t pick = data[0];
  fmtest::FuzzFolder::get().put("t.van", data + 1, size - 1);
  LoadVanFont(nullptr, &spec, "t.van");

  VanReader r;
  const uint8_t flags = (pick & 1 ? VAN_COLOURS_TO_PALETTE : 0) | (pick & 2 ? VAN_COLOURS_TO_READER : 0);
  VanReader::Init(&r, 3, 4, flags);
  if (VanReader::Open(&r, &spec, "t.van", (pick >> 2) & 1) == ERR_NONE) {
    if (VanReader::FindImage(&r, (pick >> 3) & 1) == ERR_NONE) VanReader::DeleteBrush(&r);
    VanReader::ReadColours(&r);
    if (r.colourCount < 0 || r.colourFirst < 0 || r.colourFirst + r.colourCount > 256) std::abort();
  }
  VanReader::Close(&r);

  // The picture as a brush: whole, or nothing kept.
  Brush picture{};
  PaletteEntry colours[256];
  if (LoadVanImage(&picture, &spec, "t.van", colours) == ERR_NONE) {
    if (picture.width <= 0 || picture.height <= 0 || !picture.image) std::abort();
    Brush::Free(&picture);
  } else if (picture.image || picture.loaded) {
    std::abort();
  }

  // One colour chunk read straight from the file, at a place and of a
  // length the input gives.
  if (size >= 9) {
    const VFile f = VFileOpen(&spec, "t.van");
    if (f) {
      const uint32_t at = getle16(data + 1) % size, length = getle32(data + 3);
      if (VFileSeek(f, int32_t(at), 0) == ERR_NONE) {
        PaletteEntry table[256];
        if (pick & 0x10)
          ReadVanColourChunk(f, length);
        else
          ReadVanColourChunkTo(f, table, length);
      }
      VFileClose(f);
    }
    if (gPaletteRange.count < 0 || gPaletteRange.first < 0 || gPaletteRange.first + gPaletteRange.count > 256)
      std::abort();
  }
  fmtest::FuzzFolder::get().clear();
  return 0;
}
