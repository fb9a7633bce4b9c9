// The X server's screen read, and its windows handled, in the test's own process: one request to the
// server rather than an ImageMagick process per look, which cost a third of
// a second each and was most of what the screen-watching tests took.
// Declared in tests/support/x_screen.h, which is not included here: the
// game's own Window and Screen are not Xlib's.
#include <cstdint>
#include <string>
#include <vector>

#include "os/xlib.h"

namespace fmtest {
namespace {

// A channel of a pixel by its mask, as 8 bits (what import's -depth 8 gives).
int Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  const unsigned long v = (pixel >> shift) & mask;
  return int(v * 255 / mask);
}

}  // namespace

std::vector<uint16_t> Screenshot(const std::string& display, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return {};
  std::vector<uint16_t> px;
  const Window root = DefaultRootWindow(d);
  XWindowAttributes a{};
  if (XGetWindowAttributes(d, root, &a) && a.width == width && a.height == height) {
    if (XImage* img = XGetImage(d, root, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap)) {
      // A screen of few colours shows each pixel value through the colour
      // map installed on it (the window's own when it has one), whatever
      // the root's visual is: the colours a person sees.
      std::vector<uint16_t> mapped;
      if (img->red_mask == 0 && img->depth <= 8) {
        int n = 0;
        Colormap* maps = XListInstalledColormaps(d, root, &n);
        const Colormap map = n > 0 ? maps[0] : DefaultColormap(d, DefaultScreen(d));
        if (maps) XFree(maps);
        std::vector<XColor> cells(size_t(1) << img->depth);
        for (size_t i = 0; i < cells.size(); ++i) cells[i].pixel = i;
        XQueryColors(d, map, cells.data(), int(cells.size()));
        for (const XColor& c : cells)
          mapped.push_back(uint16_t((c.red >> 11) << 11 | (c.green >> 10) << 5 | c.blue >> 11));
      }
      px.resize(size_t(width) * size_t(height));
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          const unsigned long p = XGetPixel(img, x, y);
          if (!mapped.empty()) {
            px[size_t(y) * size_t(width) + size_t(x)] = p < mapped.size() ? mapped[p] : 0;
            continue;
          }
          const int r = Channel(p, img->red_mask), g = Channel(p, img->green_mask), b = Channel(p, img->blue_mask);
          px[size_t(y) * size_t(width) + size_t(x)] = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        }
      XDestroyImage(img);
    }
  }
  XCloseDisplay(d);
  return px;
}

bool TakeWindowAway(const std::string& display, const char* title, bool cutConnection) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  Window root = 0, parent = 0, *kids = nullptr, found = 0;
  unsigned count = 0;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &kids, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(x, kids[i], &name) && name) {
        if (std::string(name) == title) found = kids[i];
        XFree(name);
      }
    }
    if (kids) XFree(kids);
  }
  if (found) {
    if (cutConnection)
      XKillClient(x, found);
    else
      XDestroyWindow(x, found);
    XSync(x, False);
  }
  XCloseDisplay(x);
  return found != 0;
}

bool CoverScreenAMoment(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  const int screen = DefaultScreen(x);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = WhitePixel(x, screen);
  const Window cover =
      XCreateWindow(x, RootWindow(x, screen), 0, 0, unsigned(DisplayWidth(x, screen)), unsigned(DisplayHeight(x, screen)),
                    0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
  XMapRaised(x, cover);
  XSync(x, False);
  XDestroyWindow(x, cover);
  XSync(x, False);
  XCloseDisplay(x);
  return true;
}

namespace {
Display* gFocusTaker = nullptr;
Window gFocusWindow = 0;
}  // namespace

void LetTheFocusGo() {
  if (!gFocusTaker) return;
  XDestroyWindow(gFocusTaker, gFocusWindow);
  XSync(gFocusTaker, False);
  XCloseDisplay(gFocusTaker);
  gFocusTaker = nullptr;
  gFocusWindow = 0;
}

bool TakeTheFocus(const std::string& display) {
  LetTheFocusGo();
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  const int screen = DefaultScreen(x);
  const Window w = XCreateSimpleWindow(x, RootWindow(x, screen), 100, 100, 300, 200, 0, BlackPixel(x, screen),
                                       WhitePixel(x, screen));
  XMapRaised(x, w);
  XSync(x, False);
  XSetInputFocus(x, w, RevertToParent, CurrentTime);
  XSync(x, False);
  gFocusTaker = x;
  gFocusWindow = w;
  return true;
}

}  // namespace fmtest
