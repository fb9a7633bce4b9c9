#include "os/joystick.h"

#include <SDL.h>

#include <mutex>
#include <vector>

namespace os {
namespace {
std::mutex gLock;
bool gCounted = false;
std::vector<SDL_Joystick*> gSticks;

uint32_t axis(SDL_Joystick* j, int n) {
  if (n >= SDL_JoystickNumAxes(j)) return 0x8000;
  return static_cast<uint32_t>(SDL_JoystickGetAxis(j, n) + 32768);
}

void count() {
  if (gCounted) return;
  gCounted = true;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_Joystick* j = SDL_JoystickOpen(i)) gSticks.push_back(j);
}
}  // namespace

int joystickcount() {
  std::lock_guard<std::mutex> lk(gLock);
  count();
  return static_cast<int>(gSticks.size());
}

bool readjoystick(int id, JoystickState* s) {
  std::lock_guard<std::mutex> lk(gLock);
  count();
  if (id < 0 || id >= static_cast<int>(gSticks.size()) || !s) return false;
  SDL_Joystick* j = gSticks[id];
  SDL_JoystickUpdate();
  if (!SDL_JoystickGetAttached(j)) return false;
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
