// Brushes: one image of the game (a library shape and, for paletted images,
// its bank's colour table) held in relocatable memory, and the ways it is
// drawn into an off-screen buffer: placed by its hot spot, clipped, with a
// depth stamp, and scaled.
//
// Packed images stay packed in memory and are unpacked for one draw only:
// into the round's shared cache block when it exists and the image fits,
// else into a temporary block.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "app/util/rect.h"

struct FileSpec;
struct OffscreenBuffer;
struct Window;

// Load option: unpack a packed image at once instead of keeping it packed.
constexpr uint8_t BRUSH_UNPACK_ON_LOAD = 0x20;

// Bytes of the round's unpack cache block ("golferCache").
constexpr uint32_t kUnpackCacheBytes = 121056;
// The scratch bitmap of the occluded scaled draws.
constexpr int32_t kScratchWidth = 320;
constexpr int32_t kScratchHeight = 400;

struct Brush {
  int32_t width, height;
  int32_t hotX, hotY;
  int32_t posX, posY;
  int32_t translucent;  // key-colour pixels are left out when drawn
  uint8_t packKind;     // 0 plain image in image; 4 packed in packedImage
  MemHandle extraHandle1, extraHandle2;
  uint16_t loaded;
  uint16_t bitsPerPixel;
  MemHandle packedImage;
  MemHandle image;
  uint8_t* lockedShape;  // null when unlocked
  uint8_t* colourTable;  // while locked: block + the header's next-block offset
  MemHandle colourTableHandle;
  int32_t colourTableShared;

  // Loads the "grfx" entry (and, for 8-bit images, "!pal") of a shape bank.
  // ERR_FILE_NOT_FOUND, ERR_INVALID_HANDLE, ERR_UNKNOWN (no "grfx", or one
  // that cannot be drawn), else
  // ERR_NONE, also when memory ran out after the bank was read (the brush is
  // then loaded but has no image).
  static ErrorCode Load(Brush* brush, FileSpec* spec, const char* name, uint8_t options, int32_t, int32_t,
                        uint16_t allocFlags);
  static ErrorCode Lock(Brush* brush);
  static ErrorCode Unlock(Brush* brush);
  // Unpacks a packed shape of avail bytes (its attached colour table
  // follows the pixels) into *handle, or into a new handle when *handle is
  // 0. A handle too small, or damaged packed data, leaves *handle alone.
  static void Unpack(const uint8_t* shape, uint32_t avail, MemHandle* handle, uint16_t allocFlags);
  static ErrorCode UnpackImage(Brush* brush, uint16_t allocFlags);
  static ErrorCode FreeUnpacked(Brush* brush);
  static void Free(Brush* brush);
  static void Delete(Brush** brush);

  // Drawing. Rectangles are left, top, right, bottom with right and bottom
  // exclusive; a drawn area is kEmptyRect when nothing was drawn.
  static void Draw(Brush* brush, OffscreenBuffer* buffer, int32_t x, int32_t y);
  static void DrawCached(Brush* brush, OffscreenBuffer* buffer, int32_t left, int32_t top);
  static void LockDrawUnlock(Brush* brush, OffscreenBuffer* buffer, int32_t left, int32_t top);
  static void DrawLocked(Brush* brush, OffscreenBuffer* buffer, int32_t left, int32_t top);
  static void DrawClipped(Brush* brush, OffscreenBuffer* buffer, int32_t x, int32_t y, Rect* outRect,
                          const Rect* clip);
  static void DrawWithDepth(Brush* brush, OffscreenBuffer* buffer, int32_t x, int32_t y, Rect* outRect,
                            const Rect* clip, uint16_t depth, Window* depthWindow);
  static void DrawLockedWithDepth(Brush* brush, OffscreenBuffer* buffer, int32_t left, int32_t top, uint16_t depth,
                                  Window* depthWindow);
  static void DrawScaled(Brush* brush, OffscreenBuffer* buffer, Rect* outRect, int32_t width, int32_t height,
                         int32_t x, int32_t y, const Rect* clip);
  static void DrawScaledIfLoaded(Brush* brush, OffscreenBuffer* buffer, Rect* outRect, int32_t width,
                                 int32_t height, int32_t x, int32_t y, const Rect* clip);
  static void DrawScaledCore(Brush* brush, Window* window, const Rect* clipRect, int32_t width, int32_t height,
                             int32_t left, int32_t top);
  static void DrawScaledLocked(Brush* brush, Window* window, const Rect* clipRect, int32_t width, int32_t height,
                               int32_t left, int32_t top);
  static void DrawScaledOccluded(Brush* brush, OffscreenBuffer* buffer, Rect* outRect, int32_t width,
                                 int32_t height, int32_t x, int32_t y, Window* depthWindow, uint16_t depth,
                                 const Rect* clip);
  static void DrawScaledOccludedWithDepth(Brush* brush, OffscreenBuffer* buffer, Rect* outRect, int32_t width,
                                          int32_t height, int32_t x, int32_t y, Window* depthWindow,
                                          uint16_t depth, const Rect* clip);
  // Patterned and glyph-record draws: nothing is drawn.
  static void DrawPatterned(Brush* brush, OffscreenBuffer* buffer, int32_t x, int32_t y);
  static void DrawShapeRecord(const uint8_t* record, int32_t x, int32_t y);
  static void DrawShapeRecordPatterned(const uint8_t* record, int32_t x, int32_t y);
};

// Whether the library can draw an image of the shape's type (every type it
// converts from): a 1-bit image, say, it cannot, and drawing one would end
// the program; the loaders refuse such images instead.
bool IsDrawableImage(const uint8_t* shape);

// Only ".FSH" names (any case) are loaded; other names load nothing and
// give ERR_NONE. A name with a folder part, a drive or ".." is refused
// (ERR_FILE_NOT_FOUND): the names come from files.
ErrorCode LoadBrushFile(Brush* brush, FileSpec* spec, const char* name, uint8_t options, int32_t a, int32_t b);

// The round's unpack cache (0 outside rounds) and the scratch bitmap.
extern MemHandle gUnpackCache;
extern Window* gScaledDrawScratch;
bool CreateScratchWindow();
void FreeScratchWindow();
