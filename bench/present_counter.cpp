// Counts the presentations a program makes to its SDL window, for
// window_bench: loaded into the program with LD_PRELOAD, it stands in front
// of SDL's three calls that put pixels on the screen and adds one to a
// counter in the file that $FM_PRESENT_COUNTER names (a 64-bit count at its
// start, shared with the bench), so that the program itself is measured as
// it is, without a line of its own for it.
#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace {

std::atomic<uint64_t>* Counter() {
  static std::atomic<uint64_t>* counter = [] {
    const char* path = std::getenv("FM_PRESENT_COUNTER");
    if (!path) return static_cast<std::atomic<uint64_t>*>(nullptr);
    const int fd = open(path, O_RDWR);
    if (fd < 0) return static_cast<std::atomic<uint64_t>*>(nullptr);
    void* at = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    return at == MAP_FAILED ? nullptr : static_cast<std::atomic<uint64_t>*>(at);
  }();
  return counter;
}

void Count() {
  if (std::atomic<uint64_t>* c = Counter()) c->fetch_add(1, std::memory_order_relaxed);
}

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int SDL_UpdateWindowSurface(SDL_Window* window) {
  static const auto real = Real<int (*)(SDL_Window*)>("SDL_UpdateWindowSurface");
  Count();
  return real ? real(window) : -1;
}

extern "C" int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
  static const auto real = Real<int (*)(SDL_Window*, const SDL_Rect*, int)>("SDL_UpdateWindowSurfaceRects");
  Count();
  return real ? real(window, rects, count) : -1;
}

extern "C" void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = Real<void (*)(SDL_Renderer*)>("SDL_RenderPresent");
  Count();
  if (real) real(renderer);
}
