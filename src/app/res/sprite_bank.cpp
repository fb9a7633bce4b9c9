#include "app/res/sprite_bank.h"

#include <algorithm>
#include <cstring>

#include "app/res/block_loaders.h"
#include "app/res/brush.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"

namespace {

// A frame found in the bank, with the colour table it is to be drawn with.
struct Frame {
  uint8_t* shape = nullptr;
  uint32_t avail = 0;            // bytes from the shape to the bank's end
  const uint8_t* table = nullptr;
  uint32_t tableBytes = 0;
  bool tableLinked = false;      // the shape's own chain leads to the table
};

uint32_t TableBytes(const uint8_t* table, uint32_t avail) {
  const uint32_t n = SHAPE_HEADER_BYTES + uint32_t(clutentrybytes(table[0])) * getle16(table + 4);
  return std::min(n, avail);
}

ErrorCode FindFrame(SpriteBank* bank, uint32_t frame, Frame* out) {
  if (frame > bank->imageCount) frame = bank->imageCount;
  if (!bank->handle) return ERR_MOVIE_INVALID;
  if (!bank->locked) {
    bank->locked = static_cast<uint8_t*>(LockHandle(bank->handle));
    if (!bank->locked) return ERR_INVALID_HANDLE;
  }
  const int32_t entry = SpriteBank::FrameEntry(bank, frame);
  if (entry < 0) return ERR_MOVIE_INVALID;
  uint8_t* base = bank->locked;
  const uint32_t size = GetHandleSize(bank->handle);
  auto* shape = const_cast<uint8_t*>(shapebankentry(base, uint32_t(entry)));
  if (!shape || !IsImageType(shape[0])) return ERR_MOVIE_DURATION_INVALID;
  if (!IsDrawableImage(shape)) return ERR_MOVIE_INVALID;  // a damaged file, not the end of the program
  out->shape = shape;
  out->avail = size - uint32_t(shape - base);
  if (shapetypebpp(shape[0]) != 8) return ERR_NONE;

  if (getleint(shape + 1, 3) != 0) {
    const uint8_t* own = getshapeclut(shape);
    if (own) {
      out->table = own;
      out->tableLinked = true;
    }
  }
  if (!out->table) {
    // The bank's shared palette. A bank without one is a damaged file: an
    // error rather than the end of the program.
    const uint8_t* pal = locateshapeq(base, "!pal");
    if (!pal || !clutentrybytes(pal[0])) return ERR_MOVIE_INVALID;
    out->table = pal;
    // Linking lets the image carry the palette from now on; the link is a
    // forward offset, so a palette that lies before the image stays with
    // the brush instead.
    if (pal > shape && uint64_t(pal - shape) < (1u << 24)) {
      putleint(shape + 1, uint32_t(pal - shape), 3);
      out->tableLinked = true;
    }
  }
  out->tableBytes = TableBytes(out->table, size - uint32_t(out->table - base));
  return ERR_NONE;
}

void FillFromShape(Brush* brush, uint8_t* p) {
  brush->width = getle16s(p + 4);
  brush->height = getle16s(p + 6);
  brush->hotX = getle16s(p + 8);
  brush->hotY = getle16s(p + 10);
  brush->translucent = (p[13] & 0x40) ? 1 : 0;
  brush->posX = int16_t(getle16(p + 12) & ~0x4000u);
  brush->posY = getle16s(p + 14);
  brush->bitsPerPixel = uint16_t(shapebpp(p));
  brush->loaded = 1;
}

// Appends the table to an unpacked copy that does not carry it yet.
bool AppendTable(MemHandle h, const Frame& f) {
  const uint32_t size = GetHandleSize(h);
  if (SetHandleSize(h, size + f.tableBytes, 0) != ERR_NONE) return false;
  auto* p = static_cast<uint8_t*>(LockHandle(h));
  if (!p) return false;
  std::memcpy(p + size, f.table, f.tableBytes);
  putleint(p + 1, size, 3);
  UnlockHandle(h);
  return true;
}

}  // namespace

bool IsImageType(uint8_t type) {
  switch (type & SHAPE_TYPE_MASK) {
    case SHAPE_1BIT: case SHAPE_4BIT: case SHAPE_8BIT: case SHAPE_15BIT:
    case SHAPE_16BIT: case SHAPE_24BIT: case SHAPE_32BIT: return true;
    default: return false;
  }
}

int32_t SpriteBank::FrameEntry(const SpriteBank* bank, uint32_t frame) {
  const uint32_t images = bank->imageCount, entries = bank->entryCount;
  if (frame > images) frame = images;
  int64_t e;
  if (images > 0 && entries == 2 * images)
    e = int64_t(2) * frame - 1;
  else if (entries == images + 1)
    e = frame;
  else if (entries == images)
    e = int64_t(frame) - 1;
  else
    return -1;
  return e >= 0 && e < entries ? int32_t(e) : -1;
}

ErrorCode SpriteBank::Load(SpriteBank* bank, FileSpec* spec, const char* name, uint16_t loadFlags) {
  *bank = SpriteBank{};
  const MemHandle h = LoadFsh(spec, name, loadFlags);
  if (!h) return ERR_FILE_NOT_FOUND;
  return Adopt(bank, h);
}

ErrorCode SpriteBank::Adopt(SpriteBank* bank, MemHandle h) {
  *bank = SpriteBank{};
  auto* p = static_cast<uint8_t*>(LockHandle(h));
  if (!p) {
    FreeHandle(h);
    return ERR_INVALID_HANDLE;
  }
  const uint32_t count = checkshapebank(p, GetHandleSize(h)) == SHAPEBANK_OK ? shapebankcount(p) : 0x10000;
  if (count > 0xFFFF) {  // not a usable bank (or a directory too long for the count)
    UnlockHandle(h);
    FreeHandle(h);
    return ERR_FILE_NOT_FOUND;
  }
  bank->handle = h;
  bank->locked = p;
  bank->frameRate = kSpriteBankFrameRate;
  bank->entryCount = uint16_t(count);
  for (uint32_t i = 0; i < count; ++i)
    if (IsImageType(shapebankentry(p, i)[0])) ++bank->imageCount;
  return ERR_NONE;
}

void SpriteBank::Free(SpriteBank* bank) {
  if (!bank) return;
  if (bank->handle) {
    if (bank->locked) UnlockHandle(bank->handle);
    FreeHandle(bank->handle);
  }
  bank->handle = 0;
  bank->locked = nullptr;
  bank->unused = 0;
}

ErrorCode SpriteBank::LoadBrush(SpriteBank* bank, uint32_t frame, Brush* brush, uint16_t memFlags, int fresh) {
  if (fresh || !brush->image) {
    Brush::Free(brush);
    *brush = Brush{};
  } else {
    Brush::Unlock(brush);
  }
  Frame f;
  if (const ErrorCode e = FindFrame(bank, frame, &f); e != ERR_NONE) return e;

  MemHandle h = 0;
  if (f.shape[0] & SHAPE_PACKED) {
    // Unpacking needs room for the whole image; a fresh handle always has it.
    Brush::Unpack(f.shape, f.avail, &h, memFlags);
    if (h && f.table && !f.tableLinked && !AppendTable(h, f)) {
      FreeHandle(h);
      h = 0;
    }
  } else {
    const uint32_t imageBytes = std::min(std::max<uint32_t>(shapesize(f.shape), SHAPE_HEADER_BYTES), f.avail);
    const uint32_t need = imageBytes + f.tableBytes;
    if (brush->image && GetHandleSize(brush->image) >= need) {
      h = brush->image;
      brush->image = 0;
    } else {
      h = AllocHandle(need, memFlags);
      if (!h) return ERR_MEMORY_FULL;
    }
    auto* p = static_cast<uint8_t*>(LockHandle(h));
    if (!p) {
      FreeHandle(h);
      return ERR_MOVIE;
    }
    std::memcpy(p, f.shape, imageBytes);
    if (f.table) std::memcpy(p + imageBytes, f.table, f.tableBytes);
    putleint(p + 1, f.table ? imageBytes : 0, 3);
    UnlockHandle(h);
  }
  if (!h) return ERR_MOVIE;
  if (brush->image) FreeHandle(brush->image);  // the old, too small copy
  brush->image = h;

  auto* p = static_cast<uint8_t*>(LockHandle(h));
  if (!p) return ERR_MOVIE;
  FillFromShape(brush, p);
  p[13] &= ~0x40;
  brush->packKind = 0;
  UnlockHandle(h);
  return ERR_NONE;
}

ErrorCode SpriteBank::LoadFramePalette(SpriteBank* bank, uint32_t frame, Brush* brush) {
  Brush::Free(brush);
  *brush = Brush{};
  Frame f;
  if (const ErrorCode e = FindFrame(bank, frame, &f); e != ERR_NONE) return e;
  // The brush draws a packed image only from a handle of its own, and an
  // image whose palette lies before it cannot be linked to it: both get a
  // copy that the brush owns.
  if ((f.shape[0] & SHAPE_PACKED) || (f.table && !f.tableLinked)) return LoadBrush(bank, frame, brush, 0, 1);
  FillFromShape(brush, f.shape);
  brush->packKind = 0;
  brush->lockedShape = f.shape;
  brush->colourTable = const_cast<uint8_t*>(f.table ? f.table : f.shape);
  return ERR_NONE;
}
