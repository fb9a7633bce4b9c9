#include "os/test_control.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "os/clock_internal.h"
#include "os/display.h"
#include "os/socket.h"
#include "os/time.h"
#include "os/window_internal.h"
#include "os/window_sdl.h"

namespace os {

namespace {

struct Control {
  std::string path;
  int listener = -1;
  int wake[2] = {-1, -1};
  std::thread* thread = nullptr;  // never a static: the exit handler joins it
  std::atomic<bool> stop{false};
};

std::mutex gLock;  // guards gControl, the hook and the state
Control* gControl = nullptr;
std::function<std::string()> gHook;
std::string gState;
bool gExitHandler = false;

// The socket's folder: a folder of this user that nobody else may write.
bool safefolder(const std::string& path, std::string* why) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st{};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *why = folder + " is no folder";
    return false;
  }
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
    *why = folder + " may be written by others";
    return false;
  }
  return true;
}

// The press and then the release of a key or a button, each when asked.
template <class Field>
void pushpressrelease(SDL_Event e, Field& field, uint32_t downtype, uint32_t uptype, bool down, bool up) {
  if (down) {
    e.type = downtype;
    field(e).state = SDL_PRESSED;
    SDL_PushEvent(&e);
  }
  if (up) {
    e.type = uptype;
    field(e).state = SDL_RELEASED;
    SDL_PushEvent(&e);
  }
}

// Num Lock of the keys the control presses: off at the start, as on X.
// Only the control's thread uses it.
bool gNumLock = false;

void pushkey(const std::string& name, bool down, bool up) {
  const SDL_Scancode sc = SDL_GetScancodeFromName(name.c_str());
  // Num Lock's press switches the keypad as a keyboard's does, and every key
  // carries the state, as SDL gives it with the keys it reads.
  if (down && sc == SDL_SCANCODE_NUMLOCKCLEAR) gNumLock = !gNumLock;
  SDL_Event e{};
  e.key.keysym.scancode = sc;
  e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
  e.key.keysym.mod = gNumLock ? KMOD_NUM : KMOD_NONE;
  auto key = [](SDL_Event& ev) -> SDL_KeyboardEvent& { return ev.key; };
  pushpressrelease(e, key, SDL_KEYDOWN, SDL_KEYUP, down, up);
}

// The pointer to the place, as SDL reports the mouse moved there.
void pushmotion(int x, int y) {
  SDL_Event m{};
  m.type = SDL_MOUSEMOTION;
  m.motion.x = x;
  m.motion.y = y;
  SDL_PushEvent(&m);
}

void pushbutton(int x, int y, bool right, bool down, bool up) {
  pushmotion(x, y);
  SDL_Event e{};
  e.button.button = right ? SDL_BUTTON_RIGHT : SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  auto button = [](SDL_Event& ev) -> SDL_MouseButtonEvent& { return ev.button; };
  pushpressrelease(e, button, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, down, up);
}

// The pointer to the place and the wheel turned there, as SDL reports a
// mouse's wheel.
void pushwheel(int x, int y, int notches) {
  pushmotion(x, y);
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.y = notches;
  e.wheel.preciseY = float(notches);
  e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  SDL_PushEvent(&e);
}

// On the test clock the input just pushed is taken at the current time: the
// window thread is woken to read it, and the program settles until SDL's
// queue is empty and every message it made has been handled.
void takeinput() {
  if (!testclock()) return;
  for (int round = 0; round < 100; ++round) {
    settletestclock();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) return;
    if (const hwnd w = sdlwindowhandle()) windowing::wakethread(windowthread(w));
  }
}

void pushtext(const std::string& text) {
  // A text event holds a few bytes: long texts go in pieces.
  for (size_t i = 0; i < text.size();) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    size_t n = std::min(text.size() - i, sizeof e.text.text - 1);
    // Never split a UTF-8 sequence.
    while (n > 0 && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) --n;
    if (n == 0) break;
    std::memcpy(e.text.text, text.data() + i, n);
    SDL_PushEvent(&e);
    i += n;
  }
}

// The sticks the control plugged in, by the number it answered; null once
// pulled out. Only the control's thread (one at a time) uses them.
std::vector<SDL_Joystick*> gSticks;

// "stick plug AXES BUTTONS HATS", "stick axis|button|hat N I V", "stick pull N".
std::string stickcommand(std::istringstream& in) {
  // SDL shut down (a test's own SDL_Quit) took its sticks with it.
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) gSticks.clear();
  std::string what;
  in >> what;
  if (what == "plug") {
    int axes = -1, buttons = -1, hats = -1;
    if (!(in >> axes >> buttons >> hats) || axes < 0 || buttons < 0 || hats < 0 || axes > 16 || buttons > 64 ||
        hats > 4)
      return "error bad stick\n";
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
      return std::string("error ") + SDL_GetError() + "\n";
    SDL_VirtualJoystickDesc d{};
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    d.naxes = Uint16(axes);
    d.nbuttons = Uint16(buttons);
    d.nhats = Uint16(hats);
    d.name = "Fairmoor test stick";
    const int device = SDL_JoystickAttachVirtualEx(&d);
    SDL_Joystick* j = device < 0 ? nullptr : SDL_JoystickOpen(device);
    if (!j) return std::string("error ") + SDL_GetError() + "\n";
    gSticks.push_back(j);
    return "ok " + std::to_string(gSticks.size() - 1) + "\n";
  }
  size_t n = 0;
  if (!(in >> n) || n >= gSticks.size() || !gSticks[n]) return "error no such stick\n";
  SDL_Joystick* j = gSticks[n];
  if (what == "pull") {
    const SDL_JoystickID instance = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    gSticks[n] = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
    return "ok\n";
  }
  int index = -1, value = 0;
  if (!(in >> index >> value) || index < 0) return "error bad stick\n";
  int done = -1;
  if (what == "axis" && index < SDL_JoystickNumAxes(j) && value >= -32768 && value <= 32767)
    done = SDL_JoystickSetVirtualAxis(j, index, Sint16(value));
  else if (what == "button" && index < SDL_JoystickNumButtons(j) && (value == 0 || value == 1))
    done = SDL_JoystickSetVirtualButton(j, index, Uint8(value));
  else if (what == "hat" && index < SDL_JoystickNumHats(j) && value >= 0 && value <= 15)
    done = SDL_JoystickSetVirtualHat(j, index, Uint8(value));
  if (done != 0) return "error bad stick\n";
  // SDL takes the new position at its next joystick update, as it takes a
  // device's report; its events then wait in the queue like any input.
  SDL_JoystickUpdate();
  return "ok\n";
}

// What the program's hook says: on the test clock asked now, with the
// program settled and held still while it answers (a screen with nothing
// new presents nothing, and its last answer may be old); else what it said
// at the last presentation.
std::string currentstate() {
  std::function<std::string()> hook;
  {
    std::lock_guard<std::mutex> lk(gLock);
    if (!testclock() || !gHook) return gState;
    hook = gHook;
  }
  TestClockStill still;
  return hook();
}

bool sendall(int fd, const void* data, size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool answer(int fd, const std::string& line) { return sendall(fd, line.data(), line.size()); }

bool commandsettled(int fd, const std::string& verb, std::istringstream& in, const std::string& line);

// One command line; false when the connection is to go.
bool command(int fd, const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  // What a command sees or gives is what the program shows once it has
  // settled at the current time.
  settletestclock();
  return commandsettled(fd, verb, in, line);
}

bool commandsettled(int fd, const std::string& verb, std::istringstream& in, const std::string& line) {
  if (verb == "advance") {
    long ms = -1;
    if (!(in >> ms) || ms < 0 || ms > 3600000) return answer(fd, "error bad time\n");
    if (!testclock()) return answer(fd, "error no test clock\n");
    const uint32_t now = advancetestclock(uint32_t(ms));
    return answer(fd, "ok " + std::to_string(now) + "\n");
  }
  if (verb == "stand") {
    // The whole program stands still for a while and goes on, as when it
    // is stopped (SIGSTOP) and continued or its machine sleeps.
    long ms = -1;
    if (!(in >> ms) || ms < 0 || ms > 3600000) return answer(fd, "error bad time\n");
    if (!testclock()) return answer(fd, "error no test clock\n");
    const uint32_t now = standtestclock(uint32_t(ms));
    return answer(fd, "ok " + std::to_string(now) + "\n");
  }
  if (verb == "netstall") {
    // This program's stream reads stop for a while of its clock, as a
    // peer's do when it is busy elsewhere.
    long ms = -1;
    if (!(in >> ms) || ms < 0 || ms > 600000) return answer(fd, "error bad time\n");
    stallstreamreads(uint32_t(ms));
    return answer(fd, "ok\n");
  }
  if (verb == "time") return answer(fd, "time " + std::to_string(ticks()) + "\n");
  if (verb == "key" || verb == "keydown" || verb == "keyup") {
    std::string name;
    in >> name;
    // SDL's names with a space ("Left Alt") are written with an underscore.
    std::replace(name.begin(), name.end(), '_', ' ');
    if (name.empty() || SDL_GetScancodeFromName(name.c_str()) == SDL_SCANCODE_UNKNOWN)
      return answer(fd, "error unknown key\n");
    // A key that types (a letter, as a keyboard gives it): its text comes
    // between the press and the release.
    // The text is the rest of the line after one space: " " types a space.
    std::string text;
    if (verb == "key" && in.peek() == ' ') {
      in.get();
      std::getline(in, text);
    }
    if (text.empty()) {
      pushkey(name, verb != "keyup", verb != "keydown");
    } else {
      pushkey(name, true, false);
      pushtext(text);
      pushkey(name, false, true);
    }
    takeinput();
    return answer(fd, "ok\n");
  }
  if (verb == "text") {
    pushtext(line.size() > 5 ? line.substr(5) : "");
    takeinput();
    return answer(fd, "ok\n");
  }
  if (verb == "click" || verb == "down" || verb == "up" || verb == "move") {
    int x = 0, y = 0;
    std::string which;
    if (!(in >> x >> y) || x < 0 || y < 0 || x > 65535 || y > 65535) return answer(fd, "error bad position\n");
    in >> which;
    const bool right = which == "right";
    if (verb == "move")
      pushbutton(x, y, false, false, false);
    else
      pushbutton(x, y, right, verb != "up", verb != "down");
    takeinput();
    return answer(fd, "ok\n");
  }
  if (verb == "wheel") {
    int x = 0, y = 0, notches = 0;
    if (!(in >> x >> y) || x < 0 || y < 0 || x > 65535 || y > 65535) return answer(fd, "error bad position\n");
    if (!(in >> notches) || notches == 0 || notches < -100 || notches > 100) return answer(fd, "error bad turn\n");
    pushwheel(x, y, notches);
    takeinput();
    return answer(fd, "ok\n");
  }
  if (verb == "press") {
    // A point that the state names (" @NAME=X,Y", in the frame's pixels),
    // clicked as a person clicks it.
    std::string name;
    in >> name;
    const std::string state = currentstate();
    const std::string key = " @" + name + "=";
    const size_t at = name.empty() ? std::string::npos : state.find(key);
    int fx = 0, fy = 0;
    if (at == std::string::npos || std::sscanf(state.c_str() + at + key.size(), "%d,%d", &fx, &fy) != 2)
      return answer(fd, "error no such point\n");
    std::vector<uint16_t> px;
    int fw = 0, fh = 0, w = 0, h = 0;
    SDL_Window* window = sdlwindow(sdlwindowhandle());
    if (!window || !lastframe(&px, &fw, &fh) || fw <= 0 || fh <= 0) return answer(fd, "error no frame\n");
    SDL_GetWindowSize(window, &w, &h);
    if (fx < 0 || fy < 0 || fx >= fw || fy >= fh) return answer(fd, "error bad position\n");
    // The middle of the window pixels that show the frame's pixel.
    pushbutton(int((2LL * fx + 1) * w / (2LL * fw)), int((2LL * fy + 1) * h / (2LL * fh)), false, true, true);
    takeinput();
    return answer(fd, "ok\n");
  }
  if (verb == "close") {
    // What the window's close box gives.
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    takeinput();
    return answer(fd, "ok\n");
  }
  if (verb == "size") {
    // The window's size, in whose pixels clicks are given (the game's frame
    // is scaled to it).
    int w = 0, h = 0;
    SDL_Window* window = sdlwindow(sdlwindowhandle());
    if (!window) return answer(fd, "error no window\n");
    SDL_GetWindowSize(window, &w, &h);
    return answer(fd, "size " + std::to_string(w) + " " + std::to_string(h) + "\n");
  }
  if (verb == "frame") {
    std::vector<uint16_t> px;
    int w = 0, h = 0;
    if (!lastframe(&px, &w, &h)) return answer(fd, "error no frame\n");
    // Little-endian on the wire: on such a machine the pixels go as they are
    // (a test reads a frame at every step of some of its waits).
    if constexpr (std::endian::native != std::endian::little)
      for (uint16_t& p : px) p = uint16_t(p << 8 | p >> 8);
    return answer(fd, "frame " + std::to_string(w) + " " + std::to_string(h) + "\n") &&
           sendall(fd, px.data(), px.size() * 2);
  }
  if (verb == "stick") {
    const std::string said = stickcommand(in);
    takeinput();
    return answer(fd, said);
  }
  if (verb == "state") {
    std::string state = currentstate();
    for (char& c : state)
      if (c == '\n' || c == '\r') c = ' ';
    return answer(fd, "state " + state + "\n");
  }
  return answer(fd, "error unknown command\n");
}

constexpr size_t kLineMax = 1024;

void serve(Control* c) {
  while (!c->stop.load()) {
    pollfd p[2] = {{c->listener, POLLIN, 0}, {c->wake[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[1].revents) break;
    if (!(p[0].revents & POLLIN)) continue;
    const int fd = ::accept(c->listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::string pending;
    bool open = true;
    while (open && !c->stop.load()) {
      pollfd q[2] = {{fd, POLLIN, 0}, {c->wake[0], POLLIN, 0}};
      if (poll(q, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (q[1].revents) break;
      char buf[512];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      pending.append(buf, size_t(n));
      size_t nl;
      while (open && (nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        open = command(fd, line);
      }
      // A line that never ends is no command.
      if (pending.size() > kLineMax) open = false;
    }
    ::close(fd);
  }
  // SDL keeps an error text per thread (an unknown key name leaves one);
  // this thread is not SDL's own, so its share goes here.
  SDL_TLSCleanup();
}

void atexitstop() { stoptestcontrol(); }

}  // namespace

bool starttestcontrol() {
  const char* var = std::getenv(TEST_CONTROL_VARIABLE);
  if (!var || !*var) return false;
  std::lock_guard<std::mutex> lk(gLock);
  if (gControl) return true;
  const std::string path = var;
  std::string why;
  sockaddr_un addr{};
  if (path.size() >= sizeof addr.sun_path) why = "the path is too long";
  if (why.empty()) safefolder(path, &why);
  if (!why.empty()) {
    std::fprintf(stderr, "Fairmoor Links: no test control at %s: %s\n", path.c_str(), why.c_str());
    return false;
  }
  // A socket left by an earlier run of ours goes; anything else stays.
  struct stat st{};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != geteuid()) {
      std::fprintf(stderr, "Fairmoor Links: no test control: %s is taken\n", path.c_str());
      return false;
    }
    ::unlink(path.c_str());
  }
  auto* c = new Control;
  c->path = path;
  c->listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const mode_t old = umask(0177);
  const bool bound = c->listener >= 0 && ::bind(c->listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  umask(old);
  if (!bound || chmod(path.c_str(), 0600) != 0 || ::listen(c->listener, 2) != 0 || pipe2(c->wake, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "Fairmoor Links: no test control at %s: %s\n", path.c_str(), std::strerror(errno));
    if (c->listener >= 0) ::close(c->listener);
    if (bound) ::unlink(path.c_str());
    delete c;
    return false;
  }
  c->thread = new std::thread(serve, c);
  gControl = c;
  if (!gExitHandler) {
    gExitHandler = true;
    std::atexit(atexitstop);
  }
  return true;
}

void stoptestcontrol() {
  Control* c;
  {
    std::lock_guard<std::mutex> lk(gLock);
    c = gControl;
    gControl = nullptr;
    // A control started again answers what is presented from then on.
    gState.clear();
  }
  if (!c) return;
  c->stop.store(true);
  const char x = 'x';
  if (::write(c->wake[1], &x, 1) < 0) {
    // The thread also looks at the flag between commands.
  }
  if (c->thread) {
    testclockwait::External waiting;  // the thread may be settling the program
    c->thread->join();
    delete c->thread;
  }
  ::close(c->listener);
  ::close(c->wake[0]);
  ::close(c->wake[1]);
  ::unlink(c->path.c_str());
  delete c;
  // Nobody is left to move the test clock on: whatever still waits (the
  // program is ending) waits on the wall clock's time.
  settestclock(false);
}

bool testcontrolrunning() {
  std::lock_guard<std::mutex> lk(gLock);
  return gControl != nullptr;
}

void settestcontrolstate(std::function<std::string()> hook) {
  std::lock_guard<std::mutex> lk(gLock);
  gHook = std::move(hook);
}

void testcontrolpresented() {
  std::function<std::string()> hook;
  {
    std::lock_guard<std::mutex> lk(gLock);
    if (!gControl || !gHook) return;
    hook = gHook;
  }
  std::string state = hook();
  std::lock_guard<std::mutex> lk(gLock);
  gState = std::move(state);
}

}  // namespace os
