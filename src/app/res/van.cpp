/*
 * Walks picture files that start with a VANM tag, a total and a count h of bytes to skip, followed
 * by chunks of tag, length and content. There are two ways in: LoadVanFont and LoadVanImage open a
 * file, walk it and close it in one call, while VanReader keeps its place between calls. A reader
 * goes through Init, Open, then Fill as wanted, FindImage or ReadColours, and Close; its reads
 * drain the read-ahead buffer before they touch the file. Both ways check colour chunks with the
 * same range test, and the palette they fill is the shared gPaletteRange.
 */
#include "app/res/van.h"

#include <cstring>

#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

PaletteRange gPaletteRange{};

namespace {

// Puts the first letter in the top byte, so VANM is 0x56414E4D, which is what ReadTag yields.
// ReadLong yields 0x4D4E4156 for the same four bytes, so code that reads tags through it must
// compare with LE(tag).
constexpr uint32_t Tag(const char* t) {
  return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
         uint8_t(t[3]);
}
constexpr uint32_t kVANM = Tag("VANM");
constexpr uint32_t kVFNT = Tag("VFNT");
constexpr uint32_t kVANI = Tag("VANI");
constexpr uint32_t kVCOL = Tag("VCOL");
constexpr uint32_t kVBRU = Tag("VBRU");
constexpr uint32_t kVD2F = Tag("VD2F");
// The same tags as the reader's little-endian longs give them.
constexpr uint32_t LE(uint32_t t) { return (t >> 24) | (t >> 8 & 0xFF00) | (t << 8 & 0xFF0000) | (t << 24); }

// Tags are compared in file order; numbers are little-endian.
bool ReadTag(VFile f, uint32_t* tag) {
  uint8_t b[4];
  if (VFileRead(f, b, 4) != ERR_NONE) return false;
  *tag = getbe32(b);
  return true;
}
bool ReadLE(VFile f, uint32_t* v) {
  uint8_t b[4];
  if (VFileRead(f, b, 4) != ERR_NONE) return false;
  *v = getle32(b);
  return true;
}

// A colour chunk's content: first, count, count colours of three bytes.
// Malformed ranges (past entry 255, or more colours than the chunk holds)
// are refused with ERR_UNKNOWN before anything is written.
struct ColourChunk {
  uint16_t first = 0, n = 0;
  uint8_t rgb[256 * 3];
};

// The first test also keeps n at 256 or less, so the 3 * n bytes read afterwards fit rgb. For
// example, first 255 with n 1 passes and with n 2 is refused; a full table of 256 colours needs a
// length of at least 772.
ErrorCode CheckRange(const ColourChunk& c, uint32_t length) {
  if (uint32_t{c.first} + c.n > 256 || 4u + 3u * c.n > length) return ERR_UNKNOWN;
  return ERR_NONE;
}

void ToEntries(const ColourChunk& c, PaletteEntry* table) {
  for (int i = 0; i < c.n; ++i) {
    // The file gives three bytes; the fourth is left 0.
    table[c.first + i] = PaletteEntry{c.rgb[3 * i], c.rgb[3 * i + 1], c.rgb[3 * i + 2], 0};
  }
}

// On success the file stands at the end of the chunk, whatever padding follows the colours: with
// length 20 and n 5, 4 + 15 bytes are read and 1 is skipped. CheckRange must come before the
// colours are read, and it also keeps rest from going below zero.
ErrorCode ReadChunkFromFile(VFile f, uint32_t length, ColourChunk* c) {
  if (length < 4) return ERR_UNKNOWN;
  uint8_t head[4];
  if (VFileRead(f, head, 4) != ERR_NONE) return ERR_READ;
  c->first = getle16(head);
  c->n = getle16(head + 2);
  if (CheckRange(*c, length) != ERR_NONE) return ERR_UNKNOWN;
  if (c->n && VFileRead(f, c->rgb, 3u * c->n) != ERR_NONE) return ERR_READ;
  const uint32_t rest = length - 4 - 3u * c->n;
  if (rest && VFileSeek(f, static_cast<int32_t>(rest), 1) != ERR_NONE) return ERR_SEEK;
  return ERR_NONE;
}

}  // namespace

// Only looks for a VFNT chunk and loads nothing from it. Returns 0 when one is found, -3 when the
// file does not open, -4 when the first tag is not VANM, -5 when the chunks use up the total
// exactly without a VFNT, and -2 for a failed read or seek or lengths that disagree with the
// total.
int32_t LoadVanFont(void*, FileSpec* spec, const char* name) {
  const VFile f = VFileOpen(spec, name);
  if (!f) return -3;
  int32_t result = -2;
  // Declared ahead of the first goto, and remaining has a block of its own, because C++ does not
  // let a goto jump forward past an initialised variable into its scope.
  uint32_t tag = 0, total = 0, h = 0;
  if (!ReadTag(f, &tag)) goto done;
  if (tag != kVANM) {
    result = -4;
    goto done;
  }
  if (!ReadLE(f, &total) || !ReadLE(f, &h)) goto done;
  if (h && VFileSeek(f, static_cast<int32_t>(h), 1) != ERR_NONE) goto done;
  {
    // Counted in 64 bits so that lengths from the file cannot wrap; the
    // walk ends when the chunks use up the total or a read fails.
    int64_t remaining = int64_t{total} - (int64_t{h} + 4);
    if (remaining <= 0) {
      result = remaining == 0 ? -5 : -2;
      goto done;
    }
    while (remaining > 0) {
      uint32_t length = 0;
      if (!ReadTag(f, &tag) || !ReadLE(f, &length)) goto done;
      // The total counts the four bytes of h, the h bytes and the chunks with their 8-byte heads.
      // With total 100 and h 16, 80 bytes remain, and one chunk of length 72 brings that to 0.
      remaining -= int64_t{length} + 8;
      if (tag == kVFNT) {
        result = 0;
        goto done;
      }
      if (length > 0x7FFFFFFF || (length && VFileSeek(f, static_cast<int32_t>(length), 1) != ERR_NONE)) goto done;
    }
    result = remaining == 0 ? -5 : -2;
  }
done:
  VFileClose(f);
  return result;
}

// Overwrites the reader without releasing anything, so it is for a new or closed reader, not one
// that still holds a file or handles.
void VanReader::Init(VanReader* r, int16_t x, int16_t y, uint8_t flags) {
  std::memset(r, 0, sizeof *r);
  r->x = x;
  r->y = y;
  r->flags = flags;
}

// When an error comes after the file was opened, the file stays in r->file, and Close is what
// releases it.
ErrorCode VanReader::Open(VanReader* r, FileSpec* spec, const char* name, int readAhead) {
  r->file = VFileOpen(spec, name);
  if (!r->file) return ERR_FILE_NOT_FOUND;
  r->buffered = 0;
  r->buffer = 0;
  r->readOffset = r->fillOffset = r->unfetched = 0;
  uint32_t tag = 0, total = 0, h = 0;
  ErrorCode err = ReadLong(r, &tag);
  if (err != ERR_NONE) return err;
  if (tag != LE(kVANM)) return ERR_UNKNOWN;
  if ((err = ReadLong(r, &total)) != ERR_NONE || (err = ReadLong(r, &h)) != ERR_NONE) return err;
  if (h > 0x7FFFFFFF) return ERR_SEEK;
  if ((err = Skip(r, static_cast<int32_t>(h))) != ERR_NONE) return err;
  if (readAhead) {
    // The 12 bytes are the tag, the total and h itself, so size is everything from the first chunk
    // to the end of the file. Nothing is read into the buffer here; Fill does that piece by piece.
    // An empty remainder still gets a one-byte buffer.
    const int64_t size = int64_t{VFileGetSize(r->file)} - h - 12;
    if (size < 0) return ERR_READ;
    r->buffer = AllocHandle(static_cast<uint32_t>(size ? size : 1), 0);
    if (!r->buffer) return ERR_MEMORY_FULL;
    r->unfetched = static_cast<int32_t>(size);
  }
  return ERR_NONE;
}

// Takes what the buffer has and gets the remainder straight from the file: with 10 bytes buffered,
// a read of 16 copies 10 and reads 6. This joins up because Fill leaves the file just after the
// last buffered byte. If the file read fails, the buffered part has already been used up.
ErrorCode VanReader::Read(VanReader* r, void* destination, int32_t count) {
  if (count < 0) return ERR_READ;
  auto* dst = static_cast<uint8_t*>(destination);
  if (r->buffered > 0) {
    const auto* base = static_cast<const uint8_t*>(LockHandle(r->buffer));
    if (!base) return ERR_READ;
    const int32_t fromBuffer = count < r->buffered ? count : r->buffered;
    std::memcpy(dst, base + r->readOffset, static_cast<size_t>(fromBuffer));
    UnlockHandle(r->buffer);
    r->readOffset += fromBuffer;
    r->buffered -= fromBuffer;
    dst += fromBuffer;
    count -= fromBuffer;
  }
  if (count == 0) return ERR_NONE;
  return VFileRead(r->file, dst, static_cast<uint32_t>(count));
}

ErrorCode VanReader::ReadLong(VanReader* r, uint32_t* destination) {
  uint8_t b[4];
  const ErrorCode err = Read(r, b, 4);
  if (err == ERR_NONE) *destination = getle32(b);
  return err;
}

ErrorCode VanReader::Skip(VanReader* r, int32_t count) {
  if (count < 0) return ERR_UNKNOWN;
  if (count < r->buffered) {
    r->readOffset += count;
    r->buffered -= count;
    return ERR_NONE;
  }
  count -= r->buffered;
  r->readOffset += r->buffered;
  r->buffered = 0;
  if (count == 0) return ERR_NONE;
  return VFileSeek(r->file, count, 1);
}

// Gives the offset in the buffer of count bytes and steps over them without copying. It is an
// offset, not a pointer, since the buffer is locked only while in use. All the bytes must be
// buffered already; otherwise the result is -1 and nothing moves.
int32_t VanReader::Take(VanReader* r, int32_t count) {
  if (count < 0 || r->buffered < count) return -1;
  const int32_t at = r->readOffset;
  r->readOffset += count;
  r->buffered -= count;
  return at;
}

// Appends at fillOffset and moves the counters only after the read succeeds. The request is cut to
// what is left: asking for 4096 with 3000 unfetched reads 3000, so the buffer, allocated for the
// whole remainder, is not overrun.
ErrorCode VanReader::Fill(VanReader* r, int32_t count) {
  if (!r->buffer || count <= 0) return ERR_NONE;
  if (count > r->unfetched) count = r->unfetched;
  if (count == 0) return ERR_NONE;
  auto* base = static_cast<uint8_t*>(LockHandle(r->buffer));
  if (!base) return ERR_READ;
  const ErrorCode err = VFileRead(r->file, base + r->fillOffset, static_cast<uint32_t>(count));
  UnlockHandle(r->buffer);
  if (err != ERR_NONE) return err;
  r->fillOffset += count;
  r->buffered += count;
  r->unfetched -= count;
  return ERR_NONE;
}

namespace {

ErrorCode ChunkHead(VanReader* r, uint32_t* tag, uint32_t* length) {
  ErrorCode err = VanReader::ReadLong(r, tag);
  if (err != ERR_NONE) return err;
  if ((err = VanReader::ReadLong(r, length)) != ERR_NONE) return err;
  if (*length > 0x7FFFFFFF) return ERR_READ;  // no chunk is that long
  return ERR_NONE;
}

}  // namespace

// Leaves the reader just after the image header, with the rest of the VANI chunk still to be read.
// Colour chunks passed on the way are skipped, not applied. A brush that could not be made does
// not change the result.
ErrorCode VanReader::FindImage(VanReader* r, int makeBrush) {
  for (;;) {
    uint32_t tag = 0, length = 0;
    ErrorCode err = ChunkHead(r, &tag, &length);
    if (err != ERR_NONE) return err;
    if (tag == LE(kVANI)) break;
    if ((err = Skip(r, static_cast<int32_t>(length))) != ERR_NONE) return err;
  }
  const ErrorCode err = Read(r, r->imageHeader, kVanImageHeaderBytes);
  if (err != ERR_NONE) return err;
  if (makeBrush) MakeBrush(r, getle16(r->imageHeader + 8), getle16(r->imageHeader + 10));
  return ERR_NONE;
}

// Applies each VCOL chunk it meets and stops at the first VBRU or VD2F with 1, its tag and length
// already consumed. The only other way out is an error, the end of the file included.
ErrorCode VanReader::ReadColours(VanReader* r) {
  for (;;) {
    uint32_t tag = 0, length = 0;
    ErrorCode err = ChunkHead(r, &tag, &length);
    if (err != ERR_NONE) return err;
    if (tag == LE(kVCOL)) {
      if ((err = ReadColourChunk(r, r->flags, length)) != ERR_NONE) return err;
    } else if (tag == LE(kVBRU) || tag == LE(kVD2F)) {
      return 1;
    } else if ((err = Skip(r, static_cast<int32_t>(length))) != ERR_NONE) {
      return err;
    }
  }
}

ErrorCode VanReader::ReadColourChunk(VanReader* r, uint8_t flags, uint32_t length) {
  if (length < 4) return ERR_UNKNOWN;
  uint8_t head[4];
  ErrorCode err = Read(r, head, 4);
  if (err != ERR_NONE) return err;
  static ColourChunk c;
  c.first = getle16(head);
  c.n = getle16(head + 2);
  if (CheckRange(c, length) != ERR_NONE) return ERR_UNKNOWN;
  if (c.n && (err = Read(r, c.rgb, 3 * c.n)) != ERR_NONE) return err;
  // The range is declared as all 256 entries though only the chunk's own are written; the others
  // keep their earlier values. The palette flag fills the reader's table as well. With neither
  // flag the colours are read and dropped.
  if (flags & VAN_COLOURS_TO_PALETTE) {
    gPaletteRange.first = 0;
    gPaletteRange.count = 256;
    ToEntries(c, gPaletteRange.entries);
  }
  if (flags & (VAN_COLOURS_TO_PALETTE | VAN_COLOURS_TO_READER)) {
    r->colourFirst = 0;
    r->colourCount = 256;
    ToEntries(c, r->colours);
  }
  const uint32_t rest = length - 4 - 3u * c.n;
  return rest ? Skip(r, static_cast<int32_t>(rest)) : ERR_NONE;
}

ErrorCode ReadVanColourChunk(VFile file, uint32_t length) {
  static ColourChunk c;
  const ErrorCode err = ReadChunkFromFile(file, length, &c);
  if (err != ERR_NONE) return err;
  gPaletteRange.first = 0;
  gPaletteRange.count = 256;
  ToEntries(c, gPaletteRange.entries);
  return ERR_NONE;
}

ErrorCode ReadVanColourChunkTo(VFile file, PaletteEntry* table, uint32_t length) {
  static ColourChunk c;
  const ErrorCode err = ReadChunkFromFile(file, length, &c);
  if (err != ERR_NONE) return err;
  // A null table still consumes and checks the chunk.
  if (table) ToEntries(c, table);
  return ERR_NONE;
}

ErrorCode CreateBlankBrush(Brush* b, int32_t width, int32_t height) {
  if (!b) return ERR_INVALID_HANDLE;
  *b = Brush{};
  // The size comes from a file: a picture larger than any this game shows
  // (2048 x 2048, 8 MB of pixels) is refused rather than zeroed out.
  if (width <= 0 || height <= 0 || width > kMaxBlankBrushSide || height > kMaxBlankBrushSide) return ERR_UNKNOWN;
  // A 16-byte head, then two bytes a pixel: 640 x 480 takes 614416 bytes. The side limits checked
  // above keep this product within 32 bits. The head holds the kind at 0, the width at 4 and the
  // height at 6.
  const uint32_t size = 16u + uint32_t(width) * uint32_t(height) * 2u;
  const MemHandle h = AllocHandle(size, MEM_ZERO);
  if (!h) return ERR_MEMORY_FULL;
  auto* p = static_cast<uint8_t*>(LockHandle(h));
  if (!p) {
    FreeHandle(h);
    return ERR_MEMORY_FULL;
  }
  p[0] = SHAPE_16BIT;
  putleint(p + 4, uint32_t(width), 2);
  putleint(p + 6, uint32_t(height), 2);
  UnlockHandle(h);
  b->image = h;
  b->width = width;
  b->height = height;
  b->bitsPerPixel = 16;
  b->loaded = 1;
  return ERR_NONE;
}

// The old brush goes first, and r->brush is set only once the new one is complete.
void VanReader::MakeBrush(VanReader* r, int32_t width, int32_t height) {
  DeleteBrush(r);
  auto* b = static_cast<Brush*>(AllocPtr(sizeof(Brush), MEM_ZERO));
  if (!b) return;
  if (CreateBlankBrush(b, width, height) != ERR_NONE) {
    Brush::Free(b);
    FreePtr(b);
    return;
  }
  b->posX = r->x;
  b->posY = r->y;
  r->brush = b;
}

void VanReader::DeleteBrush(VanReader* r) { Brush::Delete(&r->brush); }

// Does not free r->brush, and the final clear wipes the pointer, so take the brush or call
// DeleteBrush before this. The position and flags are cleared too, so Init is needed before the
// reader is used again.
void VanReader::Close(VanReader* r) {
  if (r->file) VFileClose(r->file);
  r->file = 0;
  if (r->buffer) FreeHandle(r->buffer);
  if (r->dataHandle) FreeHandle(r->dataHandle);
  if (r->lockHandle) {
    if (r->lockHandleLocked) UnlockHandle(r->lockHandle);
    FreeHandle(r->lockHandle);
  }
  std::memset(r, 0, sizeof *r);
}

// Decodes the first VANI chunk, one byte a pixel, to 16-bit pixels. Only VCOL chunks ahead of it
// count, as the walk ends there. On failure the brush is blank again and colours is untouched.
ErrorCode LoadVanImage(Brush* brush, FileSpec* spec, const char* name, PaletteEntry* colours) {
  if (!brush) return ERR_INVALID_HANDLE;
  *brush = Brush{};
  const VFile f = VFileOpen(spec, name);
  if (!f) return ERR_FILE_NOT_FOUND;
  PaletteEntry table[256] = {};
  ErrorCode result = ERR_UNKNOWN;
  uint32_t tag = 0, total = 0, h = 0;
  if (!ReadTag(f, &tag) || tag != kVANM || !ReadLE(f, &total) || !ReadLE(f, &h) || h > 0x7FFFFFFF ||
      (h && VFileSeek(f, static_cast<int32_t>(h), 1) != ERR_NONE)) {
    VFileClose(f);
    return ERR_UNKNOWN;
  }
  for (;;) {
    uint32_t length = 0;
    if (!ReadTag(f, &tag) || !ReadLE(f, &length) || length > 0x7FFFFFFF) break;
    if (tag == kVCOL) {
      if (ReadVanColourChunkTo(f, table, length) != ERR_NONE) break;
      continue;
    }
    if (tag != kVANI) {
      if (length && VFileSeek(f, static_cast<int32_t>(length), 1) != ERR_NONE) break;
      continue;
    }
    uint8_t header[kVanImageHeaderBytes];
    if (length < kVanImageHeaderBytes || VFileRead(f, header, kVanImageHeaderBytes) != ERR_NONE) break;
    const int32_t w = getle16(header + 8), hgt = getle16(header + 10);
    // The pixels must be inside the chunk: its length is the bound.
    if (uint64_t(w) * uint64_t(hgt) > length - kVanImageHeaderBytes) break;
    if ((result = CreateBlankBrush(brush, w, hgt)) != ERR_NONE) break;
    auto* shape = static_cast<uint8_t*>(LockHandle(brush->image));
    if (!shape) {
      result = ERR_MEMORY_FULL;
      break;
    }
    // CreateBlankBrush has already refused any width above this size, so a row fits.
    uint8_t row[kMaxBlankBrushSide];
    result = ERR_NONE;
    brush->translucent = 1;  // index 0 is clear
    for (int32_t y = 0; y < hgt && result == ERR_NONE; ++y) {
      if (VFileRead(f, row, uint32_t(w)) != ERR_NONE) {
        result = ERR_READ;
        break;
      }
      for (int32_t x = 0; x < w; ++x) {
        uint16_t px = 0;
        if (row[x]) {
          const PaletteEntry& c = table[row[x]];
          // Five bits of red, six of green, five of blue: 255, 0, 0 gives 0xF800. A dark colour
          // such as 7, 3, 7 comes to 0 and is raised to the lowest green bit.
          px = uint16_t((c.red >> 3) << 11 | (c.green >> 2) << 5 | (c.blue >> 3));
          if (!px) px = 0x0020;  // an opaque black is not the clear key
        }
        putleint(shape + 16 + 2 * (size_t(y) * size_t(w) + size_t(x)), px, 2);
      }
    }
    UnlockHandle(brush->image);
    break;
  }
  VFileClose(f);
  if (result != ERR_NONE) {
    Brush::Free(brush);
    *brush = Brush{};
  } else if (colours) {
    std::memcpy(colours, table, sizeof table);
  }
  return result;
}
