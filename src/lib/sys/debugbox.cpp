/*
 * Shows a short message on the display, or on standard error when no painter is set, and blocks
 * until a key or a chosen mouse button answers. The exit and pause prompts place a box from the
 * display size and pass it to debugbox; the exit prompt first waits for drawing in progress to
 * finish.
 */
#include "lib/sys/debugbox.h"

#include <cstdio>

#include "lib/sys/fatal.h"
#include "lib/sys/input.h"
#include "lib/sys/threads.h"
#include "lib/sys/winthread.h"

std::atomic<const DebugBoxPainter*> debugboxpainter{nullptr};

namespace {

int mousebuttonsnow() { return mousecallbacks.read ? mousecallbacks.read() : 0; }
void pointerhide() {
  if (mousecallbacks.hide) mousecallbacks.hide();
}
void pointershow() {
  if (mousecallbacks.show) mousecallbacks.show();
}

}  // namespace

int debugbox(const char* text, int x, int y, int width, int height, int buttonmask) {
  if (!text) text = "";
  // Loaded once, so that the same painter saves and restores even if the pointer changes during
  // the wait.
  const DebugBoxPainter* painter = debugboxpainter.load();
  void* saved = nullptr;
  if (painter) {
    pointerhide();
    saved = painter->save(x, y, width, height);
    painter->draw(text, x, y, width, height);
    pointershow();
  } else {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  }

  // A button still held from before is not an answer.
  while (mousebuttonsnow() & buttonmask) threadsleep(10);
  int key = 0, buttons = 0;
  for (;;) {
    key = getkey();
    buttons = mousebuttonsnow() & buttonmask;
    if (key || buttons) break;
    threadsleep(10);
  }
  int yes = ((key | 0x20) == 'y') || (buttons & 1);

  if (painter) {
    pointerhide();
    painter->restore(saved, x, y, width, height);
    pointershow();
  }
  return yes ? 1 : 0;
}

namespace {
// Lets drawing in progress finish before the box goes on the display.
void waitfordrawing() {
  if (isthread(THREAD_PRIMARY)) {
    if (auto end = enddrawinghook.load()) end();
  } else if (Mutex* m = displaymutex.load()) {
    // Locking and at once unlocking waits for the present holder, yet leaves the mutex free while
    // the prompt is up.
    lockmutex(m);
    unlockmutex(m);
  }
}
}  // namespace

void debugexitprompt() {
  waitfordrawing();
  int w = displaywidth.load(), h = displayheight.load();
  if (debugbox("Exit (Y/N)", w / 2 - 80, h / 2 - 8, 160, 24, 7)) exitprogram();
}

void debugpausebox() {
  int w = displaywidth.load(), h = displayheight.load();
  debugbox("PAUSE - PRESS ANY KEY TO RESUME", w / 2 - 144, h / 2 - 8, 288, 24, 1);
}
