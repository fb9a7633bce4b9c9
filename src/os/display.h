// The display of the os layer: a short list of 16-bit modes, a mode switch,
// pages of pixels in memory that can be locked for drawing, and the
// presentation of a page (or of rectangles of it) in the SDL window, scaled
// to fit the window keeping its shape (black bars beside it).
//
// Only what changed reaches the window, at most once a refresh of the
// screen: a presentation copies the pixels and marks what they changed, and
// the window's thread hands those parts over, through SDL's window surface
// (drawn here, without loading a graphics stack) or, where the machine has
// a graphics processor, through an accelerated renderer; the way is chosen
// with the first window and named on standard error.
//
// There is no video memory and no exclusive screen here: the mode switch
// only changes the size the window shows, a page never goes away unless a
// test takes it, and with SDL's dummy driver everything works the same
// without a screen. A test can read back the last presented frame and can
// replace the driver's answers (modes, mode switch, capabilities).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "os/window.h"

namespace os {

struct DisplayModeInfo {
  int width = 0;
  int height = 0;
  int bpp = 16;         // bits per pixel of the pixel format
  int depth = 16;       // red + green + blue mask bits (15 for 5-5-5), else bpp
  int refresh = 0;      // Hz, 0 when not known
  int backbuffers = 1;  // pages the mode can flip through, less the visible one
};

// Results of setdisplaymode.
constexpr int MODE_SET = 1;
constexpr int MODE_REFUSED = 0;
constexpr int MODE_RETRY = -1;  // not now (another program has the screen)

struct DisplayCaps {
  bool flip = true;  // pages can be flipped
  bool bankswitched = false;
  bool blit = true;
  bool colourfill = true;
  bool stretch = true;
  bool sysmemblit = true;
  bool colourkey = true;
  bool threed = false;
  bool vblank = false;
  bool alignboundarydest = false;
};

// What the driver answers. The default: 640 x 480, 800 x 600 and 1024 x 768
// at 16 bits (5-6-5), every switch to one of them succeeds.
struct DisplayDriver {
  std::vector<DisplayModeInfo> modes;
  // Asked for a mode switch: returns MODE_SET, MODE_REFUSED or MODE_RETRY,
  // and the mode it set. Null: the default answer.
  std::function<int(const DisplayModeInfo& asked, DisplayModeInfo* set)> setmode;
  DisplayCaps caps;
};
// Tests: replaces the driver; null puts the default one back.
void setdisplaydriver(const DisplayDriver* driver);

// The display device of a window (the thread that owns the window uses it).
struct DisplayDevice;
DisplayDevice* opendisplay(hwnd window);
void closedisplay(DisplayDevice* device);  // puts the desktop mode back
DisplayCaps displaycaps(DisplayDevice* device);
// Copies up to capacity modes into out (out may be null); returns how many
// modes the driver has.
int displaymodes(DisplayDevice* device, DisplayModeInfo* out, int capacity);
int setdisplaymode(DisplayDevice* device, int width, int height, int bpp, int refresh);
// The mode in use: the last one set, else the desktop's.
bool getdisplaymode(DisplayDevice* device, DisplayModeInfo* mode);

// Pages: pixels in memory, 8 or 16 bits per pixel (RGB565), rows of pitch
// bytes. Any thread; the caller serialises its use of a page.
struct Page;
Page* createpage(int width, int height, int bpp);
void destroypage(Page* page);
int pagewidth(const Page* page);
int pageheight(const Page* page);
int pagebpp(const Page* page);
int pagepitch(const Page* page);
// 0 and the address of pixel (0, 0) and the pitch; PAGE_LOST while the page
// is lost (nothing is written then).
constexpr int PAGE_LOST = 1;
int lockpage(Page* page, uint8_t** address, int* pitch);
void unlockpage(Page* page);
bool pagelocked(const Page* page);
bool pagelost(const Page* page);
// Gives the page back after a loss; false (still lost) while it cannot be.
bool restorepage(Page* page);
// Tests: the page is lost, and restorepage fails that many times first.
void losepage(Page* page, int failedrestores = 0);
// A flip: the two pages exchange their pixels.
void swappages(Page* a, Page* b);

// Presents the page in the window; presentrects only the rectangles given
// (x, y, width, height; clipped to the page). The pixels are copied before
// the call returns, so the page may be drawn again at once; the window's
// thread puts what they changed on the screen (at once when called on that
// thread, unless the window showed a frame less than a refresh ago: then
// with the next refresh, together with whatever comes meanwhile).
// 8-bit pages go through the palette below. False when the window has no
// SDL window.
struct PresentRect {
  int x, y, width, height;
};
bool presentpage(hwnd window, const Page* page);
bool presentrects(hwnd window, const Page* page, const PresentRect* rects, int count);
// Palette of 8-bit pages: 256 entries of red, green, blue, flags bytes.
void setpresentpalette(const uint8_t entries[256][4]);

// The last presented frame, as RGB565 (tests). False when none was presented
// to the window there is now (the frame goes with its window).
bool lastframe(std::vector<uint16_t>* pixels, int* width, int* height);
// Counts every presentation (tests).
uint32_t presentcount();
// Counts the presentations that the window made (tests).
uint32_t windowpresentcount();

// Where a picture of picturew x pictureh lies in a window of windoww x
// windowh: as large as fits with its shape kept, centred.
struct PicturePlace {
  int x, y, width, height;
};
PicturePlace fitpicture(int windoww, int windowh, int picturew, int pictureh);
// A window point to the picture's pixel it shows (outside the picture for a
// point on a bar, as for one outside the window), and a picture pixel to the
// middle of the window pixels that show it.
void windowtopicture(int windoww, int windowh, int picturew, int pictureh, int* x, int* y);
void picturetowindow(int windoww, int windowh, int picturew, int pictureh, int* x, int* y);

}  // namespace os
