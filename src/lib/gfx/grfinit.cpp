/*
 * Opens the display, picks a mode and puts everything away again, with callers on one side and
 * handlers on the window thread on the other. setgraphicsmode runs initgraphics, initddrawgraphics
 * and selectddrawmode in that order, as each relies on what the one before left in windisplay.
 * Device work goes through grfrequest, which sends a message and polls grfop_pending until a lib_
 * handler writes 0, or -1 to have the request sent again. The outcome travels in gFailure, where
 * null means success.
 */
#include "lib/gfx/grfinit.h"

#include <atomic>

#include "lib/gfx/ddraw.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/sys/fatal.h"
#include "lib/sys/memman.h"
#include "lib/sys/threads.h"
#include "lib/sys/timer.h"
#include "lib/sys/winthread.h"

int displaypages = 2;
int graphicsstate = 0;
std::atomic<int> grfop_pending{0};

namespace {

bool gExitRegistered = false;
// -1 until the first initgraphics, so that call reports no change.
int gLastFullscreen = -1;

// The failure text is written on the window thread and read by the waiting
// caller, so it travels through an atomic.
std::atomic<const char*> gFailure{nullptr};

// In a handler this must come before grfop_pending is set to 0: the waiting grfrequest reads
// gFailure as soon as it sees the 0.
void setfailure(const char* text) {
  displayfailure = text;
  gFailure.store(text);
}

// Overwrites displaypages with the count of windows obtained, which the next initgraphics takes as
// the wish: a start that asked for 2 and got 1 asks for 1 next time unless the caller sets it
// anew.
void copydisplaystate(WinDisplay* d) {
  displaypages = (d->displaywin ? 1 : 0) + (d->hiddenwin ? 1 : 0);
  displaywidth = d->width.load();
  displayheight = d->height.load();
  releasewindow();
}

// A request postponed because the display is in the background waits for it
// to come in front, so the window asks for that itself: another program's
// window that took the focus while ours started (several started together)
// would never give it back, and the start would wait for good.
void bringforward(os::hwnd window) {
  if (!window) return;
  os::showwindow(window, os::SW_RESTORE);
  os::setforegroundwindow(window);
}

// Ends drawing on the primary thread before a fatal error's box, the exit
// prompt or the exit a closed window forces: a surface left locked would
// hold the display mutex, under which the window thread paints, and the
// exit list would find the display still locked.
void enddrawing() {
  if (graphicsstate) releasewindow();
}

// A refused message is fatal because grfop_pending would stay 1 and grfrequest would poll for an
// answer that cannot come.
void sendrequest(uint32_t message, os::lparam lp) {
  if (!sendwinmessage(message, lp, 0, 0)) FATAL("initgraphics - FAILED TO SEND MESSAGE TO WINDOW THREAD.\n");
}

}  // namespace

int displayready() { return windisplay.window.load() != 0 && displayactive.load() ? 1 : 0; }

int surfacelocked() { return windisplay.locked ? 1 : 0; }

int initgraphics() {
  if (!arenabase()) FATAL("initgraphics - INITMEMMAN REQUIRED BEFORE INITGRAPHICS\n");
  WinDisplay* d = &windisplay;
  const int flags = displayflags.load();
  const int full = flags & 1;
  const int changed = gLastFullscreen >= 0 && gLastFullscreen != full ? 1 : 0;
  gLastFullscreen = full;
  d->fullscreen = static_cast<uint8_t>(full);
  if (flags & 0x10) {
    d->libmem = d->sysmem = d->blit = 0;
    d->modexwanted = 1;
    d->pageswanted = 2;
    d->pages = 2;
  } else {
    d->libmem = (flags & 8) ? 1 : 0;
    d->sysmem = (flags & 2) ? 1 : 0;
    d->blit = (flags & 4) ? 1 : 0;
    d->modexwanted = 0;
    // Clamped before the cast to a byte: 300 becomes 255 instead of wrapping to 44.
    d->pageswanted = static_cast<uint8_t>(displaypages < 0 ? 0 : displaypages > 255 ? 255 : displaypages);
    d->pages = ((flags & 0x40) || d->libmem) ? 1 : d->pageswanted;
  }
  d->memtype = 0;
  if (graphicsstate != 7) {
    if (!rowpoolexists()) initrow();
    // restoregraphics puts the state back to 0, so this block can run again; the flag keeps the
    // exit function from being registered twice.
    if (!gExitRegistered) {
      gExitRegistered = true;
      onexit(restoregraphics);
      enddrawinghook.store(enddrawing);
    }
    graphicsstate = 7;
  }
  releasewindow();
  return changed;
}

// Takes the result of initgraphics. A display that exists and kept its full-screen setting is
// reused without a request; otherwise the window is opened first, because its thread has to
// answer. Returns 1 on success, 0 on failure.
int initddrawgraphics(int changed) {
  WinDisplay* d = &windisplay;
  setmsghandler(WM_LIB_INITGRAPHICS, lib_initgraphics);
  setmsghandler(WM_LIB_SETDISPLAYMODE, lib_setdisplaymode);
  const bool existed = d->ddraw != nullptr && d->window.load() != 0;
  if (!existed && d->fullscreen) {
    GFXTRACE("[INIT] first init fullscreen\n");
    if (d->width.load() == 0) d->width = 640;
    if (d->height.load() == 0) d->height = 480;
  }
  const char* failure = nullptr;
  if (!existed || changed) {
    GFXTRACE("[INIT] opening window\n");
    if (!openmainwindow(d->width.load(), d->height.load(), d->fullscreen)) {
      failure = "OPEN";
      setfailure(failure);
    } else {
      failure = grfrequest(WM_LIB_INITGRAPHICS, 0);
    }
  }
  if (failure) {
    GFXTRACE("[INIT] initddrawgraphics failed = %s\n", failure);
    return 0;
  }
  return 1;
}

// Blocks without a time limit until the request is answered. The pending flag and a default
// failure text are written before the message goes out, so that a quick answer is not overwritten.
const char* grfrequest(uint32_t message, os::lparam lp) {
  grfop_pending = 1;
  setfailure("SEND");
  releasewindow();
  GFXTRACE("[INIT] send ddraw request %d %d\n", int(message), int(lp));
  sendrequest(message, lp);
  GFXTRACE("[INIT] sent message\n");
  const bool primary = isthread(THREAD_PRIMARY) != 0;
  int waits = 0;
  while (grfop_pending.load() != 0) {
    threadsleep(1);
    if (primary) systemtask(0);
    if (grfop_pending.load() == -1) {
      threadsleep(100);
      if (displayready()) {
        GFXTRACE("[INIT] postponed, retrying\n");
        // Set before sending, since the handler may answer before sendrequest returns.
        grfop_pending = 1;
        sendrequest(message, lp);
      } else {
        GFXTRACE("[INIT] postponed, waiting\n");
        // A window made after the window thread asked for the front (another
        // program starting) takes the focus again; ask again about once a second.
        if (++waits % 10 == 0) bringforward(windisplay.window.load());
      }
    } else if (grfop_pending.load() == 1 && windisplay.window.load() == 0) {
      // The window thread is gone: nobody will answer.
      grfop_pending = 0;
      setfailure("SEND");
      break;
    }
    GFXTRACE("[INIT] grfop_pending = %d\n", grfop_pending.load());
  }
  const char* failure = gFailure.load();
  GFXTRACE("[INIT] message processed (%s)\n", failure ? failure : "okay");
  return failure;
}

int lib_initgraphics(WinDisplay* d, os::hwnd window, uint32_t, os::wparam, os::lparam, os::lresult* result) {
  d = displayof(d);
  GFXTRACE("[INIT] lib_initgraphics\n");
  *result = 0;
  if (displayready()) {
    if (d->ddraw) disposewindisplay(d);
    if (initwindisplay(d) && initdisplaymodes(d)) setfailure(nullptr);
    else setfailure(displayfailure);
    // The window thread puts the display away when it stops.
    disposedisplayhook.store(disposewindisplay);
    // The 0 releases the waiting caller, so the failure text and the hook have to be in place by
    // now.
    grfop_pending = 0;
  } else {
    bringforward(window);
    grfop_pending = -1;
  }
  return 1;
}

int lib_setdisplaymode(WinDisplay* d, os::hwnd window, uint32_t, os::wparam, os::lparam lp,
                       os::lresult* result) {
  d = displayof(d);
  GFXTRACE("[INIT] lib_setdisplaymode\n");
  *result = 0;
  if (!displayready()) {
    bringforward(window);
    grfop_pending = -1;
    return 1;
  }
  // Surfaces go before the mode changes, on a repeated attempt too.
  removesurfaces(d);
  switch (setwindisplaymode(d, static_cast<int>(lp))) {
    case -1:
      setfailure("RETRY");
      grfop_pending = -1;
      break;
    case 0:
      setfailure("MODE");
      grfop_pending = 0;
      break;
    default:
      // Cleared so that a failed configwindisplay can be judged: a text set during the call is
      // final, none means try again later.
      displayfailure = nullptr;
      if (configwindisplay(d)) {
        setfailure(nullptr);
        grfop_pending = 0;
      } else if (displayfailure) {
        setfailure(displayfailure);
        grfop_pending = 0;
      } else {
        setfailure("RETRY");
        grfop_pending = -1;
      }
      break;
  }
  return 1;
}

int selectddrawmode(WinDisplay* d) {
  d = displayof(d);
  int havemode = 0;
  if (!d->fullscreen) {
    havemode = grfrequest(WM_LIB_SETDISPLAYMODE, -1) == nullptr;
  } else {
    const int rw = d->width.load(), rh = d->height.load(), rb = d->bpp;
    int w = rw, h = rh, b = rb;
    GFXTRACE("[INIT] searching for display mode [%dx%dx%d]\n", w, h, b);
    for (;;) {
      int best = -1;
      uint32_t excess = 0;
      for (int i = 0; i < d->modecount; ++i) {
        const ModeEntry& e = d->modes[i];
        GFXTRACE("[INIT]  ->mode %d of %d [%dx%dx%d]\n", i, d->modecount, int(e.width), int(e.height), int(e.bpp));
        // Unsigned sizes: once h is below 0 no mode qualifies.
        if (e.bpp != b || (e.flags & MODE_FAILED) || e.width < uint32_t(w) || e.height < uint32_t(h)) continue;
        const uint32_t x = e.width - uint32_t(w);
        // Only excess width is compared, and a tie keeps the earlier entry: for 640 columns, a
        // mode of 800 (excess 160) beats one of 1024 (excess 384).
        if (best < 0 || x < excess) {
          best = i;
          excess = x;
        }
      }
      GFXTRACE("[INIT] search result = %d\n", best);
      if (best >= 0) {
        if (grfrequest(WM_LIB_SETDISPLAYMODE, best) == nullptr) {
          havemode = 1;
          break;
        }
        // Takes the mode out of the next pass; without the mark the same best entry would be
        // chosen for ever.
        d->modes[best].flags |= MODE_FAILED;
        continue;
      }
      // With no candidate left the size shrinks, then the depth drops to 8 at the full size, and
      // last comes the default mode. A request of 640x480x16 tries 440x280, 240x80, then 640x480x8
      // and down again.
      if (w > 320) {
        GFXTRACE("[INIT] try smaller\n");
        w -= 200;
        h -= 200;
      } else if (b == 8) {
        GFXTRACE("[INIT] attempting default resolution\n");
        havemode = grfrequest(WM_LIB_SETDISPLAYMODE, -1) == nullptr;
        break;
      } else {
        GFXTRACE("[INIT] try 8bit\n");
        w = rw;
        h = rh;
        b = 8;
      }
    }
  }
  GFXTRACE("[INIT] havemode %d\n", havemode);
  if (!havemode) GFXTRACE("[INIT] all video modes failed\n");
  return havemode;
}

void setgraphicsmode(int width, int height, int bpp) {
  if (width == 0) width = 640;
  if (width == -1) width = 1024;
  if (height == 0) height = 480;
  if (height == -1) height = 768;
  if (bpp == 0 || bpp == 15) bpp = 16;
  if (bpp == -1) bpp = 8;
  WinDisplay* d = &windisplay;
  for (;;) {
    const int changed = initgraphics();
    d->width = width;
    d->height = height;
    d->bpp = bpp;
    GFXTRACE("[INIT] requested mode is %dx%dx%d\n", width, height, bpp);
    if (!initddrawgraphics(changed)) {
      graphicsstate = 0;
      return;
    }
    // The window may have been made at another size; the request stands.
    d->width = width;
    d->height = height;
    d->bpp = bpp;
    GFXTRACE("[INIT] select mode which matches %dx%dx%d\n", width, height, bpp);
    const int set = selectddrawmode(d);
    GFXTRACE("[INIT] selectddrawmode return %d\n", set);
    if (set) {
      copydisplaystate(d);
      return;
    }
    GFXTRACE("[INIT] all video modes failed\n");
    // The first complete failure sets bit 0x80 and starts over; a failure with the bit already set
    // gives up. The bit is not cleared here, so a later call gets a single try.
    if (displayflags.load() & 0x80) {
      graphicsstate = 0;
      return;
    }
    displayflags.fetch_or(0x80);
  }
}

int resetgraphicsmode(int mode) {
  WinDisplay* d = &windisplay;
  const int changed = initgraphics();
  if (!initddrawgraphics(changed)) {
    graphicsstate = 0;
    return 0;
  }
  // Checked only now, because initddrawgraphics may have had the mode list read again.
  if (mode < 0 || mode >= d->modecount) mode = -1;
  const char* failure = grfrequest(WM_LIB_SETDISPLAYMODE, mode);
  copydisplaystate(d);
  return failure == nullptr && graphicsstate == 7 ? 1 : 0;
}

void reinitdisplay() {
  // Read before the window closes, as the window thread puts the display away when it stops.
  const int mode = windisplay.modeindex;
  closemainwindow();
  resetgraphicsmode(mode);
}

// Runs at exit and may also be called earlier; the state test keeps a second run from ending the
// row pool twice.
void restoregraphics() {
  GFXTRACE("[INIT] restoring graphics\n");
  releasewindow();
  closemainwindow();
  if (graphicsstate == 7) {
    termrow();
    graphicsstate = 0;
  }
  GFXTRACE("[INIT] restore completed\n");
}
