#include "app/ui/sparkle.h"

#include "app/res/brush.h"
#include "app/res/brush_table.h"
#include "app/ui/golf_button.h"
#include "app/util/app_globals.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "app/util/random.h"
#include "app/util/timeout.h"
#include "os/time.h"

namespace {

constexpr int32_t kFrameHotSpot = 22;
constexpr uint32_t kFrameMs = 10;

// One wait for every sparkle of every screen: a screen that opens does not
// start the rest over again.
struct SparkleWait {
  bool started = false;
  uint32_t seconds = 0;
  uint32_t since = 0;
  int32_t mouseX = 0, mouseY = 0;
};
SparkleWait gWait;

bool Inside(const Rect& r, int32_t x, int32_t y) { return PointInRect(&r, Point{x, y}); }

}  // namespace

SparkleControl::SparkleControl() : Control(0, 0, 0, 0, nullptr) {
  rect = Rect{0, 0, 0, 0};
  BrushTable* table = GetCurrentBrushTable();
  for (int i = 0; i < kSparkleFrames; ++i) {
    Brush* b = table ? table->Get(kSparkleFirstImage + i) : nullptr;
    if (b && !b->image && !b->packedImage) b = nullptr;
    if (b) b->hotX = b->hotY = kFrameHotSpot;
    frames[i] = b;
  }
}

SparkleControl::~SparkleControl() = default;

void SparkleControl::AddRegion(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (regionCount >= kSparkleRegions) regionCount = 0;
  regions[regionCount++] = Rect{left, top, right, bottom};
}

bool SparkleControl::Idle() {
  const uint32_t now = os::ticks();
  if (!gWait.started) {
    gWait.started = true;
    gWait.seconds = uint32_t(Random15() % 10);
    gWait.since = now;
    gWait.mouseX = gMouseX;
    gWait.mouseY = gMouseY;
  }
  // The screens' idle pass has just read the pointer into gMouseX/Y.
  if (gMouseX != gWait.mouseX || gMouseY != gWait.mouseY) {
    gWait.since = now;
    gWait.mouseX = gMouseX;
    gWait.mouseY = gMouseY;
  }
  // By difference, so that the wrap of the clock does not stop the sparkle.
  if (now - gWait.since < gWait.seconds * 1000) return true;
  gWait.since = now;
  gWait.seconds = uint32_t(Random15() % 10);
  const int32_t x = gScreenWidth > 0 ? Random15() % gScreenWidth : 0;
  const int32_t y = gScreenHeight > 0 ? Random15() % gScreenHeight : 0;
  const Rect inner{margin, margin, gScreenWidth - margin, gScreenHeight - margin};
  if (!Inside(inner, x, y)) return true;
  for (int32_t i = 0; i < regionCount; ++i)
    if (Inside(regions[i], x, y)) {
      Twinkle(x, y);
      break;
    }
  return true;
}

bool SparkleControl::ShowFrame(int frame, int32_t x, int32_t y, int16_t mouseX, int16_t mouseY) {
  const Rect square{x - margin, y - margin, x + margin, y + margin};
  if (frames[frame]) Brush::Draw(frames[frame], &gDisplay, x, y);
  SleepMs(kFrameMs);
  CopyRectToDisplay(square);
  int16_t nx = 0, ny = 0;
  GetMousePosition(&nx, &ny);
  return nx == mouseX && ny == mouseY;
}

void SparkleControl::Twinkle(int32_t x, int32_t y) {
  int16_t mx = 0, my = 0;
  GetMousePosition(&mx, &my);
  // The star grows and shrinks again; the shrinking is skipped too when the
  // mouse moved while it grew.
  bool resting = true;
  for (int f = 0; f < kSparkleFrames && resting; ++f) resting = ShowFrame(f, x, y, mx, my);
  for (int f = kSparkleFrames - 1; f >= 0 && resting; --f) resting = ShowFrame(f, x, y, mx, my);
}
