// Test fixture of the interface framework: a small 16-bit screen with the
// three off-screen buffers, the memory system, a queue window that receives
// the deferred clicks, a fixed-pitch tooltip font, and a pointer the test
// moves. Only the framework's own tests include it. A dialog's modal loop
// gets the program's idle steps and raises the game's modal-dialog flag
// through the queue window, as in the game.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "app/audio/audio_testing.h"
#include "app/audio/sound_object.h"
#include "app/res/ffn_font.h"
#include "app/ui/generic_control.h"
#include "app/ui/screen.h"
#include "app/util/app_globals.h"
#include "app/util/input_poll.h"
#include "app/util/memory.h"
#include "app/util/offscreen.h"
#include "lib/gfx/display.h"
#include "lib/gfx/window.h"
#include "lib/gfx/zone.h"
#include "lib/sys/byteorder.h"
#include "lib/sys/memman.h"
#include "lib/sys/shape_types.h"
#include "main/main_testing.h"
#include "os/window.h"
#include "app/util/prefs_record.h"

namespace os {
// The os layer's record of where the pointer is (the window thread calls it
// for SDL motion); tests place the pointer with it.
void notepointer(int x, int y);
}  // namespace os

namespace uitest {

constexpr int kW = 200, kH = 120;

// A shape bank whose "grfx" is a w x h 16-bit image, pixel (x, y) given by
// the function; pixels of 0 are the key colour.
inline std::vector<uint8_t> ImageBank(int w, int h, const std::function<uint16_t(int x, int y)>& pixel) {
  std::vector<uint8_t> b(16 + 8 + 16 + size_t(w) * h * 2, 0);
  std::memcpy(b.data(), "SHPI", 4);
  putle32(&b[4], uint32_t(b.size()));
  putle32(&b[8], 1);
  std::memcpy(&b[16], "grfx", 4);
  putle32(&b[20], 24);
  b[24] = SHAPE_16BIT;
  putle16(&b[28], uint32_t(w));
  putle16(&b[30], uint32_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) putle16(&b[40 + (size_t(y) * w + x) * 2], pixel(x, y));
  return b;
}

// A shape bank whose "grfx" is a w x h 16-bit image of one colour.
inline std::vector<uint8_t> PictureBank(int w, int h, uint16_t colour) {
  return ImageBank(w, h, [colour](int, int) { return colour; });
}

// A click sound that plays for a given number of polls.
class FakeSound : public SoundObject {
 public:
  explicit FakeSound(int polls) : SoundObject("fake", 0, 0), polls_(polls) {}
  void Play() override {
    ++plays;
    left_ = polls_;
  }
  bool IsPlaying() override { return left_-- > 0; }
  int plays = 0;

 private:
  int polls_;
  int left_ = 0;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Click sounds go to a stand-in sound library, never to a device.
    SetSoundLibrary(&soundLibrary_);
    if (arenabase()) restorememman();
    InitMemorySystem();
    initrow();
    gScreenWidth = kW;
    gScreenHeight = kH;
    SetAppActive(true);
    display_ = createwindow(kW, kH, 16, 0);
    gdisplaywindow = display_;
    const Rect screen{0, 0, kW, kH};
    ASSERT_TRUE(CreateDisplay(&screen, 16));
    zonereset();
    gMainWindow = os::createwindow("ui test queue", maintest::ModalLoopQueueProc, 0, 0, 0, 0, 0, 0);
    ASSERT_NE(gMainWindow, 0u);
    if (!GetTooltipFont()) SetTooltipFont(MakeFfnFont(6, 10));
    options_ = PREF_SOUND_EFFECTS | PREF_MENU_SOUNDS;
    gMouseButtonDown = 0;
    gTickNow = 10000;
    gLastInputTime = 10000;
    MovePointer(kW - 1, kH - 1);
    ResetScreenMousePosition();
  }
  void TearDown() override {
    // The screens' controls delete their own sounds later.
    ShutdownGameAudio();
    SetSoundLibrary(nullptr);
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, 0, 0, os::PM_REMOVE)) {
    }
    os::destroywindow(gMainWindow);
    gMainWindow = 0;
    SetDefaultPreferences();
    DisposeDisplay();
    gdisplaywindow = nullptr;
    releasewindow();
    disposewindow(display_);
    termrow();
    gScreenWidth = 800;
    gScreenHeight = 600;
    restorememman();
  }

  static void MovePointer(int x, int y) {
    os::notepointer(x, y);
    gMouseX = x;
    gMouseY = y;
  }
  // Takes the deferred clicks waiting in the queue and dispatches them, as
  // the window procedure does; returns how many there were.
  static int DispatchPending() {
    int n = 0;
    os::Msg m;
    while (os::peekmessage(&m, gMainWindow, WM_DEFERRED_CLICK, WM_DEFERRED_CLICK, os::PM_REMOVE)) {
      ++n;
      DispatchDeferredClick(m.wp, m.lp);
    }
    return n;
  }
  static OffscreenBuffer& Drawn() { return gOffscreens[gDrawnOffscreen]; }
  static OffscreenBuffer& EraseBuffer() { return gOffscreens[gEraseOffscreen]; }
  static uint16_t WindowPixel(Window* w, int x, int y) {
    return *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]);
  }
  static void SetWindowPixel(Window* w, int x, int y, uint16_t v) {
    *reinterpret_cast<uint16_t*>(w->base + w->rowtable[y] + w->coltable[x]) = v;
  }
  // Every pixel of a kW x kH window, row by row.
  static std::vector<uint16_t> WindowPixels(Window* w) {
    std::vector<uint16_t> v;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) v.push_back(WindowPixel(w, x, y));
    return v;
  }
  // Gives every pixel of a kW x kH window a value of its own.
  static void PaintWindow(Window* w, uint16_t salt) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) SetWindowPixel(w, x, y, uint16_t(salt + y * kW + x));
  }
  static uint16_t Pixel(OffscreenBuffer& b, int x, int y) { return WindowPixel(b.window, x, y); }
  static void SetPixel(OffscreenBuffer& b, int x, int y, uint16_t v) { SetWindowPixel(b.window, x, y, v); }
  static void Fill(OffscreenBuffer& b, uint16_t v) {
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) SetPixel(b, x, y, v);
  }

  Window* display_ = nullptr;
  uint32_t& options_ = gPrefs.options;
  audiotest::FakeLibrary soundLibrary_;
};

}  // namespace uitest
