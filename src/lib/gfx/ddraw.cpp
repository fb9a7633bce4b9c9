/*
 * Drives the screen through the os:: page calls, from opening the device to showing finished
 * pixels. Setup runs in order: initwindisplay makes the display mutex and opens the device,
 * initdisplaymodes builds the mode table, setwindisplaymode picks size and depth, and
 * configwindisplay creates the surfaces and the windows that draw into them. A successful
 * locksurface keeps the display mutex until unlocksurface, so one surface per display is open for
 * drawing at a time. Changes to the primary are recorded as a touched flag or a list of
 * rectangles, which showprimary presents and clears unless a batch is open.
 */
#include "lib/gfx/ddraw.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lib/gfx/display.h"
#include "lib/gfx/draw.h"
#include "lib/gfx/gfxmem.h"
#include "lib/gfx/grfinit.h"
#include "lib/gfx/vidwin.h"
#include "lib/gfx/window.h"
#include "lib/sys/cpu.h"
#include "lib/sys/fatal.h"
#include "lib/sys/threads.h"
#include "lib/sys/winthread.h"

// Static text naming why a setup step failed. Not every failing path sets it, so the return value
// decides and this only explains.
const char* displayfailure = nullptr;

namespace {

int gLockTraced = 1;  // set after a good lock, cleared after a failed one
int gBatch = 0;       // open presentation batches
// Holds of the display mutex outside the surface lock (batches, the page
// flip) on the primary thread. While there are any, a display rebuild would
// wait for the window thread, which waits for the mutex: it is left to the
// next lock.
int gOuterHolds = 0;

// Null until initwindisplay has installed the mutex, so that call has to come before anything here
// that locks.
Mutex* dmutex() { return displaymutex.load(); }

uint8_t modeflags(const os::DisplayModeInfo&) { return 0; }

// Fills one table slot from a listed mode; an index outside the table is ignored.
void describe(WinDisplay* d, int index, const os::DisplayModeInfo& m) {
  if (index >= 0 && d->modes && index < d->modecount) {
    ModeEntry& e = d->modes[index];
    e.width = static_cast<uint32_t>(m.width);
    e.height = static_cast<uint32_t>(m.height);
    // A reported refresh of 0 leaves the slot's earlier value standing.
    if (m.refresh) e.refresh = static_cast<uint32_t>(m.refresh);
    // A recorded mode failure survives a new description, while the remaining flags are rebuilt
    // from the device's capabilities.
    e.flags = (e.flags & MODE_FAILED) | d->caps | modeflags(m);
    e.pages = static_cast<uint16_t>(1 + m.backbuffers);
    e.bpp = static_cast<uint8_t>(m.bpp);
    // Only 16-bit modes carry a separate depth: 16 bits with depth 15 is stored as 15, while an
    // 8-bit mode gets 8 whatever its depth field says.
    e.depth = static_cast<uint8_t>(m.bpp == 16 ? m.depth : m.bpp);
  }
}

// The mode in use becomes the record's, as the primary describes it.
void describecurrent(WinDisplay* d, const os::DisplayModeInfo& m) {
  if (d->modes && d->modeindex >= 0 && d->modeindex < d->modecount) {
    ModeEntry& e = d->modes[d->modeindex];
    e.flags = d->canflip ? (e.flags | DDCAP_FLIP) : (e.flags & ~DDCAP_FLIP);
  }
  d->bpp = m.bpp;
  d->depth = static_cast<uint8_t>(m.bpp == 16 ? m.depth : m.bpp);
}

// Frees a surface together with the back page chained to it. A chained surface must therefore not
// be passed here on its own as well, or it would be freed twice.
void freepages(DisplaySurface* s) {
  if (!s) return;
  if (s->attached) {
    os::destroypage(s->attached->page);
    delete s->attached;
  }
  os::destroypage(s->page);
  delete s;
}

// Shows what was drawn into the primary page since it was last shown.
// Display mutex held.
void showprimary(WinDisplay* d) {
  DisplaySurface* p = d->primary;
  // During a batch this returns without clearing anything, so the changes pile up until
  // enddisplaybatch shows them together.
  if (!p || !p->page || gBatch > 0) return;
  const os::hwnd w = d->window.load();
  if (p->touched || p->markcount < 0) {
    os::presentpage(w, p->page);
  } else if (p->markcount > 0) {
    os::PresentRect r[32];
    // Marks are kept in client coordinates, but presenting needs page coordinates. With a 640x480
    // area centred in 800x600 the offsets are 80 and 60, so a mark at 10,10 is presented at 90,70.
    for (int i = 0; i < p->markcount; ++i) {
      r[i] = p->marks[i];
      r[i].x += p->offx;
      r[i].y += p->offy;
    }
    os::presentrects(w, p->page, r, p->markcount);
  }
  p->touched = false;
  p->markcount = 0;
}

// Records a changed rectangle of a surface in client coordinates. A markcount of 0 to 32 is the
// number of rectangles held, and -1 stands for the whole page; empty rectangles and a null surface
// are ignored.
void mark(DisplaySurface* s, int x, int y, int w, int h) {
  if (!s || w <= 0 || h <= 0) return;
  if (s->markcount < 0) return;  // already the whole page
  // The 33rd rectangle does not fit, so the list gives way to a full-page present.
  if (s->markcount >= 32) {
    s->markcount = -1;
    return;
  }
  s->marks[s->markcount++] = os::PresentRect{x, y, w, h};
}

// Lock with the restore of a lost page. 0 = locked.
uint32_t locksurfacerestore(WinDisplay* d, DisplaySurface* s, uint8_t** address, int* pitch, Window* window,
                            DisplaySurface** relocked) {
  *relocked = s;
  // The usual case ends here with the surface unchanged; everything below deals with a lost page.
  // The caller holds the display mutex.
  if (os::lockpage(s->page, address, pitch) == 0) return 0;
  GFXTRACE("[DDRAW] SURFACE LOST, RESTORING\n");
  os::restorepage(s->page);
  // The other pages are restored along with this one, so that a later flip or blit does not find
  // its partner still lost.
  if (d->primary && d->primary != s && os::pagelost(d->primary->page)) os::restorepage(d->primary->page);
  if (d->primary && d->primary->attached && os::pagelost(d->primary->attached->page))
    os::restorepage(d->primary->attached->page);
  if (d->back && d->back != s && os::pagelost(d->back->page)) os::restorepage(d->back->page);
  if (os::pagelost(s->page)) {
    // Still lost: try the whole display afresh on the previous mode. That
    // frees this surface, so the window's new one is locked in its place.
    GFXTRACE("[DDRAW] restore failed, reiniting\n");
    if (!isthread(THREAD_PRIMARY) || graphicsstate != 7 || gOuterHolds > 0) return DDERR_SURFACELOST;
    // The caller's hold is given up for the rebuild and taken again afterwards, so on return the
    // caller still owes exactly one unlock.
    unlockmutex(dmutex());
    reinitdisplay();
    lockmutex(dmutex());
    // From here the old surface pointer may dangle, so the replacement is read from the window.
    // Without a window there is nothing to lock instead and the call fails.
    DisplaySurface* again = window ? window->surface : nullptr;
    if (!again || !again->page) return DDERR_SURFACELOST;
    *relocked = again;
    const int r = os::lockpage(again->page, address, pitch);
    GFXTRACE("[DDRAW] reinit lock = %x\n", r);
    if (r) return DDERR_SURFACELOST;
  } else {
    const int r = os::lockpage(s->page, address, pitch);
    GFXTRACE("[DDRAW] relock = %x\n", r);
    if (r) return DDERR_SURFACELOST;
  }
  if (d->palette) {
    for (auto& e : d->palentries) e[3] = 0;
    os::setpresentpalette(d->palentries);
    GFXTRACE("[DDRAW] reset palette entries (%d)\n", 0);
    // A first entry of 256 marks the range of changed colours as empty, because setwinpalette
    // sends nothing unless palfirst is below 256.
    d->palfirst = 256;
    d->pallast = 0xFFFF;
  }
  GFXTRACE("[DDRAW] restore done\n");
  // The hook runs with the display mutex held and the page already locked, unlike the call at the
  // end of configwindisplay.
  if (auto hook = redrawhook.load()) hook();
  return 0;
}

}  // namespace

Mutex* getdisplaymutex() { return dmutex(); }

os::hwnd getwinhandle() { return windisplay.window.load(); }

// ---- device and modes

int initwindisplay(WinDisplay* d) {
  d = displayof(d);
  // Two threads may both find no mutex and allocate one. The exchange lets a single one in, and
  // the loser frees its own.
  if (!dmutex()) {
    Mutex* m = allocmutex();
    Mutex* none = nullptr;
    if (!displaymutex.compare_exchange_strong(none, m)) freemutex(m);
  }
  const bool emulation = (displayflags.load() & 0x80) != 0;
  GFXTRACE(emulation ? "[DDRAW] create HEL\n" : "[DDRAW] create default HAL\n");
  d->ddraw = os::opendisplay(d->window.load());
  GFXTRACE("[DDRAW] DirectDrawCreate(%x) = 0x%08x, err = %d\n", emulation ? 2 : 0, d->ddraw ? 1u : 0u,
           d->ddraw ? 0 : 1);
  if (!d->ddraw) {
    displayfailure = "FAILED DirectDrawCreate";
    return 0;
  }
  // The device's abilities become DDCAP bits in d->caps, which describe later copies into the
  // entries of the mode table.
  const os::DisplayCaps c = os::displaycaps(d->ddraw);
  uint32_t caps = 0;
  if (c.bankswitched) caps |= DDCAP_BANKSWITCHED;
  if (c.vblank) caps |= DDCAP_VBI;
  if (c.threed) caps |= DDCAP_3D;
  // Drivers that report 3D with destination alignment get no blit bits.
  if (!(c.threed && c.alignboundarydest)) {
    if (c.blit) caps |= DDCAP_BLT;
    if (c.colourfill) caps |= DDCAP_BLTFILL;
    if (c.stretch) caps |= DDCAP_BLTSTRETCH;
    if (c.sysmemblit) caps |= DDCAP_BLTSYSMEM;
  }
  if (c.colourkey) caps |= DDCAP_COLOURKEY;
  if (c.flip) caps |= DDCAP_FLIP;
  d->caps = caps;
  GFXTRACE("[DDRAW] GetCaps (HAL=%08x, HEL=%08x) (err %d)\n", caps, caps, 0);
  displayfailure = nullptr;
  return 1;
}

// Rebuilds the mode table from the device and returns 0 with displayfailure set when the device,
// the window or the memory is missing. It can run again, since the old table is purged first.
int initdisplaymodes(WinDisplay* d) {
  d = displayof(d);
  if (!d->ddraw) {
    displayfailure = "DIRECTDRAW IS NOT INITIALIZED";
    return 0;
  }
  if (!d->window.load()) {
    displayfailure = "GDI WINDOW DOES NOT EXIST.";
    return 0;
  }
  GFXTRACE(d->fullscreen ? "[DDRAW] about to set fullscreen cooperative level\n"
                         : "[DDRAW] about to set windowed cooperative level\n");
  GFXTRACE("[DDRAW] have set cooperative level (err = %d)\n", 0);
  GFXTRACE("[DDRAW] Counting DDraw modes: ");
  // Without a buffer the call just gives the number of modes, which sizes the table.
  const int count = os::displaymodes(d->ddraw, nullptr, 0);
  GFXTRACE("%d modes\n", count);
  if (d->modes) gfxpurge(d->modes);
  d->modes = nullptr;
  // At least 16 slots are reserved, which leaves room if the list grows before it is read. With 10
  // modes counted and 20 listed later, 16 are stored and the search stops.
  const int capacity = std::max(count, 16);
  d->modes = static_cast<ModeEntry*>(gfxreserve("DDRAWMODES", int32_t(capacity * sizeof(ModeEntry)), 0x300, 0));
  if (!d->modes) {
    d->modecount = 0;
    displayfailure = "FAILED TO ALLOCATE MEMORY FOR MODE LIST";
    return 0;
  }
  std::memset(d->modes, 0, capacity * sizeof(ModeEntry));
  // The count is set to the full capacity for now because describe rejects slots at or beyond
  // modecount; the real number replaces it after the loop.
  d->modecount = capacity;
  // The driver may list more the second time; the table takes what fits.
  std::vector<os::DisplayModeInfo> all(static_cast<size_t>(std::max(os::displaymodes(d->ddraw, nullptr, 0), 0)));
  const int listed = os::displaymodes(d->ddraw, all.data(), static_cast<int>(all.size()));
  int stored = 0;
  // The returned count may exceed the buffer that was passed, so the loop is bounded by both.
  for (int i = 0; i < listed && i < static_cast<int>(all.size()); ++i) {
    if (stored >= capacity) {
      GFXTRACE("[DDRAW] DirectDraw lied too badly about the number of modes, must abort search.\n");
      break;
    }
    describe(d, stored, all[i]);
    GFXTRACE("[DDRAW] %c %4dx%4dx%2d(%2d) [%4d] %1d pg %c%c 4cc=%08x\n", 'N', all[i].width, all[i].height,
             all[i].bpp, d->modes[stored].depth, all[i].refresh, d->modes[stored].pages,
             d->caps & DDCAP_FLIP ? 'F' : 'D', ' ', 0);
    ++stored;
  }
  d->modecount = stored;
  GFXTRACE("[DDRAW] enumdisplaymodes %d modes, defaults %04x, err = %d\n", stored, d->caps, 0);
  d->palbytes = 768;
  d->palcount = 256;
  return 1;
}

// Returns 1 when the mode is set, 0 when it failed and -1 when the device asks for another try. In
// a window no mode is changed, and the window is just placed and sized.
int setwindisplaymode(WinDisplay* d, int index) {
  d = displayof(d);
  GFXTRACE("[DDRAW] set display mode (%d)\n", index);
  os::DisplayModeInfo now;
  const bool known = os::getdisplaymode(d->ddraw, &now);
  GFXTRACE("[DDRAW] current display mode (err %d) = %d x %d x %d\n", known ? 0 : 1, now.width, now.height, now.bpp);
  const os::hwnd win = d->window.load();
  if (!d->fullscreen) {
    // The client area is the size asked for; the window's picture is
    // scaled to whatever size the window has, so it is never read back.
    if (d->x.load() < -5000) {
      int sw = 0, sh = 0;
      os::screensize(&sw, &sh);
      d->x = (sw - d->width.load()) / 2;
      d->y = (sh - d->height.load()) / 2;
    }
    os::setwindowpos(win, d->x.load(), d->y.load(), d->width.load(), d->height.load());
    os::setlogicalsize(win, d->width.load(), d->height.load());
    // A window takes the depth of the desktop, falling back to displaydepth when the current mode
    // can't be read.
    d->bpp = known ? now.bpp : displaydepth();
    d->modeindex = index;
    return 1;
  }
  if (!d->modes) {
    GFXTRACE("[DDRAW] ddraw modes not initialized\n");
    return 0;
  }
  int w, h, bpp, refresh = 0;
  // A negative index asks for the default of 640x480 at 16 bits; an index past the table falls
  // back to entry 0.
  if (index < 0) {
    GFXTRACE("[DDRAW] trying for default display mode\n");
    w = 640;
    h = 480;
    bpp = 16;
  } else {
    if (index >= d->modecount) index = 0;
    const ModeEntry& e = d->modes[index];
    w = int(e.width);
    h = int(e.height);
    bpp = e.bpp;
    refresh = int(e.refresh);
    GFXTRACE("[DDRAW] mode parameters = %d x %d x %d\n", w, h, bpp);
  }
  // The palette is blacked out and its whole range marked as changed, so the next setwinpalette
  // sends it again.
  if (d->palette) {
    std::memset(d->palentries, 0, sizeof d->palentries);
    d->palfirst = 0;
    d->pallast = 255;
  }
  GFXTRACE("[DDRAW] calling IDirectDraw2_SetDisplayMode... ");
  const int r = os::setdisplaymode(d->ddraw, w, h, bpp, refresh);
  GFXTRACE("[DDRAW] IDirectDraw2_SetDisplayMode (err=%d)\n", r);
  // Starting from the earlier mode keeps usable numbers here if the query after the change fails.
  os::DisplayModeInfo got = now;
  os::getdisplaymode(d->ddraw, &got);
  // A smaller request than the mode set is kept and centred in it.
  if (w < got.width) {
    // Asking for 640x480 and getting 800x600 keeps the width at 640 and puts x at 80, and the
    // height branch puts y at 60. makesurface turns this position into the surface offsets.
    d->width = w;
    d->x = (got.width - w) / 2;
  } else {
    d->width = got.width;
    d->x = 0;
  }
  if (h < got.height) {
    d->height = h;
    d->y = (got.height - h) / 2;
  } else {
    d->height = got.height;
    d->y = 0;
  }
  int result;
  // Getting the size alone is not enough: a mode that comes up with another bit depth counts as
  // failed.
  if (r == os::MODE_SET && got.bpp == bpp) {
    result = 1;
    os::setlogicalsize(win, d->width.load(), d->height.load());
  } else if (r == os::MODE_RETRY) {
    // A retry is not held against the mode, so its entry isn't flagged as failed.
    result = -1;
  } else {
    if (index >= 0 && index < d->modecount) d->modes[index].flags |= MODE_FAILED;
    result = 0;
  }
  // Depth and index are recorded for failed attempts too, and so describe what the screen really
  // shows now.
  d->bpp = got.bpp;
  d->depth = static_cast<uint8_t>(got.bpp == 16 ? got.depth : got.bpp);
  d->modeindex = index;
  GFXTRACE("[DDRAW] setdisplaymode requested %dx%dx%d, and got %dx%dx%d\n", w, h, bpp, got.width, got.height, got.bpp);
  return result;
}

// Surfaces go before the device that shows them. The mutex itself is kept, and a later
// initwindisplay reuses it.
void disposewindisplay(WinDisplay* d) {
  d = displayof(d);
  // removesurfaces takes this mutex again on the same thread, so the mutex has to allow nested
  // locking.
  MutexLock lock(dmutex());
  removesurfaces(d);
  if (d->ddraw) os::closedisplay(d->ddraw);  // the desktop mode comes back
  d->ddraw = nullptr;
  d->palette = 0;
  if (d->modes) gfxpurge(d->modes);
  d->modes = nullptr;
  d->modecount = 0;
}

// ---- surfaces

DisplaySurface* makesurface(WinDisplay* d, int width, int height, int bpp, int backbuffers, int format, uint32_t caps,
                            int palette) {
  // Builds a surface with at most one back page and returns null on failure, leaving nothing
  // allocated. The caller owns the result.
  d = displayof(d);
  if (format > 0) FATAL("makesurface - ALTERNATIVE TEXTURE FORMATS NOT YET SUPPORTED.\n");
  int pw = width, ph = height, pbpp = bpp;
  int offx = 0, offy = 0;
  if (caps & SURF_PRIMARY) {
    // The primary is the whole mode; a smaller client area is centred in it.
    os::DisplayModeInfo m;
    if (d->fullscreen && os::getdisplaymode(d->ddraw, &m) && m.width >= width && m.height >= height) {
      pw = m.width;
      ph = m.height;
      offx = std::max(0, d->x.load());
      offy = std::max(0, d->y.load());
      // An offset that would push the client area off the page is dropped. For a 640-wide area in
      // an 800-wide mode, 80 is kept since 720 fits, while 200 would reach 840 and becomes 0.
      if (offx + width > pw) offx = 0;
      if (offy + height > ph) offy = 0;
    }
  } else if (d->primary) {
    // Other surfaces take the primary's pixel format instead of the one asked for, because
    // blitsurface refuses to copy between different pixel sizes.
    pbpp = d->primary->bpp;
  }
  GFXTRACE("[DDRAW] CreateSurface(%dx%dx%d %d pages)\n", pw, ph, pbpp, backbuffers + 1);
  // 15-bit pixels live in 16-bit pages; formats other than 8, 15 and 16 bits are turned down.
  const int pagebits = pbpp <= 8 ? 8 : 16;
  if (pbpp != 8 && pbpp != 15 && pbpp != 16) {
    GFXTRACE("[DDRAW] CreateSurface err=%x\n", 1);
    return nullptr;
  }
  os::Page* page = os::createpage(pw, ph, pagebits);
  os::Page* backpage = backbuffers > 0 ? os::createpage(pw, ph, pagebits) : nullptr;
  if (!page || (backbuffers > 0 && !backpage)) {
    os::destroypage(page);
    os::destroypage(backpage);
    GFXTRACE("[DDRAW] CreateSurface err=%x\n", 1);
    return nullptr;
  }
  GFXTRACE("[DDRAW] Surface created\n");
  auto* s = new DisplaySurface;
  s->page = page;
  s->width = pw;
  s->height = ph;
  s->bpp = pbpp;
  s->depth = pbpp == 16 ? (d->depth ? d->depth : 16) : pbpp;
  s->caps = caps;
  s->offx = offx;
  s->offy = offy;
  // The default transparent value for keyed blits is 255 in 8-bit surfaces and 0 in deeper ones.
  s->colourkey = pbpp <= 8 ? 255 : 0;
  (void)palette;
  if (backpage) {
    // The back page copies the front's geometry but has a page of its own. The chained flag tells
    // removesurfaces that it is freed through its owner.
    auto* b = new DisplaySurface(*s);
    b->page = backpage;
    b->caps = caps & ~SURF_PRIMARY;
    b->chained = true;
    s->attached = b;
  }
  {
    // A first lock shows that the memory can be had at all.
    MutexLock lock(dmutex());
    uint8_t* at;
    int pitch;
    if (os::lockpage(page, &at, &pitch) != 0 && !d->modex) {
      GFXTRACE("[DDRAW] CreateSurface LOCK failure (%x)\n", DDERR_SURFACELOST);
      freepages(s);
      return nullptr;
    }
    os::unlockpage(page);
  }
  return s;
}

namespace {

// Tries for a primary in steps: the memory kind asked for, then no preference, then the other
// kind, and at last a single page without flipping.
DisplaySurface* makeprimarysurface(WinDisplay* d, uint32_t caps) {
  const int w = d->width.load(), h = d->height.load();
  const int back = d->pages - 1;
  GFXTRACE("[DDRAW] trying for requested backsurface\n");
  DisplaySurface* s = makesurface(d, w, h, d->bpp, back, 0, caps, d->palette);
  if (s) return s;
  GFXTRACE("[DDRAW] trying for any backsurface\n");
  const uint32_t anymem = caps & ~(SURF_VIDEOMEMORY | SURF_SYSTEMMEMORY);
  s = makesurface(d, w, h, d->bpp, back, 0, anymem, d->palette);
  if (s) return s;
  GFXTRACE("[DDRAW] trying for other kind of backsurface\n");
  s = makesurface(d, w, h, d->bpp, back, 0, anymem | ((caps & SURF_VIDEOMEMORY) ? SURF_SYSTEMMEMORY : SURF_VIDEOMEMORY),
                  d->palette);
  if (s) return s;
  if (d->pages > 1) {
    GFXTRACE("[DDRAW] trying for nonflipping surface\n");
    // This change outlives the call: configwindisplay then sees one page and makes a separate back
    // surface or memory window if two pages were wanted.
    d->pages = 1;
    s = makesurface(d, w, h, d->bpp, 0, 0, anymem, d->palette);
  }
  return s;
}

}  // namespace

// Replaces the surfaces and windows to suit the current mode and page settings. The old ones are
// gone even when it returns 0, so earlier window and surface pointers must not be used after it.
int configwindisplay(WinDisplay* d) {
  d = displayof(d);
  GFXTRACE("[DDRAW] configwindisplay\n");
  if (d->locked) FATAL("initgraphics - CONFIG DISPLAY WHILE SURFACE LOCKED, PLEASE REPORT.\n");
  lockmutex(dmutex());
  removesurfaces(d);
  const os::DisplayCaps caps = os::displaycaps(d->ddraw);
  if (d->pageswanted == 0) d->pageswanted = 1;
  if (d->pageswanted > 2) {
    displayfailure = "ONLY 1 OR 2 VIDEO PAGES SUPPORTED.";
    unlockmutex(dmutex());
    return 0;
  }
  d->canflip = caps.flip ? 1 : 0;
  d->bankswitched = caps.bankswitched ? 1 : 0;
  uint32_t primarycaps = SURF_PRIMARY;
  // This setting forces a single primary page, while pageswanted of 2 still gets the caller a
  // separate hidden page to draw on.
  if (d->modexwanted) {
    d->libmem = 0;
    d->sysmem = 1;
    d->pageswanted = 2;
    d->pages = 1;
    primarycaps |= SURF_SYSTEMMEMORY;
  } else if (d->libmem) {
    d->sysmem = 1;
    d->blit = 1;
  }
  bool chaininsystem = false;
  if (d->pages > 1) {
    // Decides where a chained back page is requested: system memory if the device switches banks
    // and can't flip, or if system memory or blitting was chosen, and video memory otherwise.
    if (!d->canflip && d->bankswitched)
      chaininsystem = true;
    else if (d->modexwanted)
      chaininsystem = false;
    else
      chaininsystem = d->sysmem || d->blit;
    primarycaps |= chaininsystem ? SURF_SYSTEMMEMORY : SURF_VIDEOMEMORY;
  }
  if (!d->palette) d->palette = 1;
  d->palfirst = 0;
  d->pallast = 255;
  d->modex = 0;
  GFXTRACE("[DDRAW] Requested config: %s, %s\n", d->pages > 1 && !chaininsystem ? "pageflip" : "doublebuffer",
           d->libmem ? "LIBMEM" : (d->pages > 1 && !chaininsystem) ? "VRAM" : "DRAM");
  DisplaySurface* primary = makeprimarysurface(d, primarycaps);
  if (!primary) {
    displayfailure = "FAILED TO CREATE PRIMARY SURFACE";
    unlockmutex(dmutex());
    return 0;
  }
  os::DisplayModeInfo m;
  if (!os::getdisplaymode(d->ddraw, &m)) m.bpp = m.depth = d->bpp;
  // In a window the primary has its own depth, so the desktop's description is overridden.
  if (!d->fullscreen) {
    m.bpp = d->bpp;
    m.depth = d->bpp;
  }
  describecurrent(d, m);
  // makesurface ran before describecurrent settled the depth, so the surfaces are corrected here.
  primary->depth = d->depth;
  if (primary->attached) primary->attached->depth = d->depth;
  d->primary = primary;
  // The hidden page comes from one of three places: the chained page, a separate offscreen
  // surface, or, when neither exists and two pages are wanted, plain memory from createwindow.
  // pageflip has a branch for each.
  if (d->pages >= 2 && primary->attached) {
    d->back = primary->attached;
  } else if (d->pages == 1 && !d->libmem && d->pageswanted == 2) {
    DisplaySurface* back = nullptr;
    if (!d->sysmem) {
      GFXTRACE("[DDRAW] make backbuffer VRAM surface\n");
      back = makesurface(d, d->width, d->height, d->bpp, 0, 0, SURF_OFFSCREEN | SURF_VIDEOMEMORY, 0);
    }
    if (!back) {
      GFXTRACE("[DDRAW] make backbuffer DRAM surface\n");
      back = makesurface(d, d->width, d->height, d->bpp, 0, 0, SURF_OFFSCREEN | SURF_SYSTEMMEMORY, 0);
    }
    if (back) back->depth = d->depth;
    d->back = back;
  }
  const int w = d->width.load(), h = d->height.load();
  // The pitch is read from the page itself, since rows may be longer than the visible width.
  d->displaywin = makevideowindow(w, h, os::pagepitch(primary->page), d->depth, -1, nullptr, primary);
  if (d->back) {
    d->hiddenwin = makevideowindow(w, h, os::pagepitch(d->back->page), d->depth, -2, nullptr, d->back);
  } else if (d->pageswanted == 2) {
    d->hiddenwin = createwindow(w, h, d->depth, d->memtype);
  } else {
    d->hiddenwin = nullptr;
  }
  if (!d->scratch) d->scratch = createwindow(8, 4, d->depth, 0);
  // The global window pointers follow the main display alone; other displays keep theirs in their
  // own record.
  if (d == &windisplay) {
    gdisplaywindow = d->displaywin;
    ghiddenwindow = d->hiddenwin;
    gscratchwindow = d->scratch;
  }
  GFXTRACE("[DDRAW] New video mode: %3dx%3dx%2d(%2d) [%4d] %1dpg %c%c%c%c\n", w, h, d->bpp, d->depth,
           os::pagepitch(primary->page), d->pageswanted, d->modex ? 'X' : ' ',
           d->libmem ? 'L' : chaininsystem ? 'D' : 'V', d->blit ? 'B' : ' ', d->pages > 1 ? 'F' : ' ');
  // A clean page to start from.
  os::presentpage(d->window.load(), primary->page);
  // The mutex is given up before the hook runs, so redrawing doesn't happen under this function's
  // hold.
  unlockmutex(dmutex());
  if (auto hook = redrawhook.load()) hook();
  return 1;
}

void removesurfaces(WinDisplay* d) {
  d = displayof(d);
  GFXTRACE("[DDRAW] removing previous surfaces & windows\n");
  MutexLock lock(dmutex());
  // A surface still locked is closed without being shown. Its hold on the mutex is released here
  // in addition to the one this function takes and drops for itself.
  if (d->locked) {
    os::unlockpage(d->locked->page);
    d->locked = nullptr;
    d->lockedaddress = nullptr;
    unlockmutex(dmutex());  // the lock's own hold
  }
  if (d->hiddenwin) {
    // A hidden window with a surface is a view of a page, and one without was made by
    // createwindow, so each has its own disposal call. Both go before the pages they may point
    // into.
    if (d->hiddenwin->surface)
      disposevideowindow(d->hiddenwin);
    else
      disposewindow(d->hiddenwin);
  }
  if (d->displaywin) disposevideowindow(d->displaywin);
  if (d->scratch) disposewindow(d->scratch);
  d->hiddenwin = d->displaywin = d->scratch = nullptr;
  if (d == &windisplay) gdisplaywindow = ghiddenwindow = gscratchwindow = nullptr;
  if (d->back && d->back->chained) d->back = nullptr;  // goes with the primary
  freepages(d->back);
  freepages(d->primary);
  d->back = d->primary = nullptr;
  GFXTRACE("[DDRAW] old video system destroyed\n");
}

// Returns 1 with the surface open and the mutex held, or 0 with neither. The window, if given, is
// pointed at the surface's pixels.
int locksurface(WinDisplay* d, DisplaySurface* s, Window* window) {
  d = displayof(d);
  // Locking the same surface again takes no second hold, so a single unlocksurface still balances
  // it.
  if (s && d->locked == s) {
    if (window) updatevideowindow(window, os::pagepitch(s->page), d->lockedaddress);
    return 1;
  }
  if (d->locked) unlocksurface(d);
  // A null surface just ends the current lock, and that counts as success.
  if (!s) return 1;
  lockmutex(dmutex());
  uint8_t* at = nullptr;
  int pitch = 0;
  uint32_t err;
  if (d->fullscreen && !displayready()) {
    err = DDERR_NOTREADY;
  } else {
    DisplaySurface* got = s;
    err = locksurfacerestore(d, s, &at, &pitch, window, &got);
    s = got;
  }
  if (err) {
    // A run of failures is traced once, and the next success is traced as the recovery.
    if (gLockTraced) GFXTRACE("[DDRAW] locksurface - FAILED TO LOCK SURFACE (%08x)\n", err);
    gLockTraced = 0;
    d->locked = nullptr;
    d->lockedaddress = nullptr;
    unlockmutex(dmutex());
    return 0;
  }
  if (!gLockTraced) GFXTRACE("[DDRAW] locksurface - RESTORED\n");
  gLockTraced = 1;
  // Moves from the page's corner to the client area. With offsets 80,60, 16-bit pixels and a pitch
  // of 1600 that adds 60*1600 + 80*2 = 96160 bytes.
  at += static_cast<ptrdiff_t>(s->offy) * pitch + s->offx * ((s->bpp + 7) / 8);
  d->locked = s;
  d->lockedaddress = at;
  // What gets drawn under a lock is unknown, so the whole page counts as changed. In a batch the
  // caller reports its rectangles through markdisplayrect instead.
  if (s == d->primary && gBatch == 0) s->touched = true;
  if (window) updatevideowindow(window, pitch, at);
  return 1;
}

void unlocksurface(WinDisplay* d) {
  d = displayof(d);
  if (!d->locked) return;
  os::unlockpage(d->locked->page);
  // Remembered before the lock is cleared, because the page has to be unlocked first and shown
  // after, still under the mutex.
  const bool shown = d->locked == d->primary;
  d->locked = nullptr;
  d->lockedaddress = nullptr;
  if (shown) showprimary(d);
  unlockmutex(dmutex());
}

// Lets other threads reach the display in the middle of a long drawing. It returns 1 only if the
// pixels are still at the same address, as the drawing code may hold pointers into them.
int relocksurface(WinDisplay* d) {
  d = displayof(d);
  DisplaySurface* s = d->locked;
  if (!s) return 1;
  uint8_t* before = d->lockedaddress;
  os::unlockpage(s->page);
  unlockmutex(dmutex());
  lockmutex(dmutex());  // whoever waited for the display gets in here
  uint8_t* at = nullptr;
  int pitch = 0;
  DisplaySurface* got = s;
  if (locksurfacerestore(d, s, &at, &pitch, nullptr, &got) == 0) {
    at += static_cast<ptrdiff_t>(s->offy) * pitch + s->offx * ((s->bpp + 7) / 8);
    if (at == before) return 1;
    os::unlockpage(s->page);
  }
  d->locked = nullptr;
  d->lockedaddress = nullptr;
  // On failure the mutex is no longer held, and drawing is redirected to the small scratch window.
  unlockmutex(dmutex());
  // The drawing in progress goes nowhere.
  if (d->scratch) currentwindow = *d->scratch;
  GFXTRACE("relocksurface failed\n");
  return 0;
}

void setwinpalette(WinDisplay* d) {
  d = displayof(d);
  if (d->locked) FATAL("setwinpalette - SURFACE MAY NOT BE LOCKED DURING SETPALETTE.\n");
  if (!d->palette || d->bpp > 8) return;
  GFXTRACE("[DDRAW] setwinpalette\n");
  // The changed range only decides whether to send; the full table goes out whenever it isn't
  // empty.
  if (d->palfirst < 256 && d->pallast >= d->palfirst) {
    os::setpresentpalette(d->palentries);
    GFXTRACE("[DDRAW] set entries (%d, %d); err=%d\n", d->palfirst, d->pallast - d->palfirst + 1, 0);
  }
  d->palfirst = 256;
  d->pallast = 0xFFFF;
}

void pageflip() {
  WinDisplay* d = &windisplay;
  releasewindow();
  MutexLock lock(dmutex());
  // Keeps a lost page from starting a display rebuild while the mutex is held here. Being declared
  // after the lock, it is undone on each return path before the mutex is released.
  struct Hold {
    Hold() { ++gOuterHolds; }
    ~Hold() { --gOuterHolds; }
  } hold;
  // A lost primary skips this flip; the next lock is what restores it.
  if (!d->primary || os::pagelost(d->primary->page) || !d->hiddenwin) return;
  if (d->pages >= 2 && d->primary->attached) {
    if (d->locked) unlocksurface(d);
    // The pages trade places while the surface records stay put, so d->primary and d->back keep
    // their roles and the windows remain attached to the same surfaces.
    os::swappages(d->primary->page, d->primary->attached->page);
    d->primary->touched = true;
    showprimary(d);
  } else if (d->back) {
    blitsurface(d->back, 0, 0, d->width, d->height, d->primary, 0, 0, d->width, d->height, 0);
  } else {
    if (d->modex) FATAL("pageflip - SHOULD NOT GET HERE IN MODEX.\n");
    // The hidden window is plain memory here, with no surface to blit from, so its pixels are
    // drawn into the display window at 0,0.
    const uint8_t* src = d->hiddenwin->base;
    displaywindow();
    if (cpummx.load())
      putshapemmx(src, 0, 0);
    else
      putshapefast(src, 0, 0);
    releasewindow();
  }
}

// Reports the full page, including any border around the client area, and the address is the
// page's own corner without the offsets. A null or lost surface gives zeros and a return of 0;
// output pointers may be null.
int getsurfaceinfo(DisplaySurface* s, int* width, int* height, int* depth, int* pitch, uint8_t** address) {
  int w = 0, h = 0, dp = 0, p = 0;
  uint8_t* a = nullptr;
  if (s && s->page && !os::pagelost(s->page)) {
    w = s->width;
    h = s->height;
    dp = s->depth;
    p = os::pagepitch(s->page);
    uint8_t* at;
    int pp;
    // The page's memory stays put while it is not flipped.
    if (os::pagelocked(s->page)) {
      os::lockpage(s->page, &at, &pp);
    } else {
      os::lockpage(s->page, &at, &pp);
      os::unlockpage(s->page);
    }
    a = at;
  }
  if (width) *width = w;
  if (height) *height = h;
  if (depth) *depth = dp;
  if (pitch) *pitch = p;
  if (address) *address = a;
  return s && w ? 1 : 0;
}

namespace {

// Direct access to a surface's pixels for a blit; false when lost.
bool pixelsof(DisplaySurface* s, uint8_t** at, int* pitch) {
  if (!s || !s->page) return false;
  const bool was = os::pagelocked(s->page);
  if (os::lockpage(s->page, at, pitch) != 0) return false;
  // A lock that was there before belongs to someone else and must outlast this call. The address
  // is used after unlocking, so callers keep the display mutex while they work on the pixels.
  if (!was) os::unlockpage(s->page);
  return true;
}

}  // namespace

int fillsurface(DisplaySurface* s, int x, int y, int width, int height, uint32_t colour) {
  MutexLock lock(dmutex());
  uint8_t* at;
  int pitch;
  if (!pixelsof(s, &at, &pitch)) return 0;
  // The unshifted rectangle is kept for mark, since showprimary adds the offsets itself.
  const int bx = x, by = y, bw = width, bh = height;
  x += s->offx;
  y += s->offy;
  // The far edges are worked out before the near ones are clamped. With no offset, x = -5 and
  // width 10 give x1 = 5 and then x = 0, so 5 columns are filled and not 10.
  const int x1 = std::min(x + width, s->width), y1 = std::min(y + height, s->height);
  x = std::max(x, 0);
  y = std::max(y, 0);
  const int bytes = (s->bpp + 7) / 8;
  for (int yy = y; yy < y1; ++yy)
    for (int xx = x; xx < x1; ++xx) {
      uint8_t* p = at + yy * pitch + xx * bytes;
      if (bytes == 1)
        *p = static_cast<uint8_t>(colour);
      else
        std::memcpy(p, &colour, 2);
    }
  WinDisplay* d = &windisplay;
  if (s == d->primary) {
    mark(s, bx, by, bw, bh);
    showprimary(d);
  }
  return 1;
}

// Copies a rectangle with optional scaling, mirroring, quarter turns and a transparent colour,
// clipping to both pages. It returns 0 for empty sizes, unreachable pixels or differing pixel
// sizes.
int blitsurface(DisplaySurface* src, int sx, int sy, int sw, int sh, DisplaySurface* dst, int dx, int dy, int dw,
                int dh, uint32_t options) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return 0;
  MutexLock lock(dmutex());
  uint8_t *sa, *da;
  int sp, dp;
  if (!pixelsof(src, &sa, &sp) || !pixelsof(dst, &da, &dp)) return 0;
  const int bx = dx, by = dy;
  sx += src->offx;
  sy += src->offy;
  dx += dst->offx;
  dy += dst->offy;
  const int bytes = (dst->bpp + 7) / 8;
  if ((src->bpp + 7) / 8 != bytes) return 0;
  const bool keyed = (options & 0x10) != 0;
  // The two low option bits give the turn: 1 is 90 degrees, 2 is 180 and both together are 270.
  const int rot = (options & 3) == 3 ? 270 : (options & 2) ? 180 : (options & 1) ? 90 : 0;
  const bool mirrorx = (options & 4) != 0, mirrory = (options & 8) != 0;
  const bool plain = rot == 0 && !mirrorx && !mirrory && !keyed && sw == dw && sh == dh;
  // Rotations by a quarter turn exchange the source's axes.
  const bool swapaxes = rot == 90 || rot == 270;
  // A 4x2 source turned by 90 degrees is treated as 2 wide and 4 high. The 64-bit type keeps the
  // scaling products from overflowing.
  const int64_t aw = swapaxes ? sh : sw, ah = swapaxes ? sw : sh;
  for (int v = 0; v < dh; ++v) {
    const int ty = dy + v;
    if (ty < 0 || ty >= dst->height) continue;
    uint8_t* drow = da + static_cast<ptrdiff_t>(ty) * dp;
    if (plain) {
      const int syy = sy + v;
      if (syy < 0 || syy >= src->height) continue;
      int x0 = 0, n = dw;
      if (dx < 0) x0 = -dx;
      if (sx + x0 < 0) x0 = -sx;
      // n is the end column and x0 the first one, both relative to the rectangle. With dx = -4, sx
      // = 0 and a width of 10 that fits, x0 is 4 and n is 10, so 6 pixels are copied.
      n = std::min({dw, dst->width - dx, src->width - sx});
      if (n <= x0) continue;
      std::memmove(drow + (dx + x0) * bytes, sa + static_cast<ptrdiff_t>(syy) * sp + (sx + x0) * bytes,
                   static_cast<size_t>(n - x0) * bytes);
      continue;
    }
    for (int u = 0; u < dw; ++u) {
      const int tx = dx + u;
      if (tx < 0 || tx >= dst->width) continue;
      // Position in the (rotated) source, scaled to its size.
      int a = static_cast<int>(u * aw / dw), b = static_cast<int>(v * ah / dh);
      if (mirrorx) a = static_cast<int>(aw - 1 - a);
      if (mirrory) b = static_cast<int>(ah - 1 - b);
      int px, py;
      switch (rot) {
        // For a 4x2 source, target 0,0 reads source 0,1 and target 1,0 reads source 0,0, so the
        // left column becomes the top row: a clockwise turn. Mirroring has been applied before
        // this.
        case 90: px = b; py = sh - 1 - a; break;
        case 180: px = sw - 1 - a; py = sh - 1 - b; break;
        case 270: px = sw - 1 - b; py = a; break;
        default: px = a; py = b; break;
      }
      px += sx;
      py += sy;
      if (px < 0 || px >= src->width || py < 0 || py >= src->height) continue;
      const uint8_t* sp8 = sa + static_cast<ptrdiff_t>(py) * sp + px * bytes;
      uint32_t value = bytes == 1 ? sp8[0] : uint32_t(sp8[0] | (sp8[1] << 8));
      // Transparency is judged by the source surface's key, and matching pixels leave the target
      // as it was.
      if (keyed && value == src->colourkey) continue;
      std::memcpy(drow + tx * bytes, sp8, bytes);
    }
  }
  WinDisplay* d = &windisplay;
  if (dst == d->primary) {
    mark(dst, bx, by, dw, dh);
    showprimary(d);
  }
  return 1;
}

// Pages need no pinning here, so this pair just reports whether there is a surface.
int pagelocksurface(DisplaySurface* s) { return s ? 1 : 0; }
int pageunlocksurface(DisplaySurface* s) { return s ? 1 : 0; }

// The right and bottom edges are exclusive: 10 to 20 marks 10 columns. Nothing is shown yet; the
// rectangle waits for the next showprimary.
void markdisplayrect(int x0, int y0, int x1, int y1) {
  WinDisplay* d = &windisplay;
  MutexLock lock(dmutex());
  mark(d->primary, x0, y0, x1 - x0, y1 - y0);
}

// Holds the mutex until the matching enddisplaybatch, which must run on the same thread. Batches
// nest, and the outermost end does the showing.
void begindisplaybatch() {
  lockmutex(dmutex());
  ++gBatch;
  ++gOuterHolds;
}

void enddisplaybatch() {
  if (gOuterHolds > 0) --gOuterHolds;
  // Showing comes before the mutex is released, so no other thread can draw in between.
  if (gBatch > 0 && --gBatch == 0) {
    WinDisplay* d = &windisplay;
    // A primary still locked is shown when its lock ends.
    if (d->locked != d->primary) showprimary(d);
  }
  unlockmutex(dmutex());
}
