// Test fixture of the game cursor: a small 16-bit screen with its off-screen
// buffers, the memory system, and a throw-away menus folder (gMenusDir)
// that a test writes the cursor's art into, with the builder's shape-bank
// writer, before it initialises the cursor.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/testshapes.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/memman.h"
#include "os/input.h"
#include "os/time.h"
#include "tools/mkdata/writers/shapewriter.h"

namespace os {
// The os layer's record of where the pointer is (the window thread calls it
// for SDL motion); tests place the pointer with it.
void notepointer(int x, int y);
}  // namespace os

namespace cursortest {

using gfxtest::pixelof;
using gfxtest::pixelsof;

// Frame n (from 1) of the animations that WaitFrames makes.
inline uint16_t FrameColour(int n) { return uint16_t(0x0800 * n + 0x1F); }

// An arrow: a 16-bit "grfx" image, pixels row by row, centre (cx, cy),
// drawn without its key colour 0.
inline mkdata::ShapeImage Arrow(uint16_t w, uint16_t h, int16_t cx, int16_t cy, const std::vector<uint16_t>& pixels) {
  mkdata::ShapeImage image = mkdata::shape16("grfx", w, h, pixels);
  image.centrex = cx;
  image.centrey = cy;
  image.translucent = true;
  return image;
}

// Wait animation frames of w x h pixels, one a colour, centre (0, 0).
inline std::vector<mkdata::ShapeImage> WaitFrames(int w, int h, const std::vector<uint16_t>& colours) {
  std::vector<mkdata::ShapeImage> frames;
  for (uint16_t c : colours)
    frames.push_back(mkdata::shape16("frm ", uint16_t(w), uint16_t(h), std::vector<uint16_t>(size_t(w) * h, c)));
  return frames;
}

class CursorScreen : public ::testing::Test {
 protected:
  CursorScreen(int w, int h) : w_(w), h_(h) {}

  void SetUp() override {
    // Other fixtures of the same program stop the memory manager when they
    // end; start it when it is not running and stop it again afterwards.
    started_ = arenabase() == nullptr;
    if (started_) InitMemorySystem();
    initrow();
    gScreenWidth = w_;
    gScreenHeight = h_;
    SetAppActive(true);
    display_ = createwindow(w_, h_, 16, 0);
    gdisplaywindow = display_;
    const Rect screen{0, 0, w_, h_};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    FlushScreen();  // the first presentations after start-up
    FlushScreen();

    char tmpl[] = "/tmp/fm-cursor-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/DATA/MENUS");
    setenv("FAIRMOOR_HOME", dir_.c_str(), 1);
    savedMenus_ = gMenusDir;
    gMenusDir = FileSpec{};
    ASSERT_EQ(FileSpec::SetProgramFolder(&gMenusDir), ERR_NONE);
    FileSpec::AppendPath(&gMenusDir, "DATA|MENUS");
  }
  void TearDown() override {
    ReleaseGameCursor();
    os::settickoffset(0);
    gMenusDir = savedMenus_;
    unsetenv("FAIRMOOR_HOME");
    std::filesystem::remove_all(dir_);
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    termrow();
    gScreenWidth = 800;
    gScreenHeight = 600;
    if (started_) restorememman();
  }

  std::string MenusFile(const char* name) const { return dir_ + "/DATA/MENUS/" + name; }
  void WriteBank(const char* name, const std::vector<mkdata::ShapeImage>& images) {
    ASSERT_TRUE(mkdata::writeshapebank(MenusFile(name), images)) << name;
  }
  void WriteArrow(const mkdata::ShapeImage& arrow) { WriteBank(kCursorArrowFile, {arrow}); }
  void WriteWaitAnimation(const std::vector<mkdata::ShapeImage>& frames) { WriteBank(kWaitAnimationFile, frames); }
  // Any bytes, a damaged file for instance.
  void WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(MenusFile(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }

  // The clock, as the wait step reads it, ms after t0.
  static void ClockAt(uint32_t t0, uint32_t ms) {
    os::settickoffset(0);
    os::settickoffset(ms - (os::ticks() - t0));
  }
  static void MovePointer(int x, int y) {
    os::notepointer(x, y);
    gMouseX = x;
    gMouseY = y;
  }
  static Window* Drawn() { return gOffscreens[gDrawnOffscreen].window; }
  // Gives every pixel of a window a value of its own.
  void Paint(Window* w, uint16_t salt) const {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        uint8_t* p = w->base + w->rowtable[y] + w->coltable[x];
        const uint16_t v = uint16_t(salt + y * w_ + x);
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
      }
  }

  const int w_, h_;
  Window* display_ = nullptr;
  std::string dir_;

 private:
  bool started_ = false;
  FileSpec savedMenus_{};
};

}  // namespace cursortest
