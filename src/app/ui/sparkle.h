// An invisible control that makes a screen's picture glint: once the mouse
// has rested for a few seconds it picks a random point of the screen and,
// when the point lies in one of the shiny regions the owner registered,
// plays a small star there straight on the display, stopping the moment the
// mouse moves. The Drawn buffer is never touched, so nothing of the star is
// left behind and no dirty rectangle is spent on it.
#pragma once
#include <cstdint>

#include "app/ui/control.h"
#include "app/util/memory.h"

struct Brush;

constexpr int kSparkleFrames = 9;
constexpr int kSparkleRegions = 25;
// The first of the star's frames in the current image table.
constexpr int16_t kSparkleFirstImage = 7;

class SparkleControl : public Control, public GameAllocated {
 public:
  int32_t margin = 22;                 // half the star's square; points this near an edge never glint
  Brush* frames[kSparkleFrames] = {};  // the image table's; not owned
  Rect regions[kSparkleRegions] = {};
  int32_t regionCount = 0;

  // Takes the frames from the current image table and centres each on its
  // point. The control has no rectangle and no state bits: never drawn,
  // never hit.
  SparkleControl();
  ~SparkleControl() override;

  bool Idle() override;
  // The next region; once all are in use the list starts again with this
  // one alone.
  void AddRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);

 private:
  void Twinkle(int32_t x, int32_t y);
  // One frame on the display for a moment, then the square put back from
  // the Drawn buffer. False once the mouse has left where it was.
  bool ShowFrame(int frame, int32_t x, int32_t y, int16_t mouseX, int16_t mouseY);
};
