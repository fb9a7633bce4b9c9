#include "os/close_signal.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "os/msgbox.h"
#include "os/thread.h"

namespace os {
namespace {

std::atomic<bool> gSignalled{false};
std::atomic<int> gCount{0};
int gReadEnd = -1;
std::atomic<int> gWriteEnd{-1};

// Async-signal-safe: a counter, a byte into the pipe, or _exit.
void onsignal(int signo) {
  if (gCount.fetch_add(1) > 0) _exit(closesignalstatus(signo));
  gSignalled.store(true);
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(signo);
  const int fd = gWriteEnd.load();
  if (fd >= 0 && write(fd, &b, 1) != 1) {
    // Nothing to do about it here: the second signal still ends the process.
  }
  errno = saved;
}

// Off the signal handler: posts the close the way the close box does. The
// window thread's pump turns it into WM_CLOSE for the display window.
void watch() {
  unsigned char b = 0;
  for (;;) {
    const ssize_t n = read(gReadEnd, &b, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;  // closed at exit: the thread ends with the program
  }
  endmessageboxes();
  // Their callers reap them and go on, answered as by the escape button.
  for (int i = 0; i < 100 && messageboxesonscreen() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    if (SDL_PushEvent(&e) == 1) return;
  }
  // No window to close yet: nothing has been made that a close would save.
  _exit(closesignalstatus(b));
}

}  // namespace

int closesignalstatus(int signo) { return 128 + signo; }

bool closesignalled() { return gSignalled.load(); }

void ignorebrokenpipes() {
  struct sigaction sa {};
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPIPE, &sa, nullptr);
}

bool installclosesignals() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    gReadEnd = fds[0];
    gWriteEnd.store(fds[1]);
    // Without a watcher nobody would read the pipe and a close signal would
    // be swallowed: then the signals keep their own action (the program ends).
    std::thread watcher;
    if (!trystartthread(watcher, watch)) {
      gWriteEnd.store(-1);
      close(fds[1]);
      close(fds[0]);
      gReadEnd = -1;
      return;
    }
    watcher.detach();
    struct sigaction sa {};
    sa.sa_handler = onsignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &sa, nullptr) != 0 || sigaction(SIGINT, &sa, nullptr) != 0) return;
    // The hang-up of the terminal or session that started the game is a
    // close too, or its round and settings went unsaved; a start under
    // nohup, which ignores it, keeps it ignored.
    struct sigaction hup {};
    if (sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN) sigaction(SIGHUP, &sa, nullptr);
    // The watcher reads an end of file and returns.
    std::atexit([] {
      const int fd = gWriteEnd.exchange(-1);
      if (fd >= 0) close(fd);
    });
    installed = true;
  });
  return installed;
}

}  // namespace os
