#include "app/res/brush.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/res/block_loaders.h"
#include "app/util/bitmap_buffer.h"
#include "app/util/offscreen.h"
#include "app/util/file_spec.h"
#include "app/util/log.h"
#include "lib/gfx/convert.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/quad.h"
#include "lib/gfx/scale.h"
#include "lib/gfx/shape.h"
#include "lib/gfx/shapebank.h"
#include "lib/gfx/window.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/shape_types.h"
#include "lib/sys/unpack.h"

MemHandle gUnpackCache = 0;
Window* gScaledDrawScratch = nullptr;

namespace {

uint32_t NextBlock(const uint8_t* shape) { return getleint(shape + 1, 3); }
void SetNextBlock(uint8_t* shape, uint32_t offset) { putleint(shape + 1, offset, 3); }
bool IsPacked(const uint8_t* shape) { return (shape[0] & SHAPE_PACKED) != 0; }

// The first colour-table block in the shape's chain, found without leaving
// the avail bytes from the shape on; its size in *size.
const uint8_t* AttachedTable(const uint8_t* shape, uint32_t avail, uint32_t* size) {
  uint32_t at = 0;
  for (int guard = 0; guard < 16; ++guard) {
    const uint32_t next = NextBlock(shape + at);
    if (next == 0 || uint64_t{at} + next + SHAPE_HEADER_BYTES > avail) return nullptr;
    at += next;
    const uint8_t* b = shape + at;
    if (clutentrybytes(b[0])) {
      const uint32_t s = shapesize(b);
      if (s == 0 || uint64_t{at} + s > avail) return nullptr;
      *size = s;
      return b;
    }
  }
  return nullptr;
}

// Bytes of a plain shape with every block of its chain, 0 when the chain
// leaves the avail bytes, ends in a packed block (attached blocks are
// never packed, and the bank's check only passes over them), or a block's
// pixels run into the block after it (the drawing reads all of them).
uint32_t ChainBytes(const uint8_t* shape, uint32_t avail) {
  uint32_t at = 0;
  for (int guard = 0; guard < 16; ++guard) {
    const uint32_t next = NextBlock(shape + at);
    if (next != 0 && !IsPacked(shape + at) && shapesize(shape + at) > next) return 0;
    if (next == 0) {
      if (at > 0 && IsPacked(shape + at)) return 0;
      const uint32_t s = shapesize(shape + at);
      return s && uint64_t{at} + s <= avail ? at + s : 0;
    }
    if (uint64_t{at} + next + SHAPE_HEADER_BYTES > avail) return 0;
    at += next;
  }
  return 0;
}

// Bytes the unpacked copy of a packed shape needs (header, pixels, its
// colour table), 0 when its packed data cannot be read.
uint32_t UnpackedBytes(const uint8_t* shape, uint32_t avail, uint32_t* pixelBytes, const uint8_t** att,
                       uint32_t* attSize) {
  if (avail <= SHAPE_HEADER_BYTES) return 0;
  const uint32_t data = unpacksizeq(shape + SHAPE_HEADER_BYTES, avail - SHAPE_HEADER_BYTES);
  if (data == 0) return 0;
  *attSize = 0;
  *att = NextBlock(shape) ? AttachedTable(shape, avail, attSize) : nullptr;
  *pixelBytes = data;
  return SHAPE_HEADER_BYTES + data + *attSize;
}

// Unpacks into *handle (reused when it is large enough, else a new one when
// *handle is 0). False, with *handle unchanged, when nothing was unpacked.
bool UnpackInto(const uint8_t* shape, uint32_t avail, MemHandle* handle, uint16_t allocFlags) {
  if (!shape || !handle || !IsPacked(shape)) return false;
  uint32_t data = 0, attSize = 0;
  const uint8_t* att = nullptr;
  const uint32_t need = UnpackedBytes(shape, avail, &data, &att, &attSize);
  if (need == 0) return false;
  MemHandle h = *handle;
  if (h && GetHandleSize(h) < need) return false;
  const bool fresh = h == 0;
  if (fresh) h = AllocHandle(need, allocFlags);
  if (!h) return false;
  auto* p = static_cast<uint8_t*>(LockHandle(h));
  if (!p) {
    if (fresh) FreeHandle(h);
    return false;
  }
  std::memcpy(p, shape, SHAPE_HEADER_BYTES);
  const int32_t got = unpackq(shape + SHAPE_HEADER_BYTES, avail - SHAPE_HEADER_BYTES, p + SHAPE_HEADER_BYTES, data);
  if (got != static_cast<int32_t>(data)) {
    UnlockHandle(h);
    if (fresh) FreeHandle(h);
    return false;
  }
  p[0] &= SHAPE_TYPE_MASK;
  SetNextBlock(p, 0);
  if (att) {
    std::memcpy(p + SHAPE_HEADER_BYTES + data, att, attSize);
    SetNextBlock(p, SHAPE_HEADER_BYTES + data);
  }
  UnlockHandle(h);
  *handle = h;
  return true;
}

MemHandle LockedHandle(const Brush* b) { return b->image ? b->image : b->packedImage; }

uint32_t LockedBytes(const Brush* b) { return GetHandleSize(LockedHandle(b)); }

// A 32-bit image block behind the shape (its alpha), not a colour table.
bool TableIs32(const Brush* b) {
  const uint8_t* t = b->colourTable;
  return t && t != b->lockedShape && !clutentrybytes(t[0]) && shapetypebpp(t[0] & SHAPE_TYPE_MASK) == 32;
}

Rect WholeWindow(const OffscreenBuffer* buffer) {
  return Rect{0, 0, buffer->window->width, buffer->window->height};
}

bool Overlap(const Rect& r, const Rect& c) {
  return !(r.left >= c.right || r.top >= c.bottom || r.bottom <= c.top || r.right <= c.left);
}

Rect Intersect(const Rect& r, const Rect& c) {
  return Rect{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
              std::min(r.bottom, c.bottom)};
}

// Unpacks the locked packed shape for one draw: into the cache when there
// is one and the image fits it, else into a new block. The unpacked copy is
// put in image; *cached tells which. False when there is no copy.
bool UnpackForDraw(Brush* b, bool* cached) {
  *cached = false;
  const uint32_t avail = LockedBytes(b);
  if (gUnpackCache) {
    MemHandle h = gUnpackCache;
    if (UnpackInto(b->lockedShape, avail, &h, 0)) {
      b->image = gUnpackCache;
      *cached = true;
      return true;
    }
  }
  // No cache, or an image the cache cannot take: a block of its own.
  MemHandle h = 0;
  if (!UnpackInto(b->lockedShape, avail, &h, 8)) return false;
  b->image = h;
  return true;
}

void ReleaseDrawCopy(Brush* b, bool cached) {
  if (cached)
    b->image = 0;
  else
    Brush::FreeUnpacked(b);
}

// Runs draw with the brush locked on its unpacked copy, whatever state the
// caller left it in; the state is as it was afterwards.
template <typename F>
void WithPlainImage(Brush* b, F draw) {
  if (b->lockedShape) {
    if (!IsPacked(b->lockedShape)) {
      draw();
      return;
    }
    bool cached = false;
    if (!UnpackForDraw(b, &cached)) return;
    uint8_t* shape = b->lockedShape;
    uint8_t* table = b->colourTable;
    b->lockedShape = b->colourTable = nullptr;
    if (Brush::Lock(b) == ERR_NONE) {
      draw();
      Brush::Unlock(b);
    }
    b->lockedShape = shape;
    b->colourTable = table;
    ReleaseDrawCopy(b, cached);
    return;
  }
  if (!b->image && b->packedImage) {
    if (Brush::UnpackImage(b, 8) != ERR_NONE) return;
    if (Brush::Lock(b) == ERR_NONE) {
      draw();
      Brush::Unlock(b);
    }
    Brush::FreeUnpacked(b);
    return;
  }
  if (Brush::Lock(b) != ERR_NONE) return;
  draw();
  Brush::Unlock(b);
}

}  // namespace

bool IsDrawableImage(const uint8_t* shape) { return convertformat(shape[0] & SHAPE_TYPE_MASK) >= 0; }

ErrorCode Brush::Load(Brush* b, FileSpec* spec, const char* name, uint8_t options, int32_t, int32_t,
                      uint16_t allocFlags) {
  if (!b) return ERR_INVALID_HANDLE;
  *b = Brush{};
  const MemHandle bank = LoadFsh(spec, name, 0);
  if (!bank) {
    if (spec && name && !FileSpec::FileExists(spec, name)) {
      const std::string path = FileSpec::HostPath(spec, name);
      NoteOnce(path, "the picture " + std::string(name) + " is missing (looked for " + path + "); the screen shows without it");
    }
    return ERR_FILE_NOT_FOUND;
  }
  b->loaded = 1;
  const auto* base = static_cast<const uint8_t*>(LockHandle(bank));
  if (!base) {
    FreeHandle(bank);
    return ERR_INVALID_HANDLE;
  }
  const uint8_t* end = base + GetHandleSize(bank);
  ErrorCode result = ERR_NONE;
  const uint8_t* shape = locateshapeq(base, "grfx");
  MemHandle h = 0;
  uint8_t* p = nullptr;
  if (!shape || !IsDrawableImage(shape)) {
    result = ERR_UNKNOWN;
    goto done;
  }
  {
    const uint32_t avail = static_cast<uint32_t>(end - shape);
    b->bitsPerPixel = static_cast<uint16_t>(shapebpp(shape));
    const uint8_t* pal = nullptr;
    uint32_t palSize = 0;
    if (b->bitsPerPixel == 8) {
      pal = locateshapeq(base, "!pal");
      if (pal) palSize = shapesize(pal);
      if (pal && (palSize == 0 || palSize > static_cast<uint32_t>(end - pal))) pal = nullptr, palSize = 0;
    }
    const bool packed = IsPacked(shape);
    b->packKind = packed ? 4 : 0;
    if (packed && (options & BRUSH_UNPACK_ON_LOAD)) {
      if (!UnpackInto(shape, avail, &h, allocFlags)) goto done;
      b->packKind = 0;
      b->image = h;
    } else {
      const uint32_t next = NextBlock(shape);
      uint32_t size = shapesize(shape);
      if (packed) {
        if (shape[0] == 0xFB) {
          size = next;
        } else if (next == 0) {
          size = avail;
        } else {
          ErrorBox(ERR_DEPTH_NOT_SUPPORTED, 0);
        }
      }
      // Never more than the bank holds from the shape on.
      size = std::min(size, avail);
      uint32_t n = next ? next : size;
      // The copy holds the image up to its next block (the bank's palette
      // goes there): pixels that run past it would be read from beyond the
      // copy by every draw that reaches the image's last rows (a scaled one).
      if (!packed && next && pal && shapesize(shape) > next) goto done;
      if (!packed && next && !pal) {
        // The image's own attached blocks (its colour table) come with it,
        // so that the drawing never follows its chain out of the block.
        const uint32_t chain = ChainBytes(shape, avail);
        if (chain == 0) goto done;
        size = n = chain;
      }
      if (n < SHAPE_HEADER_BYTES) goto done;
      h = AllocHandle(n + palSize, allocFlags);
      if (!h) goto done;
      p = static_cast<uint8_t*>(LockHandle(h));
      if (!p) {
        FreeHandle(h);
        goto done;
      }
      // An empty image (no width or no height) has no pixel bytes, but its
      // header still says what it is.
      std::memcpy(p, shape, std::min(std::max(size, uint32_t{SHAPE_HEADER_BYTES}), std::min(n, avail)));
      if (pal) {
        std::memcpy(p + n, pal, palSize);
        SetNextBlock(p + n, 0);  // the palette ends the chain
        // An image followed by the bank's palette leads to it, so that the
        // drawing finds its colours.
        if (next == 0) SetNextBlock(p, n);
      }
      if (packed)
        b->packedImage = h;
      else
        b->image = h;
      UnlockHandle(h);
    }
    p = static_cast<uint8_t*>(LockHandle(h));
    if (!p) {
      if (b->image == h) b->image = 0;
      if (b->packedImage == h) b->packedImage = 0;
      FreeHandle(h);
      goto done;
    }
    if (p[13] & 0x40) {
      b->translucent = 1;
      p[13] &= ~0x40;
    }
    b->width = getle16s(p + 4);
    b->height = getle16s(p + 6);
    b->hotX = getle16s(p + 8);
    b->hotY = getle16s(p + 10);
    b->posX = getle16s(p + 12);
    b->posY = getle16s(p + 14);
    UnlockHandle(h);
    b->colourTableHandle = 0;
    b->colourTable = nullptr;
    b->colourTableShared = 0;
  }
done:
  UnlockHandle(bank);
  FreeHandle(bank);
  return result;
}

ErrorCode LoadBrushFile(Brush* brush, FileSpec* spec, const char* name, uint8_t options, int32_t a, int32_t b) {
  if (!name) return ERR_NONE;
  // Names come from image tables on disc: one that names another folder
  // (a folder part, a drive, "..") is no image of this one.
  if (std::strpbrk(name, "\\/|:") || std::strstr(name, "..")) return ERR_FILE_NOT_FOUND;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return ERR_NONE;
  const char* ext = ".FSH";
  for (int i = 0; i < 5; ++i)
    if (std::toupper(static_cast<unsigned char>(dot[i])) != ext[i]) return ERR_NONE;
  return Brush::Load(brush, spec, name, options, a, b, 0);
}

ErrorCode Brush::Lock(Brush* b) {
  if (!b) return ERR_INVALID_HANDLE;
  if (b->lockedShape) return ERR_NONE;
  const MemHandle h = LockedHandle(b);
  auto* p = h ? static_cast<uint8_t*>(LockHandle(h)) : nullptr;
  if (!p) return ERR_INVALID_HANDLE;
  b->lockedShape = p;
  const uint32_t next = NextBlock(p);
  // A next-block offset past the block would lead outside it.
  b->colourTable = uint64_t{next} + SHAPE_HEADER_BYTES <= GetHandleSize(h) ? p + next : p;
  return ERR_NONE;
}

ErrorCode Brush::Unlock(Brush* b) {
  if (!b || !b->lockedShape) return ERR_NONE;
  UnlockHandle(LockedHandle(b));
  b->lockedShape = nullptr;
  b->colourTable = nullptr;
  return ERR_NONE;
}

void Brush::Unpack(const uint8_t* shape, uint32_t avail, MemHandle* handle, uint16_t allocFlags) {
  UnpackInto(shape, avail, handle, allocFlags);
}

ErrorCode Brush::UnpackImage(Brush* b, uint16_t allocFlags) {
  if (!b) return ERR_INVALID_HANDLE;
  bool lockedHere = false;
  const uint8_t* shape = b->lockedShape;
  uint32_t avail = 0;
  if (!shape) {
    if (!b->packedImage) return ERR_INVALID_HANDLE;
    shape = static_cast<const uint8_t*>(LockHandle(b->packedImage));
    if (!shape) return ERR_INVALID_HANDLE;
    lockedHere = true;
    avail = GetHandleSize(b->packedImage);
  } else {
    if (!IsPacked(shape)) return ERR_NONE;
    avail = LockedBytes(b);
  }
  MemHandle h = 0;
  const bool ok = UnpackInto(shape, avail, &h, allocFlags);
  if (lockedHere) UnlockHandle(b->packedImage);
  if (!ok) return ERR_MEMORY_FULL;
  b->image = h;
  return ERR_NONE;
}

ErrorCode Brush::FreeUnpacked(Brush* b) {
  if (b && b->image) {
    FreeHandle(b->image);
    b->image = 0;
  }
  return ERR_NONE;
}

void Brush::Free(Brush* b) {
  if (!b) return;
  Unlock(b);
  for (MemHandle* h : {&b->extraHandle1, &b->extraHandle2, &b->image, &b->packedImage}) {
    if (*h) FreeHandle(*h);
    *h = 0;
  }
  if (b->colourTableHandle && !b->colourTableShared) FreeHandle(b->colourTableHandle);
  b->colourTableHandle = 0;
  b->colourTable = nullptr;
  b->colourTableShared = 0;
}

void Brush::Delete(Brush** b) {
  if (!b || !*b) return;
  Free(*b);
  FreePtr(*b);
  *b = nullptr;
}

void Brush::Draw(Brush* b, OffscreenBuffer* buffer, int32_t x, int32_t y) {
  if (b && b->loaded == 1) DrawCached(b, buffer, x - b->hotX, y - b->hotY);
}

void Brush::DrawCached(Brush* b, OffscreenBuffer* buffer, int32_t left, int32_t top) {
  if (!b || !buffer || !buffer->window) return;
  WithPlainImage(b, [&] { DrawLocked(b, buffer, left, top); });
}

void Brush::LockDrawUnlock(Brush* b, OffscreenBuffer* buffer, int32_t left, int32_t top) {
  if (Lock(b) != ERR_NONE) return;
  DrawLocked(b, buffer, left, top);
  Unlock(b);
}

void Brush::DrawLocked(Brush* b, OffscreenBuffer* buffer, int32_t left, int32_t top) {
  if (!b || !b->lockedShape || !buffer || !buffer->window) return;
  if (IsPacked(b->lockedShape)) return;  // the drawers take plain shapes only
  if (!setwindowq(buffer->window)) return;
  if (b->bitsPerPixel == 32 || TableIs32(b))
    drawshapealpha(b->lockedShape, left, top);
  else if (b->translucent)
    drawshape(b->lockedShape, left, top);
  else
    putshape(b->lockedShape, left, top);
  releasewindow();
}

void Brush::DrawClipped(Brush* b, OffscreenBuffer* buffer, int32_t x, int32_t y, Rect* outRect, const Rect* clip) {
  if (outRect) *outRect = kEmptyRect;
  if (!b || !buffer || !buffer->window) return;
  const Rect r{x - b->hotX, y - b->hotY, x - b->hotX + b->width, y - b->hotY + b->height};
  const Rect c = Intersect(clip ? *clip : WholeWindow(buffer), WholeWindow(buffer));
  if (!Overlap(r, c)) return;
  const Rect o = Intersect(r, c);
  if (outRect) *outRect = o;
  setwindowclip(buffer->window, o.left, o.top, o.right, o.bottom);
  DrawCached(b, buffer, r.left, r.top);
  resetwindowclip(buffer->window);
}

void Brush::DrawLockedWithDepth(Brush* b, OffscreenBuffer* buffer, int32_t left, int32_t top, uint16_t depth,
                                Window* depthWindow) {
  if (!b || !b->lockedShape) return;
  DrawLocked(b, buffer, left, top);
  if (!depthWindow) return;
  // The depth goes in through the image's own colour table, rewritten for
  // the draw as one colour; an image without a table of its own (the
  // block behind it is the image itself) has nothing to rewrite.
  uint8_t* table = b->colourTable;
  if (!table || table == b->lockedShape || !clutentrybytes(table[0])) return;
  const uint32_t size = shapesize(table);
  const uint32_t offset = static_cast<uint32_t>(table - b->lockedShape);
  constexpr uint32_t kOneColourBytes = SHAPE_HEADER_BYTES + 256 * 2;
  if (size < kOneColourBytes || uint64_t{offset} + size > LockedBytes(b)) return;
  const MemHandle saved = AllocHandle(size, 0);
  auto* copy = saved ? static_cast<uint8_t*>(LockHandle(saved)) : nullptr;
  if (!copy) {
    if (saved) FreeHandle(saved);
    return;
  }
  std::memcpy(copy, table, size);
  table[0] = CLUT_16BIT;
  putleint(table + 4, 256, 2);
  putleint(table + 6, 1, 2);
  FillClut16(table, depth);
  putleint(table + SHAPE_HEADER_BYTES + 255 * 2, 0, 2);
  if (setwindowq(depthWindow)) {
    if (b->translucent)
      drawshape(b->lockedShape, left, top);
    else
      putshape(b->lockedShape, left, top);
    releasewindow();
  }
  std::memcpy(table, copy, size);
  UnlockHandle(saved);
  FreeHandle(saved);
}

void Brush::DrawWithDepth(Brush* b, OffscreenBuffer* buffer, int32_t x, int32_t y, Rect* outRect, const Rect* clip,
                          uint16_t depth, Window* depthWindow) {
  if (outRect) *outRect = kEmptyRect;
  if (!b || !buffer || !buffer->window) return;
  const Rect r{x - b->hotX, y - b->hotY, x - b->hotX + b->width, y - b->hotY + b->height};
  const Rect c = Intersect(clip ? *clip : WholeWindow(buffer), WholeWindow(buffer));
  if (!Overlap(r, c)) return;
  const Rect o = Intersect(r, c);
  if (outRect) *outRect = o;
  setwindowclip(buffer->window, o.left, o.top, o.right, o.bottom);
  WithPlainImage(b, [&] { DrawLockedWithDepth(b, buffer, x, y, depth, depthWindow); });
  resetwindowclip(buffer->window);
}

void Brush::DrawScaledLocked(Brush* b, Window* window, const Rect* clipRect, int32_t width, int32_t height,
                             int32_t left, int32_t top) {
  if (!b || !b->lockedShape || IsPacked(b->lockedShape) || !window) return;
  if (!setwindowq(window)) return;
  setclip(clipRect->left, clipRect->top, clipRect->right, clipRect->bottom);
  if (window->bpp > 8 && (b->bitsPerPixel == 32 || TableIs32(b))) {
    const QuadPoint dst[4] = {{left, top}, {left + width, top}, {left + width, top + height}, {left, top + height}};
    const int32_t w = (b->width + 1) << 16, h = (b->height - 1) << 16;
    const QuadPoint src[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    quadshapesmooth(b->lockedShape, src, dst);
  } else if (b->translucent) {
    scaleshapetrans(width, height, b->lockedShape, left, top);
  } else {
    scaleshape(width, height, b->lockedShape, left, top);
  }
  resetclip();
  releasewindow();
}

void Brush::DrawScaledCore(Brush* b, Window* window, const Rect* clipRect, int32_t width, int32_t height,
                           int32_t left, int32_t top) {
  if (!b) return;
  if (!b->image && !b->packedImage && !b->lockedShape) return;
  WithPlainImage(b, [&] { DrawScaledLocked(b, window, clipRect, width, height, left, top); });
}

void Brush::DrawScaled(Brush* b, OffscreenBuffer* buffer, Rect* outRect, int32_t width, int32_t height, int32_t x,
                       int32_t y, const Rect* clip) {
  if (outRect) *outRect = kEmptyRect;
  if (!b || !buffer || !buffer->window || width == 0 || height == 0 || b->width == 0 || b->height == 0) return;
  const int32_t sx = static_cast<int32_t>(int64_t{b->hotX} * width / b->width);
  const int32_t sy = static_cast<int32_t>(int64_t{b->hotY} * height / b->height);
  const Rect r{x - sx, y - sy, x - sx + width, y - sy + height};
  const Rect c = Intersect(clip ? *clip : WholeWindow(buffer), WholeWindow(buffer));
  if (!Overlap(r, c)) return;
  const Rect o = Intersect(r, c);
  if (outRect) *outRect = o;
  DrawScaledCore(b, buffer->window, &o, width, height, r.left, r.top);
}

void Brush::DrawScaledIfLoaded(Brush* b, OffscreenBuffer* buffer, Rect* outRect, int32_t width, int32_t height,
                               int32_t x, int32_t y, const Rect* clip) {
  if (b && b->loaded == 1)
    DrawScaled(b, buffer, outRect, width, height, x, y, clip);
  else if (outRect)
    *outRect = kEmptyRect;
}

namespace {

// The scratch bitmap's colour table as made: 256 entries of 32 bits.
constexpr uint32_t kScratchTableBytes = SHAPE_HEADER_BYTES + 256 * 4;

// The scratch bitmap's shape: a shape window's base is its shape header.
uint8_t* ScratchShape() { return gScaledDrawScratch ? gScaledDrawScratch->base : nullptr; }

void OccludedDraw(Brush* b, OffscreenBuffer* buffer, Rect* outRect, int32_t width, int32_t height, int32_t x,
                  int32_t y, Window* depthWindow, uint16_t depth, const Rect* clip, bool stampDepth) {
  if (outRect) *outRect = kEmptyRect;
  if (!b || !buffer || !buffer->window || !gScaledDrawScratch || width <= 0 || height <= 0 || b->width == 0 ||
      b->height == 0)
    return;
  // The image is composed in the scratch bitmap, so it is cut to its size.
  width = std::min(width, kScratchWidth);
  height = std::min(height, kScratchHeight);
  const int32_t sx = static_cast<int32_t>(int64_t{b->hotX} * width / b->width);
  const int32_t sy = static_cast<int32_t>(int64_t{b->hotY} * height / b->height);
  const Rect r{x - sx, y - sy, x - sx + width - 1, y - sy + height - 1};
  const Rect c = Intersect(clip ? *clip : WholeWindow(buffer), WholeWindow(buffer));
  if (!Overlap(r, c)) return;
  const Rect o = Intersect(r, c);
  if (outRect) *outRect = o;
  Rect s{0, 0, width, height};
  uint8_t* scratch = ScratchShape();
  setwindow(gScaledDrawScratch);
  clearwindow(255);
  releasewindow();
  const int32_t keep = b->translucent;
  b->translucent = 0;
  Brush::DrawScaledCore(b, gScaledDrawScratch, &s, width, height, 0, 0);
  b->translucent = keep;
  s.left += o.left - r.left;
  s.top += o.top - r.top;
  s.right += o.right - r.right;
  s.bottom += o.bottom - r.bottom;
  if (depthWindow) MarkMaskByDepth(gScaledDrawScratch, &s, depthWindow, &o, depth, 255);
  // The image's colours become the scratch bitmap's colours.
  bool table32 = false;
  uint8_t* scratchTable = const_cast<uint8_t*>(getshapeclut(scratch));
  // A brush the caller holds locked stays locked: a frame kept locked
  // between draws must not lose its shape pointer to this look.
  const bool lockedByCaller = b->lockedShape != nullptr;
  if (Brush::Lock(b) == ERR_NONE) {
    uint8_t* t = b->colourTable;
    if (b->bitsPerPixel == 8 && t && t != b->lockedShape && clutentrybytes(t[0]) && scratchTable) {
      // The room is the scratch table's own, as made: a smaller table copied
      // by an earlier draw must not shrink it for the next.
      const uint32_t size = shapesize(t);
      const uint32_t room = kScratchTableBytes;
      // A table whose header gives no size (no rows) is left alone, so
      // that a damaged bank's palette cannot make the copy run away.
      if (size >= 16 && size <= room) {
        std::memcpy(scratchTable + 1 + 3, t + 4, size - 4);  // type and link of the scratch's own table kept
        scratchTable[0] = t[0];
        table32 = shapetypebpp(t[0]) == 32;
      }
    }
    if (!lockedByCaller) Brush::Unlock(b);
  }
  if (setwindowq(buffer->window)) {
    setclip(o.left, o.top, o.right, o.bottom);
    if (table32)
      drawshapealpha(scratch, r.left, r.top);
    else
      drawshape(scratch, r.left, r.top);
    resetclip();
    releasewindow();
  }
  if (stampDepth && depthWindow && scratchTable) {
    std::memset(scratchTable + 4, 0, 4);
    scratchTable[0] = CLUT_16BIT;
    putleint(scratchTable + 4, 256, 2);
    putleint(scratchTable + 6, 1, 2);
    FillClut16(scratchTable, depth);
    if (setwindowq(depthWindow)) {
      setclip(o.left, o.top, o.right, o.bottom);
      drawshape(scratch, r.left, r.top);
      resetclip();
      releasewindow();
    }
  }
  // Back to the scratch bitmap's own 32-bit table for the next draw.
  if (scratchTable) {
    scratchTable[0] = CLUT_32BIT;
    putleint(scratchTable + 4, 256, 2);
    putleint(scratchTable + 6, 1, 2);
  }
}

}  // namespace

void Brush::DrawScaledOccluded(Brush* b, OffscreenBuffer* buffer, Rect* outRect, int32_t width, int32_t height,
                               int32_t x, int32_t y, Window* depthWindow, uint16_t depth, const Rect* clip) {
  OccludedDraw(b, buffer, outRect, width, height, x, y, depthWindow, depth, clip, false);
}

void Brush::DrawScaledOccludedWithDepth(Brush* b, OffscreenBuffer* buffer, Rect* outRect, int32_t width,
                                        int32_t height, int32_t x, int32_t y, Window* depthWindow, uint16_t depth,
                                        const Rect* clip) {
  OccludedDraw(b, buffer, outRect, width, height, x, y, depthWindow, depth, clip, true);
}

void Brush::DrawPatterned(Brush*, OffscreenBuffer*, int32_t, int32_t) {}
void Brush::DrawShapeRecord(const uint8_t*, int32_t, int32_t) {}
void Brush::DrawShapeRecordPatterned(const uint8_t*, int32_t, int32_t) {}

bool CreateScratchWindow() {
  if (gScaledDrawScratch) return true;
  gScaledDrawScratch = CreateBitmapBuffer(kScratchWidth, kScratchHeight, 8, 32, 0, nullptr);
  return gScaledDrawScratch != nullptr;
}

void FreeScratchWindow() {
  FreeBitmapBuffer(gScaledDrawScratch);
  gScaledDrawScratch = nullptr;
}
