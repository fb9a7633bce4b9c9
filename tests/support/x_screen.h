// Looking at and driving the program on a private X server as a person
// would: screenshots of the whole screen, the pointer and keys by xdotool.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "os/time.h"
#include "tests/support/game_process.h"

namespace fmtest {

// The whole screen of width x height as RGB565, or empty when it cannot be
// taken or has another size.
inline std::vector<uint16_t> Screenshot(const std::string& import, const std::string& display, const std::string& file,
                                        int width, int height) {
  const std::string cmd = import + " -display " + display + " -window root -depth 8 rgb:" + file + " 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return {};
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> rgb((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) return {};
  std::vector<uint16_t> px(size_t(width) * size_t(height));
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = uint16_t((rgb[3 * i] >> 3) << 11 | (rgb[3 * i + 1] >> 2) << 5 | rgb[3 * i + 2] >> 3);
  return px;
}

// The whole screen of the game's size (800 x 600).
inline std::vector<uint16_t> Screenshot(const std::string& import, const std::string& display, const std::string& file) {
  return Screenshot(import, display, file, kFrameW, kFrameH);
}

inline bool Xdotool(const std::string& xdotool, const std::string& display, const std::string& args) {
  return std::system(("DISPLAY=" + display + " " + xdotool + " " + args).c_str()) == 0;
}

// Where the pointer is on the screen; false when xdotool cannot say.
inline bool PointerLocation(const std::string& xdotool, const std::string& display, int* x, int* y) {
  FILE* out = popen(("DISPLAY=" + display + " " + xdotool + " getmouselocation").c_str(), "r");
  if (!out) return false;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, out) != nullptr;
  const bool ended = pclose(out) == 0;
  return read && ended && std::sscanf(line, "x:%d y:%d", x, y) == 2;
}

// The game's environment on the X server. SDL unloads the X libraries it
// loaded when it quits, and what they keep to the end is then known by no
// name the leak checker's suppressions could match: leaks are looked for in
// the headless runs, not here.
inline std::vector<std::pair<std::string, std::string>> XGameEnvironment(const std::string& display) {
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string noLeaks = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
  return {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "x11"}, {"ASAN_OPTIONS", noLeaks}};
}

// A button's face (blue) and its light label pixels in a rectangle of the
// screen, taken until both show or five seconds have passed.
struct FaceAndLabel {
  int face = 0, label = 0;
};
inline FaceAndLabel AwaitButton(const std::string& import, const std::string& display, const std::string& shot, int left,
                         int top, int right, int bottom, int wantFace, int wantLabel) {
  FaceAndLabel got;
  for (int i = 0; i < 50 && (got.face < wantFace || got.label < wantLabel); ++i) {
    const std::vector<uint16_t> s = Screenshot(import, display, shot);
    got = {};
    for (int y = top; !s.empty() && y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint16_t p = s[size_t(y) * kFrameW + x];
        const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
        if (b > r + 4 && b * 2 > g) ++got.face;
        if (r > 24 && g > 48 && b > 24) ++got.label;
      }
    if (got.face < wantFace || got.label < wantLabel) os::sleepms(100);
  }
  return got;
}

// White letters (the panel's lines) in a rectangle of a screenshot.
inline int WhitePixels(const std::vector<uint16_t>& s, int left, int top, int right, int bottom) {
  int n = 0;
  for (int y = top; !s.empty() && y < bottom; ++y)
    for (int x = left; x < right; ++x) n += s[size_t(y) * kFrameW + x] == 0xFFFF;
  return n;
}

// Copies a screenshot where a person can look at it, when FM_SHOT_DIR names
// a folder.
inline void KeepShot(const std::string& import, const std::string& display, const char* name) {
  const char* dir = std::getenv("FM_SHOT_DIR");
  if (!dir) return;
  (void)std::system((import + " -display " + display + " -window root png:" + dir + "/" + name + " 2>/dev/null").c_str());
}

// A click of the pointer at (cx, y), after it rested there a moment.
inline void ClickAt(const std::string& xdotool, const std::string& display, int cx, int cy) {
  ASSERT_TRUE(Xdotool(xdotool, display, "mousemove " + std::to_string(cx) + " " + std::to_string(cy)));
  os::sleepms(300);
  ASSERT_TRUE(Xdotool(xdotool, display, "click 1"));
}

// The middle of a row of the round's Settings list, counted from its top:
// rows of 16 pixels whose last ends at y 558. A practice round's list has
// ten rows ("Next hole" last), the other rounds' nine.
constexpr int kPracticeSettingsRows = 10, kSettingsRows = 9;
constexpr int SettingsRowY(int row, int rows) { return 558 - 8 - 16 * (rows - 1 - row); }

}  // namespace fmtest
