#include "os/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "os/test_control.h"
#include "os/window_sdl.h"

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

namespace {

// The last presented frame (RGB565, tightly packed) and what of it the
// window's thread has yet to put on the screen.
struct Frame {
  std::mutex lock;
  int width = 0, height = 0;
  std::vector<uint16_t> pixels;
  std::vector<SDL_Rect> pending;
  bool whole = false;       // the whole frame is pending
  bool posted = false;      // a render task is on its way
  bool presented = false;
  uint32_t count = 0;
  uint16_t palette[256] = {};
};
Frame gFrame;

// Window thread only: the renderer of the SDL window and its texture.
struct Renderer {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texw = 0, texh = 0;
  // The texture's format: the window's own 32-bit one when it has one, so
  // that the copy to the window is a plain stretch and not SDL's slow
  // per-pixel conversion; the frame's 5-6-5 pixels are widened on upload.
  uint32_t format = SDL_PIXELFORMAT_RGB565;
  std::vector<uint32_t> wide;
};
Renderer gRenderer;

// Each 5-6-5 colour as 8 bits a channel (0xFFRRGGBB), the low bits copied
// from the high ones so that white stays white.
const uint32_t* widecolours() {
  static const std::unique_ptr<uint32_t[]> table = [] {
    auto t = std::make_unique<uint32_t[]>(65536);
    for (uint32_t c = 0; c < 65536; ++c) {
      const uint32_t r = c >> 11 & 31, g = c >> 5 & 63, b = c & 31;
      t[c] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    return t;
  }();
  return table.get();
}

// Uploads a rectangle of the frame into the texture; frame lock held.
void upload(const SDL_Rect& r) {
  const uint16_t* from = gFrame.pixels.data() + static_cast<size_t>(r.y) * gFrame.width + r.x;
  if (gRenderer.format == SDL_PIXELFORMAT_RGB565) {
    SDL_UpdateTexture(gRenderer.texture, &r, from, gFrame.width * 2);
    return;
  }
  const uint32_t* colours = widecolours();
  gRenderer.wide.resize(static_cast<size_t>(r.w) * r.h);
  for (int y = 0; y < r.h; ++y) {
    const uint16_t* src = from + static_cast<size_t>(y) * gFrame.width;
    uint32_t* to = gRenderer.wide.data() + static_cast<size_t>(y) * r.w;
    for (int x = 0; x < r.w; ++x) to[x] = colours[src[x]];
  }
  SDL_UpdateTexture(gRenderer.texture, &r, gRenderer.wide.data(), r.w * 4);
}

void droprenderer() {
  if (gRenderer.texture) SDL_DestroyTexture(gRenderer.texture);
  if (gRenderer.renderer) SDL_DestroyRenderer(gRenderer.renderer);
  gRenderer = Renderer{};
}

// Copies a rectangle of the page into the frame; frame lock held.
void copyrect(const Page* page, const SDL_Rect& r) {
  for (int y = r.y; y < r.y + r.h; ++y) {
    uint16_t* to = gFrame.pixels.data() + static_cast<size_t>(y) * gFrame.width + r.x;
    const uint8_t* from = page->pixels.data() + static_cast<size_t>(y) * page->pitch;
    if (page->bpp == 16) {
      std::memcpy(to, from + r.x * 2, static_cast<size_t>(r.w) * 2);
    } else {
      for (int x = 0; x < r.w; ++x) to[x] = gFrame.palette[from[r.x + x]];
    }
  }
}

void render(hwnd window) {
  SDL_Window* s = sdlwindow(window);
  if (!s) return;
  std::unique_lock<std::mutex> lk(gFrame.lock);
  gFrame.posted = false;
  if (gRenderer.window != s) {
    droprenderer();
    gRenderer.window = s;
    gRenderer.renderer = SDL_CreateRenderer(s, -1, SDL_RENDERER_SOFTWARE);
    gFrame.whole = true;
  }
  if (!gRenderer.renderer || gFrame.width <= 0) return;
  if (gRenderer.texw != gFrame.width || gRenderer.texh != gFrame.height || !gRenderer.texture) {
    if (gRenderer.texture) SDL_DestroyTexture(gRenderer.texture);
    const uint32_t own = SDL_GetWindowPixelFormat(s);
    gRenderer.format =
        own == SDL_PIXELFORMAT_RGB888 || own == SDL_PIXELFORMAT_ARGB8888 ? own : uint32_t{SDL_PIXELFORMAT_RGB565};
    gRenderer.texture = SDL_CreateTexture(gRenderer.renderer, gRenderer.format, SDL_TEXTUREACCESS_STREAMING,
                                          gFrame.width, gFrame.height);
    gRenderer.texw = gFrame.width;
    gRenderer.texh = gFrame.height;
    gFrame.whole = true;
    if (!gRenderer.texture) return;
  }
  if (gFrame.whole) {
    upload(SDL_Rect{0, 0, gFrame.width, gFrame.height});
  } else {
    for (const SDL_Rect& r : gFrame.pending) upload(r);
  }
  gFrame.pending.clear();
  gFrame.whole = false;
  lk.unlock();
  // The texture stretches over the whole window, whatever its size.
  SDL_RenderCopy(gRenderer.renderer, gRenderer.texture, nullptr, nullptr);
  SDL_RenderPresent(gRenderer.renderer);
}

bool present(hwnd window, const Page* page, const PresentRect* rects, int count) {
  if (!page || window == 0 || sdlwindowhandle() != window) return false;
  bool post = false;
  {
    std::lock_guard<std::mutex> lk(gFrame.lock);
    if (gFrame.width != page->width || gFrame.height != page->height) {
      gFrame.width = page->width;
      gFrame.height = page->height;
      gFrame.pixels.assign(static_cast<size_t>(page->width) * page->height, 0);
      gFrame.pending.clear();
      gFrame.whole = true;
    }
    auto add = [&](SDL_Rect r) {
      const int x1 = std::min(r.x + r.w, page->width), y1 = std::min(r.y + r.h, page->height);
      r.x = std::max(r.x, 0);
      r.y = std::max(r.y, 0);
      r.w = x1 - r.x;
      r.h = y1 - r.y;
      if (r.w <= 0 || r.h <= 0) return;
      copyrect(page, r);
      // Past a few dozen rectangles one upload of everything is cheaper.
      if (!gFrame.whole) {
        if (gFrame.pending.size() >= 64)
          gFrame.whole = true;
        else
          gFrame.pending.push_back(r);
      }
    };
    if (!rects) {
      add(SDL_Rect{0, 0, page->width, page->height});
      gFrame.whole = true;
      gFrame.pending.clear();
    } else {
      for (int i = 0; i < count; ++i) {
        // Sizes in 64 bits: a rectangle may reach to the largest int.
        const PresentRect& p = rects[i];
        if (p.width <= 0 || p.height <= 0) continue;
        const int64_t x1 = std::min<int64_t>(int64_t(p.x) + p.width, page->width);
        const int64_t y1 = std::min<int64_t>(int64_t(p.y) + p.height, page->height);
        const int x0 = std::max(p.x, 0), y0 = std::max(p.y, 0);
        if (x1 <= x0 || y1 <= y0) continue;
        add(SDL_Rect{x0, y0, int(x1 - x0), int(y1 - y0)});
      }
    }
    gFrame.presented = true;
    ++gFrame.count;
    if (!gFrame.posted) {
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

// Called by the window code on the owning thread before an SDL window goes:
// its renderer must go first.
void sdlwindowclosing(SDL_Window* window) {
  if (gRenderer.window == window) droprenderer();
  // A render task still queued for it goes with the window, and so does
  // its last frame: until another window shows one there is none to read
  // back.
  std::lock_guard<std::mutex> lk(gFrame.lock);
  gFrame.posted = false;
  gFrame.presented = false;
  gFrame.width = gFrame.height = 0;
  gFrame.pixels.clear();
  gFrame.pending.clear();
  gFrame.whole = false;
}

}  // namespace os
