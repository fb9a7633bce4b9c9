#include "os/x_picture.h"

#include <SDL.h>

#include <cstdio>
#include <vector>

#include "os/xlib.h"

namespace os {
namespace {

struct XPicture {
  Display* display = nullptr;
  ::Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  std::vector<char> bits;  // the image's pixels (the image only points at them)
};
XPicture gX;

void dropimage() {
  if (gX.image) {
    gX.image->data = nullptr;  // ours, not Xlib's to free
    XDestroyImage(gX.image);
  }
  gX.image = nullptr;
  gX.bits.clear();
}

int shiftof(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// A DirectColor visual looks each channel up in the window's own colour
// map. SDL writes every row of the map into each channel, so a channel of
// fewer levels than the map has rows keeps, for each level, the brightness
// of the last row that lands on it: the blue of 3-3-2 starts at 2/7, and
// black is not black. Each channel's levels are set here to rise evenly
// from none to full.
void evenramps(const XWindowAttributes& a) {
  if (!a.colormap) return;
  const unsigned long masks[3] = {a.visual->red_mask, a.visual->green_mask, a.visual->blue_mask};
  const char flags[3] = {DoRed, DoGreen, DoBlue};
  std::vector<XColor> cells;
  for (int c = 0; c < 3; ++c) {
    const int shift = shiftof(masks[c]);
    const unsigned long top = masks[c] >> shift;
    for (unsigned long v = 0; v <= top; ++v) {
      XColor x{};
      x.pixel = v << shift;
      const unsigned short level = static_cast<unsigned short>(top ? v * 65535 / top : 0);
      x.red = x.green = x.blue = level;
      x.flags = flags[c];
      cells.push_back(x);
    }
  }
  XStoreColors(gX.display, a.colormap, cells.data(), int(cells.size()));
}

}  // namespace

bool startxpicture(SDL_Window* window, XPictureFormat* format, const char** why) {
  endxpicture();
  static char text[96];
  *why = "the window is not an X window";
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &a) || !a.visual) {
    *why = "the window's visual is not known";
    return false;
  }
  const int cls = a.visual->c_class;
  if (cls != TrueColor && cls != DirectColor) {
    const char* name = cls == PseudoColor   ? "PseudoColor"
                       : cls == StaticColor ? "StaticColor"
                       : cls == GrayScale   ? "GrayScale"
                                            : "StaticGray";
    std::snprintf(text, sizeof text, "a %d-bit %s visual", a.depth, name);
    *why = text;
    return false;
  }
  // The image's pixel size is the server's for the depth.
  XImage* probe = XCreateImage(info.info.x11.display, a.visual, unsigned(a.depth), ZPixmap, 0, nullptr, 1, 1, 32, 0);
  const int bpp = probe ? probe->bits_per_pixel : 0;
  if (probe) XDestroyImage(probe);
  if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    std::snprintf(text, sizeof text, "%d bits a pixel for a depth of %d", bpp, a.depth);
    *why = text;
    return false;
  }
  gX.display = info.info.x11.display;
  gX.window = info.info.x11.window;
  gX.visual = a.visual;
  gX.depth = a.depth;
  gX.gc = XCreateGC(gX.display, gX.window, 0, nullptr);
  if (!gX.gc) {
    gX = XPicture{};
    *why = "no graphics context for the window";
    return false;
  }
  if (cls == DirectColor) evenramps(a);
  format->red = uint32_t(a.visual->red_mask);
  format->green = uint32_t(a.visual->green_mask);
  format->blue = uint32_t(a.visual->blue_mask);
  format->bytes = bpp / 8;
  format->depth = a.depth;
  return true;
}

void endxpicture() {
  dropimage();
  if (gX.gc) XFreeGC(gX.display, gX.gc);
  gX = XPicture{};
}

uint8_t* xpicturepixels(int width, int height, int* pitch, bool* fresh) {
  *fresh = false;
  if (!gX.display || width <= 0 || height <= 0) return nullptr;
  if (!gX.image || gX.image->width != width || gX.image->height != height) {
    dropimage();
    gX.image = XCreateImage(gX.display, gX.visual, unsigned(gX.depth), ZPixmap, 0, nullptr, unsigned(width),
                            unsigned(height), 32, 0);
    if (!gX.image) return nullptr;
    // Pixels are written in this machine's order; Xlib turns them for a
    // server of the other.
    gX.image->byte_order = SDL_BYTEORDER == SDL_BIG_ENDIAN ? MSBFirst : LSBFirst;
    gX.bits.assign(size_t(gX.image->bytes_per_line) * size_t(height), 0);
    gX.image->data = gX.bits.data();
    *fresh = true;
  }
  *pitch = gX.image->bytes_per_line;
  return reinterpret_cast<uint8_t*>(gX.bits.data());
}

void putxpicture(const XPictureRect* rects, int count) {
  if (!gX.image) return;
  for (int i = 0; i < count; ++i) {
    const XPictureRect& r = rects[i];
    if (r.width <= 0 || r.height <= 0) continue;
    XPutImage(gX.display, gX.window, gX.gc, gX.image, r.x, r.y, r.x, r.y, unsigned(r.width), unsigned(r.height));
  }
  XFlush(gX.display);
}

}  // namespace os
