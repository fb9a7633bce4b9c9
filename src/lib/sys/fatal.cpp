#include "lib/sys/fatal.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "lib/sys/threads.h"
#include "os/thread.h"
#include "os/msgbox.h"

constinit thread_local const char* fatalfile = nullptr;
constinit thread_local int fatalline = 0;

std::atomic<void (*)(int)> abortprepare{nullptr};
std::atomic<void (*)()> abortrelease{nullptr};

int debuggfxchannel = 0;
int debugwindchannel = 0;
int debugfilechannel = 0;

std::atomic<int> debuglevel{2};

namespace {

std::atomic<int> gAbortEntered{0};
// Set once the program is on its way out through exit(): a fatal error
// raised by an exit function cannot call exit() a second time.
std::atomic<bool> gExiting{false};

constexpr int kExitListMax = 32;
std::mutex gExitLock;
void (*gExitList[kExitListMax])();
int gExitCount = 0;
bool gExitHooked = false;

void runexitlist() {
  gExiting.store(true);
  for (;;) {
    void (*fn)() = nullptr;
    {
      std::lock_guard<std::mutex> lock(gExitLock);
      if (gExitCount == 0) return;
      fn = gExitList[--gExitCount];
    }
    fn();
  }
}

// The text console: an ordinary buffer of 25 rows of 80 cells.
struct Console {
  std::recursive_mutex lock;
  unsigned char cells[CONSOLE_BYTES] = {};
  int cursor = 12 * CONSOLE_COLUMNS * 2;
  int top = 0;
  unsigned char attribute = 7;
  int tab = 8;
};

Console& console() {
  static Console* c = new Console;  // lives for the whole run, as threads may print at exit
  return *c;
}

constexpr int kRowBytes = CONSOLE_COLUMNS * 2;

void scrollcheck(Console& c) {
  if (c.cursor < CONSOLE_BYTES) return;
  int top = c.top;
  if (top < CONSOLE_ROWS - 1)
    std::memmove(c.cells + top * kRowBytes, c.cells + (top + 1) * kRowBytes,
                 static_cast<size_t>(CONSOLE_ROWS - 1 - top) * kRowBytes);
  std::memset(c.cells + (CONSOLE_ROWS - 1) * kRowBytes, 0, kRowBytes);
  c.cursor = (CONSOLE_ROWS - 1) * kRowBytes;
}

void consolewrite(Console& c, const char* text) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char ch = *p;
    switch (ch) {
      case 14:
        // An attribute change at the very end has no attribute byte.
        if (p[1]) c.attribute = *++p;
        break;
      case 8:
        if (c.cursor >= 2) c.cursor -= 2;
        break;
      case 9: {
        int row = c.cursor / kRowBytes;
        int column = (c.cursor % kRowBytes) / 2;
        column = (column / c.tab + 1) * c.tab;
        c.cursor = row * kRowBytes + column * 2;
        break;
      }
      case 10:
        c.cursor = (c.cursor / kRowBytes + 1) * kRowBytes;
        scrollcheck(c);
        break;
      case 11:
        c.cursor = c.top * kRowBytes;
        break;
      case 12:
        std::memset(c.cells, 0, sizeof c.cells);
        c.cursor = c.top * kRowBytes;
        break;
      default:
        if (ch < 32) break;
        scrollcheck(c);
        c.cells[c.cursor] = ch;
        c.cells[c.cursor + 1] = c.attribute;
        c.cursor += 2;
        break;
    }
  }
}

}  // namespace

void abortmessage(const char* fmt, ...) {
  if (gAbortEntered.exchange(1)) return;

  char text[512] = "";
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
  }
  std::string message = text;
  if (fatalfile) {
    char where[300];
    std::snprintf(where, sizeof where, "FILE %s LINE %d\n", fatalfile, fatalline);
    message += where;
  }

  int primary = isthread(THREAD_PRIMARY);
  if (auto prepare = abortprepare.load()) prepare(primary);

  os::messagebox(message.c_str(), "Abort message:",
                 os::MB_OKCANCEL | os::MB_ICONEXCLAMATION | os::MB_SYSTEMMODAL | os::MB_SETFOREGROUND);

  // Either button ends the program, and never with the status of success.
  if (primary && !gExiting.exchange(true)) {
    // The exit list takes the library's locks again: whatever this thread
    // held when the error struck is let go first.
    releaseheldmutexes();
    // An exit function that still waits for ever (on a thread that holds a
    // lock) must not keep the process alive.
    // Where no thread can be had (the very failure being reported may be
    // that), the exit list cannot be watched and is not run.
    std::thread watchdog;
    if (os::trystartthread(watchdog, [] {
          std::this_thread::sleep_for(std::chrono::milliseconds(ABORT_EXIT_LIMIT_MS));
          std::fprintf(stderr, "abortmessage - SHUTDOWN DID NOT END WITHIN %d MS.\n", ABORT_EXIT_LIMIT_MS);
          std::fflush(nullptr);
          std::_Exit(FATAL_HUNG_STATUS);
        })) {
      watchdog.detach();
      std::exit(FATAL_EXIT_STATUS);  // runs the exit list
    }
  }
  if (!primary)
    if (auto release = abortrelease.load()) release();
  std::fflush(nullptr);
  std::_Exit(FATAL_EXIT_STATUS);
}

void debugmsg(const int* channel, int level, const char* fmt, ...) {
  if (channel && level > *channel) return;
  char text[1024] = "";
  if (fmt) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
  }
  std::fputs(text, stdout);
  std::fflush(stdout);
}

void debugprintf(const char* fmt, ...) {
  if (debuglevel.load() < 2 || !fmt) return;
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  char text[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof text, fmt, ap);
  va_end(ap);
  consolewrite(c, text);
}

void consoleclear() {
  if (debuglevel.load() < 2) return;
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  std::memset(c.cells, 0, sizeof c.cells);
}

void consolecopy(unsigned char* out) {
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  std::memcpy(out, c.cells, sizeof c.cells);
}

int consolecursor() {
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  return c.cursor;
}

void consolesetcursor(int offset) {
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  if (offset < 0) offset = 0;
  if (offset > CONSOLE_BYTES) offset = CONSOLE_BYTES;
  c.cursor = offset & ~1;
}

int consoleattribute() {
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  return c.attribute;
}

void consolesetattribute(int attribute) {
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  c.attribute = static_cast<unsigned char>(attribute);
}

void consolesettop(int row) {
  Console& c = console();
  std::lock_guard<std::recursive_mutex> lock(c.lock);
  if (row < 0) row = 0;
  if (row > CONSOLE_ROWS - 1) row = CONSOLE_ROWS - 1;
  c.top = row;
}

void onexit(void (*fn)()) {
  if (!fn) return;
  std::lock_guard<std::mutex> lock(gExitLock);
  if (!gExitHooked) {
    std::atexit(runexitlist);
    gExitHooked = true;
  }
  if (gExitCount < kExitListMax) gExitList[gExitCount++] = fn;
}

void exitprogram(int status) {
  if (gExiting.exchange(true)) {
    // Called again from an exit function: the list is already running.
    std::fflush(nullptr);
    std::_Exit(status);
  }
  std::exit(status);
}
