#include "os/msgbox.h"

#include <SDL.h>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "os/clock_internal.h"
#include "os/close_signal.h"
#include "os/window_sdl.h"

namespace os {
namespace {

std::mutex gHookLock;
MessageBoxHandler gCapture;
MessageBoxHandler gDisplay;
std::mutex gStderrLock;
// Boxes on screen now. SDL shows each in a process of its own, forked from
// this one, that the box's caller waits for.
std::atomic<int> gOnScreen{0};

struct Buttons {
  int count;
  const char* label[3];
  int id[3];
};

Buttons buttonsfor(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {2, {"OK", "Cancel"}, {IDOK, IDCANCEL}};
    case MB_ABORTRETRYIGNORE: return {3, {"Abort", "Retry", "Ignore"}, {IDABORT, IDRETRY, IDIGNORE}};
    case MB_YESNOCANCEL: return {3, {"Yes", "No", "Cancel"}, {IDYES, IDNO, IDCANCEL}};
    case MB_YESNO: return {2, {"Yes", "No"}, {IDYES, IDNO}};
    case MB_RETRYCANCEL: return {2, {"Retry", "Cancel"}, {IDRETRY, IDCANCEL}};
    default: return {1, {"OK"}, {IDOK}};
  }
}

int escapeanswer(unsigned style) {
  Buttons b = buttonsfor(style);
  return b.count > 1 ? b.id[b.count - 1] : b.id[0];
}

// A real screen only: the dummy and offscreen drivers have nobody to click.
// Before the video starts (a refusal at start-up) SDL can still show a box
// where a display is named, unless the program was told to run headless.
bool displayavailable() {
  if (headlessvideo()) return false;
  if (SDL_WasInit(SDL_INIT_VIDEO)) return SDL_GetCurrentVideoDriver() != nullptr;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

int sdlbox(const char* text, const char* title, unsigned style) {
  Buttons b = buttonsfor(style);
  SDL_MessageBoxButtonData data[3];
  for (int i = 0; i < b.count; ++i) {
    data[i].flags = 0;
    if (i == 0) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (b.id[i] == IDCANCEL || b.id[i] == IDNO || (b.count == 1))
      data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data[i].buttonid = b.id[i];
    data[i].text = b.label[i];
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  unsigned icon = style & MB_ICONMASK;
  if (icon == MB_ICONHAND) flags = SDL_MESSAGEBOX_ERROR;
  else if (icon == MB_ICONEXCLAMATION) flags = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData box{};
  box.flags = flags;
  box.window = nullptr;
  box.title = title;
  box.message = text;
  box.numbuttons = b.count;
  box.buttons = data;
  int answer = 0;
  gOnScreen.fetch_add(1);
  int shown;
  {
    testclockwait::External waiting;  // for a person
    shown = SDL_ShowMessageBox(&box, &answer);
  }
  gOnScreen.fetch_sub(1);
  // Closing the box without a button counts as its escape button; a box
  // ended by the program's close is answered so too.
  if (closesignalled()) return escapeanswer(style);
  if (shown != 0) return 0;
  if (answer < 0) answer = escapeanswer(style);
  return answer;
}

}  // namespace

int messageboxdefault(unsigned style) { return buttonsfor(style).id[0]; }

int messageboxesonscreen() { return gOnScreen.load(); }

void endmessageboxes() {
  if (gOnScreen.load() == 0) return;
  // The program starts no other processes: each child is a box's.
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return;
  while (dirent* t = readdir(tasks)) {
    if (t->d_name[0] == '.') continue;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%.20s/children", t->d_name);
    FILE* f = std::fopen(path, "r");
    if (!f) continue;
    long pid = 0;
    while (std::fscanf(f, "%ld", &pid) == 1)
      if (pid > 1) kill(static_cast<pid_t>(pid), SIGKILL);
    std::fclose(f);
  }
  closedir(tasks);
}

int messagebox(const char* text, const char* title, unsigned style) {
  if (!text) text = "";
  if (!title) title = "";
  {
    std::lock_guard<std::mutex> lock(gStderrLock);
    size_t n = std::strlen(text);
    std::fprintf(stderr, "%s\n%s%s", title, text, (n && text[n - 1] == '\n') ? "" : "\n");
    std::fflush(stderr);
  }
  MessageBoxHandler capture, display;
  {
    std::lock_guard<std::mutex> lock(gHookLock);
    capture = gCapture;
    display = gDisplay;
  }
  if (capture) return capture(text, title, style);
  // The program is closing: nobody is to be asked any more.
  if (closesignalled()) return escapeanswer(style);
  int answer = 0;
  if (display) answer = display(text, title, style);
  else if (displayavailable()) answer = sdlbox(text, title, style);
  return answer ? answer : messageboxdefault(style);
}

void setmessageboxcapture(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(gHookLock);
  gCapture = std::move(handler);
}

void setmessageboxdisplay(MessageBoxHandler handler) {
  std::lock_guard<std::mutex> lock(gHookLock);
  gDisplay = std::move(handler);
}

}  // namespace os
