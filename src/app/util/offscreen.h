// Off-screen buffers: the game composes each frame in screen-sized buffers,
// marks the rectangles it changed, and once per frame copies only those to
// the display. Three working buffers play the roles Drawn (what the screen
// shows; controls draw here), Aux (where the 3-D view renders the next view)
// and Erase (a clean background); the game exchanges the indices, not the
// pixels.
#pragma once
#include <cstdint>
#include <vector>

#include "app/util/pixels.h"
#include "app/util/rect.h"

struct Window;

struct OffscreenBuffer {
  Window* window;        // the library window holding the pixels
  Window* zbuffer;       // a 16-bit window of the same size, or null
  PaletteEntry palette[256];  // for 8-bit windows
  Rect rect;             // the buffer's place on the screen

  // Kind 0x200 takes the library's display window; any other kind makes a
  // window of the rectangle's size at the depth. 0, or non-zero when no
  // window was made.
  static int Create(const Rect* rect, int16_t depth, const PaletteEntry* palette, int kind,
                    OffscreenBuffer* record);
  // Frees the window (never the display window) and the z-buffer.
  static void Dispose(OffscreenBuffer* record);
};

constexpr int kDisplayBufferKind = 0x200;
// Memory type of the buffers' windows.
constexpr uint32_t kBufferMemType = 0x300;

extern OffscreenBuffer gDisplay;
extern OffscreenBuffer gOffscreens[3];
extern int16_t gDrawnOffscreen;  // 0 at start
extern int16_t gAuxOffscreen;    // 1 at start
extern int16_t gEraseOffscreen;  // 2 at start

// Starts the zone manager and makes the display record and the three
// buffers; false (after a debugger message) when a window cannot be made.
bool CreateDisplay(const Rect* screen, int16_t depth);
int DisposeDisplay();

// Ends a frame: draws the game cursor, presents the marked rectangles and
// takes the cursor out of the Drawn buffer again.
void FlushScreen();
// Marks a changed rectangle, grown by one pixel on every side and clamped
// to the screen. The empty rectangle is ignored, and so is everything while
// the application is inactive.
void InvalidateScreenRect(const Rect* r);
// The same for a rectangle given as top, left, bottom, right (the 3D view's order).
void InvalidateScreenCoords(int32_t top, int32_t left, int32_t bottom, int32_t right);
// Whether a rectangle was marked since the last present.
bool IsScreenDirty();

// Equal rectangles: a plain copy; unequal: a scaled copy. 0.
int CopyBufferRect(OffscreenBuffer* dst, const Rect* dstRect, OffscreenBuffer* src, const Rect* srcRect);
// Copies the z-buffer, only when both rectangles are equal. 0.
int CopyZBufferRect(OffscreenBuffer* dst, const Rect* dstRect, OffscreenBuffer* src, const Rect* srcRect);
int FillBufferRect(OffscreenBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   uint32_t pixel);
// The colour comes as 0x00BBGGRR.
int FillBufferRectRGB(OffscreenBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      uint32_t bgr);
// FillBufferRect over the buffer window's clip rectangle.
void ClearBuffer(OffscreenBuffer* buffer, uint8_t colour);

void SetDisplayPalette(const PaletteEntry* palette);
// Acts only on the display record: keeps the palette and applies it.
int SetBufferPalette(OffscreenBuffer* buffer, const PaletteEntry* palette);
// A range record as it is kept in memory and in files: first index and
// count (32-bit little-endian each), then count entries of 4 bytes. The
// range is bounded by the record's size and the palette's 256 entries.
int LoadPaletteRange(const uint8_t* range, uint32_t rangeBytes, PaletteEntry* palette);
void SetReservedColours(PaletteEntry* palette);

void GetWindowSize(const Window* window, int32_t* width, int32_t* height);  // the clip size
void GetBitmapSize(const Window* window, int32_t* width, int32_t* height);
uint8_t* GetBitmapBits(const Window* window);

// Bit 15 of the Drawn buffer's depth values is the mark the animations test
// before they draw: a panel over the view clears it under itself (clear
// set) and sets it again when it goes. Clipped to the depth window and the
// screen; nothing without a depth window.
void MarkDrawnDepth(const Rect& r, int clear);
// The same under the pixels of an 8-bit picture (rows of pitch bytes) that
// are not the key, the picture's pixel (srcX, srcY) at the rectangle's
// top-left corner.
void MarkDrawnDepthByMask(const uint8_t* pixels, int32_t pitch, int32_t srcX, int32_t srcY, const Rect& r,
                          uint8_t key, int clear);

// Pixel access to a buffer's window; 0 when it has none or it is busy.
uint8_t* LockBufferPixels(OffscreenBuffer* buffer, int32_t* width, int32_t* height);
int UnlockBufferPixels(OffscreenBuffer* buffer);

// A copy of the drawn buffer's 16-bit pixels under r, row by row, for a
// panel to put back what it covered (empty when r does not lie inside a
// 16-bit buffer), and its putting back (nothing when the copy is not of r's
// size); marking r for the next flush is the caller's.
void SaveDrawnArea(const Rect& r, std::vector<uint16_t>* out);
void RestoreDrawnArea(const Rect& r, const std::vector<uint16_t>& saved);

// Within the rectangle clipped to the screen, copies each source pixel
// whose depth is at least the limit. The depth map has one 16-bit value per
// screen pixel, rows of gScreenWidth.
int CopyPixelsByDepth(OffscreenBuffer* dst, OffscreenBuffer* src, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, const uint16_t* depthMap, uint16_t limit);

// The rectangle the 3-D view keeps clear of depth masking, and its depth.
void SetExcludeRect(const Rect* r, uint16_t depth);
bool GetExcludeRect(Rect* r, uint16_t* depth);
// Sets each 8-bit mask pixel whose 16-bit depth is below the limit to the
// value (see the source for the details).
void MarkMaskByDepth(Window* mask, const Rect* maskRect, Window* depth, const Rect* depthRect, uint16_t limit,
                     uint8_t value);

// Empty operations that older callers still make.
void SetBufferOriginStub(OffscreenBuffer* buffer, Point p);
void SetBufferPaletteStub(OffscreenBuffer* buffer, const PaletteEntry* palette);
void ZoneCallbackStub();
// Whether a buffer is busy: never.
int ReturnFalseStub();
