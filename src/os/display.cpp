#include "os/display.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "os/test_control.h"
#include "os/time.h"
#include "os/window_sdl.h"
#include "os/x_picture.h"

namespace os {

namespace {

DisplayDriver defaultdriver() {
  DisplayDriver d;
  d.modes = {{640, 480, 16, 16, 60, 1}, {800, 600, 16, 16, 60, 1}, {1024, 768, 16, 16, 60, 1}};
  return d;
}

std::mutex gDriverLock;
std::unique_ptr<DisplayDriver> gTestDriver;

DisplayDriver currentdriver() {
  std::lock_guard<std::mutex> lk(gDriverLock);
  return gTestDriver ? *gTestDriver : defaultdriver();
}

}  // namespace

struct DisplayDevice {
  hwnd window = 0;
  bool modeset = false;
  DisplayModeInfo mode;
};

struct Page {
  int width = 0, height = 0, bpp = 16, pitch = 0;
  std::vector<uint8_t> pixels;
  bool locked = false;
  bool lost = false;
  int failedrestores = 0;
};

void setdisplaydriver(const DisplayDriver* driver) {
  std::lock_guard<std::mutex> lk(gDriverLock);
  if (driver)
    gTestDriver = std::make_unique<DisplayDriver>(*driver);
  else
    gTestDriver.reset();
}

DisplayDevice* opendisplay(hwnd window) {
  auto* d = new DisplayDevice;
  d->window = window;
  return d;
}

void closedisplay(DisplayDevice* device) { delete device; }

DisplayCaps displaycaps(DisplayDevice*) { return currentdriver().caps; }

int displaymodes(DisplayDevice*, DisplayModeInfo* out, int capacity) {
  const DisplayDriver d = currentdriver();
  const int n = static_cast<int>(d.modes.size());
  if (out)
    for (int i = 0; i < n && i < capacity; ++i) out[i] = d.modes[i];
  return n;
}

int setdisplaymode(DisplayDevice* device, int width, int height, int bpp, int refresh) {
  if (!device) return MODE_REFUSED;
  const DisplayDriver d = currentdriver();
  DisplayModeInfo asked;
  asked.width = width;
  asked.height = height;
  asked.bpp = bpp;
  asked.depth = bpp;
  asked.refresh = refresh;
  // The pixel format is the listed mode's (a 16-bit mode may be 5-5-5).
  for (const auto& m : d.modes)
    if (m.width == width && m.height == height && m.bpp == bpp) {
      asked.depth = m.depth;
      asked.backbuffers = m.backbuffers;
      break;
    }
  DisplayModeInfo set = asked;
  int result;
  if (d.setmode) {
    result = d.setmode(asked, &set);
  } else {
    // A mode the driver does not list is refused, as a real one would.
    result = MODE_REFUSED;
    for (const auto& m : d.modes)
      if (m.width == width && m.height == height && m.bpp == bpp) {
        set = m;
        result = MODE_SET;
        break;
      }
  }
  if (result == MODE_SET) {
    device->mode = set;
    device->modeset = true;
  }
  return result;
}

bool getdisplaymode(DisplayDevice* device, DisplayModeInfo* mode) {
  if (!device || !mode) return false;
  if (device->modeset) {
    *mode = device->mode;
    return true;
  }
  // The desktop as the game sees it: pages are always shown through a
  // converting renderer, so it is a 16-bit one whatever the screen is.
  DisplayModeInfo m;
  screensize(&m.width, &m.height);
  *mode = m;
  return true;
}

// ---- pages

Page* createpage(int width, int height, int bpp) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || (bpp != 8 && bpp != 16)) return nullptr;
  auto* p = new Page;
  p->width = width;
  p->height = height;
  p->bpp = bpp;
  // Rows padded to 8 bytes, as video memory rows are.
  p->pitch = ((width * (bpp / 8)) + 7) & ~7;
  p->pixels.assign(static_cast<size_t>(p->pitch) * height, 0);
  return p;
}

void destroypage(Page* page) { delete page; }
int pagewidth(const Page* p) { return p ? p->width : 0; }
int pageheight(const Page* p) { return p ? p->height : 0; }
int pagebpp(const Page* p) { return p ? p->bpp : 0; }
int pagepitch(const Page* p) { return p ? p->pitch : 0; }

int lockpage(Page* page, uint8_t** address, int* pitch) {
  if (!page || page->lost) return PAGE_LOST;
  page->locked = true;
  if (address) *address = page->pixels.data();
  if (pitch) *pitch = page->pitch;
  return 0;
}

void unlockpage(Page* page) {
  if (page) page->locked = false;
}

bool pagelocked(const Page* page) { return page && page->locked; }
bool pagelost(const Page* page) { return page && page->lost; }

bool restorepage(Page* page) {
  if (!page) return false;
  if (!page->lost) return true;
  if (page->failedrestores > 0) {
    --page->failedrestores;
    return false;
  }
  page->lost = false;
  return true;
}

void losepage(Page* page, int failedrestores) {
  if (!page) return;
  page->lost = true;
  page->locked = false;
  page->failedrestores = failedrestores;
}

void swappages(Page* a, Page* b) {
  if (a && b && a->pixels.size() == b->pixels.size()) a->pixels.swap(b->pixels);
}

// ---- presentation

PicturePlace fitpicture(int windoww, int windowh, int picturew, int pictureh) {
  if (windoww <= 0 || windowh <= 0 || picturew <= 0 || pictureh <= 0)
    return PicturePlace{0, 0, std::max(windoww, 0), std::max(windowh, 0)};
  int64_t w = windoww, h = windowh;
  if (int64_t(windoww) * pictureh > int64_t(windowh) * picturew)
    w = int64_t(windowh) * picturew / pictureh;  // a wider window: bars left and right
  else
    h = int64_t(windoww) * pictureh / picturew;  // a taller one: bars above and below
  return PicturePlace{int((windoww - w) / 2), int((windowh - h) / 2), int(w), int(h)};
}

// Scaling takes each window pixel from the picture pixel under its middle.

namespace {
int64_t floordiv(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
int64_t ceildiv(int64_t a, int64_t b) { return -floordiv(-a, b); }
// Along one axis, span window pixels showing count picture pixels: the
// picture pixel that window pixel n shows, and the first window pixel that
// shows picture pixel n (where none does, the first that shows a later one).
int64_t shownby(int64_t n, int64_t span, int64_t count) { return floordiv((2 * n + 1) * count, 2 * span); }
int64_t firstshowing(int64_t n, int64_t span, int64_t count) { return ceildiv(2 * n * span - count, 2 * count); }
}  // namespace

void windowtopicture(int windoww, int windowh, int picturew, int pictureh, int* x, int* y) {
  const PicturePlace p = fitpicture(windoww, windowh, picturew, pictureh);
  if (p.width <= 0 || p.height <= 0 || picturew <= 0 || pictureh <= 0) return;
  *x = int(shownby(int64_t(*x) - p.x, p.width, picturew));
  *y = int(shownby(int64_t(*y) - p.y, p.height, pictureh));
}

void picturetowindow(int windoww, int windowh, int picturew, int pictureh, int* x, int* y) {
  const PicturePlace p = fitpicture(windoww, windowh, picturew, pictureh);
  if (p.width <= 0 || p.height <= 0 || picturew <= 0 || pictureh <= 0) return;
  // The middle of the window pixels that show the picture's pixel.
  const int64_t x0 = firstshowing(*x, p.width, picturew), x1 = firstshowing(int64_t(*x) + 1, p.width, picturew);
  const int64_t y0 = firstshowing(*y, p.height, pictureh), y1 = firstshowing(int64_t(*y) + 1, p.height, pictureh);
  *x = int(p.x + (x1 > x0 ? (x0 + x1 - 1) / 2 : x0));
  *y = int(p.y + (y1 > y0 ? (y0 + y1 - 1) / 2 : y0));
}

bool picturefills(int windoww, int windowh, int picturew, int pictureh) {
  const PicturePlace p = fitpicture(windoww, windowh, picturew, pictureh);
  return p.width == windoww && p.height == windowh;
}

void picturetostretched(int windoww, int windowh, int picturew, int pictureh, int* x, int* y) {
  if (windoww <= 0 || windowh <= 0 || picturew <= 0 || pictureh <= 0) return;
  // The first window pixel that such code takes for the picture's pixel.
  *x = int(ceildiv(int64_t(*x) * windoww, picturew));
  *y = int(ceildiv(int64_t(*y) * windowh, pictureh));
}

namespace {

// The frame is followed in tiles: a presentation marks the tiles whose
// pixels it changed, and the window is given those alone.
constexpr int kTile = 16;
// Past this many rectangles one that covers them is handed over instead.
constexpr size_t kMostRects = 256;

// The last presented frame (RGB565, tightly packed) and what of it the
// window has yet to show.
struct Frame {
  std::mutex lock;
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  int tilesx = 0, tilesy = 0;
  std::vector<uint8_t> dirty;  // per tile: changed since the window showed it
  bool anydirty = false;
  bool whole = false;     // the window shows all of it afresh (new window or size, exposed)
  bool posted = false;    // a render is on its way: a task, or the pacing timer
  bool presented = false;
  uint32_t count = 0;     // presentations asked for
  uint32_t shown = 0;     // presentations the window made
  uint16_t palette[256] = {};
  std::vector<uint16_t> row;  // a row of an 8-bit page in colours
};
Frame gFrame;

// How the frame reaches the window: SDL's window surface, drawn by us (no
// graphics stack is loaded for it), an accelerated renderer where the
// machine has one, or, where SDL has no pixel format for the screen's
// colours (8 or 30 bits of them, say), X images in the screen's own pixels.
// Chosen once, at the first window.
enum class Way { undecided, surface, renderer, ximage };
Way gWay = Way::undecided;

// Where a part of the frame is drawn: the picture's place in the target and
// the frame column shown by each of its columns.
struct Scaling {
  PicturePlace place{};
  int framew = 0, frameh = 0;
  std::vector<int> columns;
  void set(const PicturePlace& p, int fw, int fh) {
    if (p.x == place.x && p.y == place.y && p.width == place.width && p.height == place.height && fw == framew &&
        fh == frameh && !columns.empty())
      return;
    place = p;
    framew = fw;
    frameh = fh;
    columns.resize(size_t(std::max(p.width, 0)));
    for (int x = 0; x < p.width; ++x) columns[size_t(x)] = int(shownby(x, p.width, fw));
  }
};

// Window thread only.
struct Presenter {
  SDL_Window* window = nullptr;
  hwnd handle = 0;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texw = 0, texh = 0;
  SDL_Surface* surface = nullptr;  // the window surface last drawn into, and its size
  int surfw = 0, surfh = 0;
  uint32_t format = SDL_PIXELFORMAT_UNKNOWN;  // of the colour table
  std::vector<uint32_t> colours;              // each RGB565 colour in the target's format
  int bytes = 4;
  bool ximage = false;  // the window is drawn through X images
  Scaling scaled;  // the picture in the window
  Scaling plain;   // the frame as it is (into the texture)
  std::vector<uint8_t> scratch;
  std::vector<SDL_Rect> rects;
  std::vector<XPictureRect> xrects;
  uint64_t interval = 1000000 / 60;  // microseconds between two presentations
  uint64_t shownat = 0;
  bool shownonce = false;
  hwnd pacer = 0;  // a window of this thread whose timer brings a held-back presentation
};
Presenter gPresenter;

bool truthy(const char* v) {
  return !(std::strcmp(v, "0") == 0 || SDL_strcasecmp(v, "false") == 0 || SDL_strcasecmp(v, "no") == 0 ||
           SDL_strcasecmp(v, "off") == 0);
}

// Whether the X server draws with a graphics processor: it then offers
// direct rendering. Asked over a short connection of our own, through the
// X library that SDL has loaded already, so that nothing more is loaded.
bool xdirectrendering() {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (!x11) return false;
  using Open = void* (*)(const char*);
  using Query = int (*)(void*, const char*, int*, int*, int*);
  using Close = int (*)(void*);
  const auto open = reinterpret_cast<Open>(dlsym(x11, "XOpenDisplay"));
  const auto query = reinterpret_cast<Query>(dlsym(x11, "XQueryExtension"));
  const auto close = reinterpret_cast<Close>(dlsym(x11, "XCloseDisplay"));
  bool found = false;
  if (open && query && close) {
    if (void* display = open(nullptr)) {
      int op = 0, event = 0, error = 0;
      found = query(display, "DRI3", &op, &event, &error) || query(display, "DRI2", &op, &event, &error);
      close(display);
    }
  }
  dlclose(x11);
  return found;
}

Way chooseway() {
  // SDL's own switch, when the user gives it, decides.
  if (const char* asked = SDL_getenv(SDL_HINT_FRAMEBUFFER_ACCELERATION); asked && *asked)
    return truthy(asked) ? Way::renderer : Way::surface;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0) return Way::surface;
  if (std::strcmp(driver, "x11") == 0) return xdirectrendering() ? Way::renderer : Way::surface;
  // Elsewhere SDL's window surface is itself a renderer's texture.
  return Way::renderer;
}

// False when the format is not one SDL knows: nothing can be drawn then.
bool colourtable(uint32_t format) {
  if (format == gPresenter.format && !gPresenter.colours.empty()) return true;
  SDL_PixelFormat* f = SDL_AllocFormat(format);
  if (!f) return false;
  gPresenter.colours.resize(65536);
  for (uint32_t c = 0; c < 65536; ++c) {
    // 8 bits a channel, the low bits copied from the high ones so that
    // white stays white.
    const uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    gPresenter.colours[c] = SDL_MapRGB(f, uint8_t(r << 3 | r >> 2), uint8_t(g << 2 | g >> 4), uint8_t(b << 3 | b >> 2));
  }
  gPresenter.bytes = f->BytesPerPixel;
  gPresenter.format = format;
  SDL_FreeFormat(f);
  return true;
}

// Each RGB565 colour as a pixel of the channel masks given, every channel
// rounded to the nearest level its mask has.
void colourtable(const XPictureFormat& f) {
  gPresenter.colours.resize(65536);
  const uint32_t masks[3] = {f.red, f.green, f.blue};
  int shifts[3];
  uint32_t tops[3];
  for (int c = 0; c < 3; ++c) {
    shifts[c] = 0;
    uint32_t m = masks[c];
    while (m && !(m & 1)) {
      m >>= 1;
      ++shifts[c];
    }
    tops[c] = m;
  }
  for (uint32_t c = 0; c < 65536; ++c) {
    const uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
    const uint32_t levels[3] = {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
    uint32_t pixel = 0;
    for (int k = 0; k < 3; ++k) pixel |= ((levels[k] * tops[k] + 127) / 255) << shifts[k];
    gPresenter.colours[c] = pixel;
  }
  gPresenter.bytes = f.bytes;
  gPresenter.format = SDL_PIXELFORMAT_UNKNOWN;
}

// Writes the target's pixels that show the frame's rectangle r; the
// target's first byte is its pixel (ox, oy). Returns the target's rectangle
// they fill. Each target pixel shows the frame pixel under its middle,
// whatever rectangle it is drawn for, so that rectangles drawn apart meet
// without a seam and give what one drawing of the whole would. Frame lock
// held.
SDL_Rect drawrect(const Scaling& s, const SDL_Rect& r, uint8_t* target, int pitch, int ox, int oy) {
  const PicturePlace& p = s.place;
  const int64_t fw = gFrame.width, fh = gFrame.height;
  if (p.width <= 0 || p.height <= 0 || fw <= 0 || fh <= 0 || s.framew != fw || s.frameh != fh) return {};
  const int x0 = int(std::max<int64_t>(firstshowing(r.x, p.width, fw), 0));
  const int x1 = int(std::min<int64_t>(firstshowing(int64_t(r.x) + r.w, p.width, fw), p.width));
  const int y0 = int(std::max<int64_t>(firstshowing(r.y, p.height, fh), 0));
  const int y1 = int(std::min<int64_t>(firstshowing(int64_t(r.y) + r.h, p.height, fh), p.height));
  if (x1 <= x0 || y1 <= y0) return {};
  const int bytes = gPresenter.bytes;
  const uint32_t* colours = gPresenter.colours.data();
  const int* columns = s.columns.data();
  const size_t span = size_t(x1 - x0) * size_t(bytes);
  int lastsource = -1;
  const uint8_t* last = nullptr;
  for (int y = y0; y < y1; ++y) {
    uint8_t* row = target + ptrdiff_t(p.y + y - oy) * pitch + ptrdiff_t(p.x + x0 - ox) * bytes;
    const int source = int(shownby(y, p.height, fh));
    if (source == lastsource) {
      std::memcpy(row, last, span);
      continue;
    }
    const uint16_t* from = gFrame.pixels.data() + size_t(source) * size_t(fw);
    uint8_t* to = row;
    switch (bytes) {
      case 4:
        for (int x = x0; x < x1; ++x, to += 4) {
          const uint32_t c = colours[from[columns[x]]];
          std::memcpy(to, &c, 4);
        }
        break;
      case 2:
        for (int x = x0; x < x1; ++x, to += 2) {
          const uint16_t c = uint16_t(colours[from[columns[x]]]);
          std::memcpy(to, &c, 2);
        }
        break;
      default:
        // Pixels of 3 bytes (or 1) are stored lowest byte first.
        for (int x = x0; x < x1; ++x, to += bytes) {
          const uint32_t c = colours[from[columns[x]]];
          for (int b = 0; b < bytes; ++b) to[b] = uint8_t(c >> (8 * b));
        }
        break;
    }
    lastsource = source;
    last = row;
  }
  return SDL_Rect{p.x + x0 - ox, p.y + y0 - oy, x1 - x0, y1 - y0};
}

// The changed tiles as rectangles of the frame: each tile row's runs, a run
// grown downwards while the rows below repeat it. Frame lock held.
void dirtyrects(std::vector<SDL_Rect>* out) {
  out->clear();
  SDL_Rect all{INT32_MAX, INT32_MAX, 0, 0};
  int allx1 = 0, ally1 = 0;
  bool many = false;
  for (int ty = 0; ty < gFrame.tilesy; ++ty) {
    const uint8_t* row = gFrame.dirty.data() + size_t(ty) * size_t(gFrame.tilesx);
    for (int tx = 0; tx < gFrame.tilesx;) {
      if (!row[tx]) {
        ++tx;
        continue;
      }
      const int from = tx;
      while (tx < gFrame.tilesx && row[tx]) ++tx;
      const int x = from * kTile, y = ty * kTile;
      const SDL_Rect r{x, y, std::min(tx * kTile, gFrame.width) - x, std::min(y + kTile, gFrame.height) - y};
      all.x = std::min(all.x, r.x);
      all.y = std::min(all.y, r.y);
      allx1 = std::max(allx1, r.x + r.w);
      ally1 = std::max(ally1, r.y + r.h);
      if (many) continue;
      bool grown = false;
      for (SDL_Rect& o : *out)
        if (o.x == r.x && o.w == r.w && o.y + o.h == r.y) {
          o.h += r.h;
          grown = true;
          break;
        }
      if (!grown) out->push_back(r);
      many = out->size() > kMostRects;
    }
  }
  if (many) *out = {SDL_Rect{all.x, all.y, allx1 - all.x, ally1 - all.y}};
}

// What changed is in the window's hands now. Frame lock held.
void forgetchanges() {
  std::fill(gFrame.dirty.begin(), gFrame.dirty.end(), 0);
  gFrame.anydirty = false;
  gFrame.whole = false;
}

void droprenderer() {
  if (gPresenter.ximage) endxpicture();
  gPresenter.ximage = false;
  if (gPresenter.texture) SDL_DestroyTexture(gPresenter.texture);
  if (gPresenter.renderer) SDL_DestroyRenderer(gPresenter.renderer);
  gPresenter.texture = nullptr;
  gPresenter.renderer = nullptr;
  gPresenter.texw = gPresenter.texh = 0;
  gPresenter.window = nullptr;
  gPresenter.handle = 0;
  gPresenter.surface = nullptr;
  gPresenter.surfw = gPresenter.surfh = 0;
  gPresenter.shownonce = false;
}

// Takes up a new SDL window: the way is chosen with the first, and named.
void startpresenter(hwnd window, SDL_Window* s) {
  droprenderer();
  gPresenter.window = s;
  gPresenter.handle = window;
  const bool first = gWay == Way::undecided;
  if (first) gWay = chooseway();
  if (gWay == Way::renderer) {
    gPresenter.renderer = SDL_CreateRenderer(s, -1, SDL_RENDERER_ACCELERATED);
    if (!gPresenter.renderer) {
      std::fprintf(stderr, "Fairmoor Links: no accelerated renderer (%s); the window surface shows the picture.\n",
                   SDL_GetError());
      gWay = Way::surface;
    } else if (first) {
      SDL_RendererInfo info{};
      SDL_GetRendererInfo(gPresenter.renderer, &info);
      std::fprintf(stderr, "Fairmoor Links: the picture is shown through SDL's accelerated renderer \"%s\".\n",
                   info.name ? info.name : "?");
    }
  }
  if (gWay == Way::ximage || (first && gWay == Way::surface && SDL_GetWindowPixelFormat(s) == SDL_PIXELFORMAT_UNKNOWN)) {
    // SDL cannot draw into such a window at all: its surface is refused.
    XPictureFormat f;
    const char* why = "";
    gPresenter.ximage = startxpicture(s, &f, &why);
    if (gPresenter.ximage) {
      colourtable(f);
      if (first)
        std::fprintf(stderr, "Fairmoor Links: the picture is shown through X images of the screen's %d-bit colours.\n",
                     f.depth);
      gWay = Way::ximage;
    } else if (first) {
      std::fprintf(stderr, "Fairmoor Links: the screen's colours (%s) cannot be shown; the window stays black.\n", why);
      gWay = Way::surface;
    }
  }
  if (gWay == Way::surface) {
    // Drawn by us into a surface of the X server's memory: without this SDL
    // would load an OpenGL stack to learn whether to use it.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (first) std::fprintf(stderr, "Fairmoor Links: the picture is shown through the window surface (software).\n");
  }
  // At most one presentation a refresh of the screen, 60 a second when the
  // screen does not tell.
  SDL_DisplayMode mode{};
  const int screen = SDL_GetWindowDisplayIndex(s);
  int hz = screen >= 0 && SDL_GetCurrentDisplayMode(screen, &mode) == 0 ? mode.refresh_rate : 0;
  if (hz < 24 || hz > 500) hz = 60;
  gPresenter.interval = 1000000u / uint64_t(hz);
  std::lock_guard<std::mutex> lk(gFrame.lock);
  gFrame.whole = true;
}

void render(hwnd window);

lresult pacerproc(hwnd w, uint32_t message, wparam wp, lparam lp) {
  if (message != WM_TIMER) return defwindowproc(w, message, wp, lp);
  killtimer(w, 1);
  if (gPresenter.handle) render(gPresenter.handle);
  return 0;
}

// Brings the render back in ms milliseconds; false when it cannot.
bool holdback(uint32_t ms) {
  if (gPresenter.pacer && !iswindow(gPresenter.pacer)) gPresenter.pacer = 0;
  if (!gPresenter.pacer) gPresenter.pacer = createwindow("display pacing", pacerproc, 0, 0, 0, 0, 0, 0);
  return gPresenter.pacer && settimer(gPresenter.pacer, 1, std::max(ms, 1u)) != 0;
}

// Draws what changed into the window surface and hands it over.
void rendersurface(SDL_Window* s, std::unique_lock<std::mutex>& lk) {
  SDL_Surface* surface = SDL_GetWindowSurface(s);
  if (!surface || !surface->pixels) {
    gFrame.whole = true;  // tried again with the next presentation
    return;
  }
  bool whole = gFrame.whole || surface != gPresenter.surface || surface->w != gPresenter.surfw ||
               surface->h != gPresenter.surfh;
  gPresenter.surface = surface;
  gPresenter.surfw = surface->w;
  gPresenter.surfh = surface->h;
  if (!colourtable(surface->format->format)) return;
  gPresenter.scaled.set(fitpicture(surface->w, surface->h, gFrame.width, gFrame.height), gFrame.width,
                        gFrame.height);
  const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  std::vector<SDL_Rect>& rects = gPresenter.rects;
  if (whole) {
    // The bars beside the picture are black.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    rects = {SDL_Rect{0, 0, gFrame.width, gFrame.height}};
  } else {
    dirtyrects(&rects);
  }
  size_t n = 0;
  for (const SDL_Rect& r : rects) {
    const SDL_Rect d = drawrect(gPresenter.scaled, r, static_cast<uint8_t*>(surface->pixels), surface->pitch, 0, 0);
    if (d.w > 0 && d.h > 0) rects[n++] = d;
  }
  rects.resize(n);
  if (locked) SDL_UnlockSurface(surface);
  forgetchanges();
  lk.unlock();
  if (whole)
    SDL_UpdateWindowSurface(s);
  else if (n > 0)
    SDL_UpdateWindowSurfaceRects(s, rects.data(), int(n));
}

// Draws what changed into the window's X image and puts it in the window.
void renderximage(SDL_Window* s, std::unique_lock<std::mutex>& lk) {
  int w = 0, h = 0;
  SDL_GetWindowSize(s, &w, &h);
  int pitch = 0;
  bool fresh = false;
  uint8_t* pixels = xpicturepixels(w, h, &pitch, &fresh);
  if (!pixels) {
    gFrame.whole = true;  // tried again with the next presentation
    return;
  }
  // A fresh image is all black: the bars beside the picture.
  const bool whole = gFrame.whole || fresh;
  gPresenter.scaled.set(fitpicture(w, h, gFrame.width, gFrame.height), gFrame.width, gFrame.height);
  std::vector<SDL_Rect>& rects = gPresenter.rects;
  if (whole)
    rects = {SDL_Rect{0, 0, gFrame.width, gFrame.height}};
  else
    dirtyrects(&rects);
  size_t n = 0;
  for (const SDL_Rect& r : rects) {
    const SDL_Rect d = drawrect(gPresenter.scaled, r, pixels, pitch, 0, 0);
    if (d.w > 0 && d.h > 0) rects[n++] = d;
  }
  rects.resize(n);
  forgetchanges();
  lk.unlock();
  std::vector<XPictureRect>& out = gPresenter.xrects;
  out.clear();
  if (whole)
    out = {XPictureRect{0, 0, w, h}};
  else
    for (const SDL_Rect& r : rects) out.push_back(XPictureRect{r.x, r.y, r.w, r.h});
  putxpicture(out.data(), int(out.size()));
}

// Uploads what changed into the texture, and has the renderer show it.
void renderaccelerated(std::unique_lock<std::mutex>& lk) {
  Presenter& p = gPresenter;
  bool whole = gFrame.whole;
  if (!p.texture || p.texw != gFrame.width || p.texh != gFrame.height) {
    if (p.texture) SDL_DestroyTexture(p.texture);
    p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, gFrame.width,
                                  gFrame.height);
    p.texw = gFrame.width;
    p.texh = gFrame.height;
    whole = true;
    if (!p.texture) return;
  }
  if (!colourtable(SDL_PIXELFORMAT_ARGB8888)) return;
  p.plain.set(PicturePlace{0, 0, gFrame.width, gFrame.height}, gFrame.width, gFrame.height);
  if (whole)
    p.rects = {SDL_Rect{0, 0, gFrame.width, gFrame.height}};
  else
    dirtyrects(&p.rects);
  for (const SDL_Rect& r : p.rects) {
    p.scratch.resize(size_t(r.w) * size_t(r.h) * 4);
    drawrect(p.plain, r, p.scratch.data(), r.w * 4, r.x, r.y);
    SDL_UpdateTexture(p.texture, &r, p.scratch.data(), r.w * 4);
  }
  forgetchanges();
  lk.unlock();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(p.renderer, &ow, &oh);
  const PicturePlace at = fitpicture(ow, oh, p.texw, p.texh);
  const SDL_Rect to{at.x, at.y, at.width, at.height};
  SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
  SDL_RenderClear(p.renderer);
  SDL_RenderCopy(p.renderer, p.texture, nullptr, &to);
  SDL_RenderPresent(p.renderer);
}

void render(hwnd window) {
  SDL_Window* s = sdlwindow(window);
  if (!s) return;
  if (gPresenter.window != s) startpresenter(window, s);
  std::unique_lock<std::mutex> lk(gFrame.lock);
  if (gFrame.width <= 0 || !(gFrame.anydirty || gFrame.whole)) {
    gFrame.posted = false;
    return;
  }
  const uint64_t now = microseconds();
  if (gPresenter.shownonce && now - gPresenter.shownat < gPresenter.interval) {
    // Shown less than a refresh ago: what came since waits for the next.
    const uint64_t wait = gPresenter.interval - (now - gPresenter.shownat);
    lk.unlock();
    if (holdback(uint32_t((wait + 999) / 1000))) return;  // still posted: the timer renders
    lk.lock();
  }
  gFrame.posted = false;
  gPresenter.shownat = now;
  gPresenter.shownonce = true;
  ++gFrame.shown;
  if (gWay == Way::renderer && gPresenter.renderer)
    renderaccelerated(lk);
  else if (gPresenter.ximage)
    renderximage(s, lk);
  else
    rendersurface(s, lk);
}

// Copies the page's rectangle into the frame, marking the tiles whose pixels
// it changes. Frame lock held.
void copyrect(const Page* page, const SDL_Rect& r) {
  const int x1 = r.x + r.w;
  const int tx0 = r.x / kTile, tx1 = (x1 - 1) / kTile;
  for (int y = r.y; y < r.y + r.h; ++y) {
    uint16_t* to = gFrame.pixels.data() + size_t(y) * size_t(gFrame.width);
    const uint8_t* row = page->pixels.data() + size_t(y) * size_t(page->pitch);
    const uint16_t* from;
    if (page->bpp == 16) {
      from = reinterpret_cast<const uint16_t*>(row);
    } else {
      gFrame.row.resize(size_t(page->width));
      for (int x = r.x; x < x1; ++x) gFrame.row[size_t(x)] = gFrame.palette[row[x]];
      from = gFrame.row.data();
    }
    if (std::memcmp(to + r.x, from + r.x, size_t(r.w) * 2) == 0) continue;
    uint8_t* tiles = gFrame.dirty.data() + size_t(y / kTile) * size_t(gFrame.tilesx);
    for (int tx = tx0; tx <= tx1; ++tx) {
      const int a = std::max(r.x, tx * kTile), b = std::min(x1, (tx + 1) * kTile);
      const size_t bytes = size_t(b - a) * 2;
      if (std::memcmp(to + a, from + a, bytes) == 0) continue;
      std::memcpy(to + a, from + a, bytes);
      tiles[tx] = 1;
      gFrame.anydirty = true;
    }
  }
}

bool present(hwnd window, const Page* page, const PresentRect* rects, int count) {
  if (!page || window == 0 || sdlwindowhandle() != window) return false;
  bool post = false;
  {
    std::lock_guard<std::mutex> lk(gFrame.lock);
    if (gFrame.width != page->width || gFrame.height != page->height) {
      gFrame.width = page->width;
      gFrame.height = page->height;
      gFrame.pixels.assign(size_t(page->width) * size_t(page->height), 0);
      gFrame.tilesx = (page->width + kTile - 1) / kTile;
      gFrame.tilesy = (page->height + kTile - 1) / kTile;
      gFrame.dirty.assign(size_t(gFrame.tilesx) * size_t(gFrame.tilesy), 0);
      gFrame.whole = true;
    }
    if (!rects) {
      copyrect(page, SDL_Rect{0, 0, page->width, page->height});
    } else {
      for (int i = 0; i < count; ++i) {
        // Sizes in 64 bits: a rectangle may reach to the largest int.
        const PresentRect& p = rects[i];
        if (p.width <= 0 || p.height <= 0) continue;
        const int64_t x1 = std::min<int64_t>(int64_t(p.x) + p.width, page->width);
        const int64_t y1 = std::min<int64_t>(int64_t(p.y) + p.height, page->height);
        const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
        if (x1 <= x0 || y1 <= y0) continue;
        copyrect(page, SDL_Rect{x0, y0, int(x1 - x0), int(y1 - y0)});
      }
    }
    gFrame.presented = true;
    ++gFrame.count;
    // Nothing changed: the window has nothing to do.
    if ((gFrame.anydirty || gFrame.whole) && !gFrame.posted) {
      gFrame.posted = true;
      post = true;
    }
  }
  if (post && !posttask(window, [window] { render(window); })) {
    std::lock_guard<std::mutex> lk(gFrame.lock);
    gFrame.posted = false;
  }
  testcontrolpresented();
  return true;
}

}  // namespace

bool presentpage(hwnd window, const Page* page) { return present(window, page, nullptr, 0); }

bool presentrects(hwnd window, const Page* page, const PresentRect* rects, int count) {
  if (count < 0 || (count > 0 && !rects)) return false;
  return present(window, page, rects, count);
}

void setpresentpalette(const uint8_t entries[256][4]) {
  std::lock_guard<std::mutex> lk(gFrame.lock);
  for (int i = 0; i < 256; ++i)
    gFrame.palette[i] = static_cast<uint16_t>(((entries[i][0] >> 3) << 11) | ((entries[i][1] >> 2) << 5) |
                                              (entries[i][2] >> 3));
}

bool lastframe(std::vector<uint16_t>* pixels, int* width, int* height) {
  std::lock_guard<std::mutex> lk(gFrame.lock);
  if (!gFrame.presented) return false;
  if (pixels) *pixels = gFrame.pixels;
  if (width) *width = gFrame.width;
  if (height) *height = gFrame.height;
  return true;
}

uint32_t presentcount() {
  std::lock_guard<std::mutex> lk(gFrame.lock);
  return gFrame.count;
}

uint32_t windowpresentcount() {
  std::lock_guard<std::mutex> lk(gFrame.lock);
  return gFrame.shown;
}

void showwholeframe(hwnd window) {
  {
    std::lock_guard<std::mutex> lk(gFrame.lock);
    if (!gFrame.presented) return;
    gFrame.whole = true;
    if (gFrame.posted) return;  // the render on its way shows it
    gFrame.posted = true;
  }
  render(window);
}

// Called by the window code on the owning thread before an SDL window goes:
// its renderer must go first.
void sdlwindowclosing(SDL_Window* window) {
  if (gPresenter.window == window) droprenderer();
  if (gPresenter.pacer) {
    destroywindow(gPresenter.pacer);
    gPresenter.pacer = 0;
  }
  // A render still on its way for it goes with the window, and so does its
  // last frame: until another window shows one there is none to read back.
  std::lock_guard<std::mutex> lk(gFrame.lock);
  gFrame.posted = false;
  gFrame.presented = false;
  gFrame.width = gFrame.height = 0;
  gFrame.pixels.clear();
  gFrame.tilesx = gFrame.tilesy = 0;
  gFrame.dirty.clear();
  gFrame.anydirty = false;
  gFrame.whole = false;
}

}  // namespace os
