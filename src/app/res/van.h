// ".van" image containers: "VANM", the byte count that follows, a header of
// its own length, then tagged chunks (four tag bytes and a little-endian
// content length each). The font probe finds a font chunk; the chunk reader
// finds an image chunk, reads colour chunks into a colour table and makes a
// brush of the image's size.
#pragma once
#include <cstdint>

#include "app/res/brush.h"
#include "app/res/vfile.h"
#include "app/util/pixels.h"

// The global palette range record: first index, count and 256 entries.
struct PaletteRange {
  int32_t first;
  int32_t count;
  PaletteEntry entries[256];
};
extern PaletteRange gPaletteRange;

constexpr uint8_t VAN_COLOURS_TO_PALETTE = 0x08;  // also to the reader's table
constexpr uint8_t VAN_COLOURS_TO_READER = 0x10;
constexpr int32_t kVanImageHeaderBytes = 14;

// 0 when the file holds a "VFNT" chunk; -2 a read or seek failed, -3 the
// file cannot be opened, -4 it is not "VANM", -5 no font chunk. The slot is
// not written.
int32_t LoadVanFont(void* slot, FileSpec* spec, const char* name);

struct VanReader {
  VFile file;
  int16_t x, y;
  uint8_t flags;
  Brush* brush;
  MemHandle dataHandle;
  uint8_t imageHeader[kVanImageHeaderBytes];
  MemHandle buffer;
  int32_t readOffset;
  int32_t fillOffset;
  int32_t buffered;
  int32_t unfetched;
  int32_t colourFirst, colourCount;
  PaletteEntry colours[256];
  MemHandle lockHandle;
  int32_t lockHandleLocked;

  static void Init(VanReader* r, int16_t x, int16_t y, uint8_t flags);
  static ErrorCode Open(VanReader* r, FileSpec* spec, const char* name, int readAhead);
  static ErrorCode Read(VanReader* r, void* destination, int32_t count);
  static ErrorCode ReadLong(VanReader* r, uint32_t* destination);
  static ErrorCode Skip(VanReader* r, int32_t count);
  // The buffer offset of the next byte when count bytes are buffered (they
  // are handed out), else -1 and nothing is handed out.
  static int32_t Take(VanReader* r, int32_t count);
  static ErrorCode Fill(VanReader* r, int32_t count);
  static ErrorCode FindImage(VanReader* r, int makeBrush);
  // 1 at a "VBRU" or "VD2F" chunk, else the error that ended the walk.
  static ErrorCode ReadColours(VanReader* r);
  static ErrorCode ReadColourChunk(VanReader* r, uint8_t flags, uint32_t length);
  static void MakeBrush(VanReader* r, int32_t width, int32_t height);
  static void DeleteBrush(VanReader* r);
  static void Close(VanReader* r);
};

// One colour chunk's content read straight from a file: into the global
// palette range, or into the caller's table of 256 entries.
ErrorCode ReadVanColourChunk(VFile file, uint32_t length);
ErrorCode ReadVanColourChunkTo(VFile file, PaletteEntry* table, uint32_t length);

// A blank brush of width x height (16-bit, zero pixels): ERR_NONE, or
// ERR_MEMORY_FULL / ERR_UNKNOWN (a side of 0 or above kMaxBlankBrushSide).
constexpr int32_t kMaxBlankBrushSide = 2048;
ErrorCode CreateBlankBrush(Brush* brush, int32_t width, int32_t height);

// A picture of a container as a 16-bit brush: its "VANI" chunk holds the
// 14-byte image header (width at 8, height at 10) and then one colour index
// a pixel, row by row, looked up in the colours of the "VCOL" chunks before
// it; index 0 is clear. colours (256 entries, may be null) receives those
// colours. ERR_FILE_NOT_FOUND, ERR_UNKNOWN for no container, no image or an
// image chunk shorter than its pixels, ERR_READ, or ERR_MEMORY_FULL; the
// brush is then left empty. Free it with Brush::Free.
ErrorCode LoadVanImage(Brush* brush, FileSpec* spec, const char* name, PaletteEntry* colours);
