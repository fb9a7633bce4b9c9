// The debug prompt box drawn on the display: the library's built-in font,
// a black box with a red frame and the text in white, the pixels under it
// kept in a save-under window and put back afterwards.
#include "lib/font/font.h"
#include "lib/gfx/colour.h"
#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/window.h"
#include "lib/sys/debugbox.h"

namespace {

struct SaveUnder {
  Window* window;
};

inline uint8_t* shapeof(Window* w) { return reinterpret_cast<uint8_t*>(w) + sizeof(Window); }

// Selects the display clipped to the box; the caller's window context is
// kept in ctx.
bool selectdisplay(unsigned char* ctx, int x, int y, int width, int height) {
  Window* display = getdisplaywindow();
  if (!display) return false;
  savewindowcontext(ctx);
  setwindow(display);
  setclip(x, y, x + width, y + height);
  return true;
}

void leavedisplay(const unsigned char* ctx) {
  resetclip();
  releasewindow();
  restorewindowcontext(ctx);
}

void* save(int x, int y, int width, int height) {
  Window* display = getdisplaywindow();
  if (!display || width <= 0 || height <= 0) return nullptr;
  Window* under = createwindowq(width, height, display->bpp, 0);
  if (!under) return nullptr;
  unsigned char ctx[WINDOW_CONTEXT_BYTES];
  if (!selectdisplay(ctx, x, y, width, height)) {
    disposewindow(under);
    return nullptr;
  }
  grabshape(shapeof(under), x, y);
  leavedisplay(ctx);
  return new SaveUnder{under};
}

void draw(const char* text, int x, int y, int width, int height) {
  unsigned char ctx[WINDOW_CONTEXT_BYTES];
  if (!selectdisplay(ctx, x, y, width, height)) return;
  FontState fonts;
  savefontstate(&fonts);
  setfont(defaultfont);
  fillrect(x, y, width, height, argbtopixel(0xFF000000));
  drawrect(x + 4, y + 4, x + width - 5, y + height - 4, argbtopixel(0xFFAA0000));
  textcolour(argbtopixel(0xFFFFFFFF), 0);
  fortextxy(text, x + (width - textpixels(text)) / 2, y + 9);
  restorefontstate(&fonts);
  leavedisplay(ctx);
}

void restore(void* saved, int x, int y, int width, int height) {
  auto* s = static_cast<SaveUnder*>(saved);
  if (!s) return;
  unsigned char ctx[WINDOW_CONTEXT_BYTES];
  if (selectdisplay(ctx, x, y, width, height)) {
    putshape(shapeof(s->window), x, y);
    leavedisplay(ctx);
  }
  disposewindow(s->window);
  delete s;
}

const DebugBoxPainter painter{save, draw, restore};

}  // namespace

void installdebugboxpainter() { debugboxpainter.store(&painter); }
