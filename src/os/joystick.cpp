#include "os/joystick.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace os {
namespace {
std::mutex gLock;
// The sticks by id; null where a stick was pulled out. A stick keeps its id
// while it is plugged in, and a stick plugged in takes the first free id.
std::vector<SDL_Joystick*> gSticks;

uint32_t axis(SDL_Joystick* j, int n) {
  if (n >= SDL_JoystickNumAxes(j)) return 0x8000;
  return static_cast<uint32_t>(SDL_JoystickGetAxis(j, n) + 32768);
}

bool held(SDL_JoystickID instance) {
  return std::any_of(gSticks.begin(), gSticks.end(),
                     [&](SDL_Joystick* j) { return j && SDL_JoystickInstanceID(j) == instance; });
}

// Brings the ids up to date with the sticks plugged in now; gLock held.
void refresh() {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) {
    // Not started yet, or SDL was shut down and its handles went with it.
    gSticks.clear();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  }
  SDL_JoystickUpdate();
  for (SDL_Joystick*& j : gSticks)
    if (j && !SDL_JoystickGetAttached(j)) {
      SDL_JoystickClose(j);
      j = nullptr;
    }
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (held(SDL_JoystickGetDeviceInstanceID(i))) continue;
    SDL_Joystick* j = SDL_JoystickOpen(i);
    if (!j) continue;
    if (held(SDL_JoystickInstanceID(j))) {
      // The list changed between the two calls (another thread's update
      // took a stick out): the index now names a stick held here, and the
      // open only raised its count.
      SDL_JoystickClose(j);
      continue;
    }
    auto free = std::find(gSticks.begin(), gSticks.end(), nullptr);
    if (free != gSticks.end())
      *free = j;
    else
      gSticks.push_back(j);
  }
}
}  // namespace

int joystickcount() {
  std::lock_guard<std::mutex> lk(gLock);
  refresh();
  return static_cast<int>(gSticks.size());
}

bool readjoystick(int id, JoystickState* s) {
  std::lock_guard<std::mutex> lk(gLock);
  refresh();
  if (id < 0 || id >= static_cast<int>(gSticks.size()) || !s) return false;
  SDL_Joystick* j = gSticks[id];
  if (!j) return false;
  *s = JoystickState{};
  int nb = SDL_JoystickNumButtons(j);
  for (int b = 0; b < nb && b < 32; ++b)
    if (SDL_JoystickGetButton(j, b)) s->buttons |= 1u << b;
  s->x = axis(j, 0);
  s->y = axis(j, 1);
  s->z = axis(j, 2);
  s->r = axis(j, 3);
  s->u = axis(j, 4);
  s->v = axis(j, 5);
  if (SDL_JoystickNumHats(j) > 0) {
    switch (SDL_JoystickGetHat(j, 0)) {
      case SDL_HAT_UP: s->pov = 0; break;
      case SDL_HAT_RIGHTUP: s->pov = 4500; break;
      case SDL_HAT_RIGHT: s->pov = 9000; break;
      case SDL_HAT_RIGHTDOWN: s->pov = 13500; break;
      case SDL_HAT_DOWN: s->pov = 18000; break;
      case SDL_HAT_LEFTDOWN: s->pov = 22500; break;
      case SDL_HAT_LEFT: s->pov = 27000; break;
      case SDL_HAT_LEFTUP: s->pov = 31500; break;
      default: break;
    }
  }
  return true;
}

}  // namespace os
