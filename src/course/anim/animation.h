// Everything that moves over the 3-D view between redraws: the golfer's
// swing, the ball, the pin flag, the caddie, impact effects and the shot
// camera's window. An animation draws a sprite over the Drawn page and takes
// it away again by copying its rectangle back from the Erase page. The list
// below runs them on every idle tick; it never owns them.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/memory.h"
#include "app/util/rect.h"

#include "app/res/brush.h"

struct Camera;
struct SpriteBank;

// One frame of a bank as a brush that can be drawn: a packed frame is
// copied and unpacked, and kept until another frame is asked for.
struct FrameImage {
  // Null when the bank holds no such frame.
  Brush* Get(SpriteBank* bank, int32_t frame);
  void Free();
  Brush image{};
  int32_t frame = 0;  // the frame image holds, 0 none
};

// A redraw no sooner than one of the main loop's frames after the last.
constexpr uint32_t kAnimationFrameMs = 16;
constexpr uint32_t kNeverDue = 0xFFFFFFFFu;

class Animation : public GameAllocated {
 public:
  Animation() = default;
  // A listed animation leaves the list with its object.
  virtual ~Animation();
  virtual void SetView(Camera* camera) { viewCamera = camera; }
  virtual void SetFrozen(int on) { (void)on; }
  virtual Point GetOrigin() { return Point{0, 0}; }
  virtual void SetScreenPos(Point p) { (void)p; }
  virtual int IsDue(uint32_t now) {
    (void)now;
    return 0;
  }
  // When the animation next has a frame to show, for a loop that waits
  // between passes: now when due, a later time when its next frame waits
  // for the clock, kNeverDue when only a change of its state can make it
  // due (by default, all an animation without a clock of its own says).
  virtual uint32_t NextDue(uint32_t now) { return IsDue(now) ? now : kNeverDue; }
  virtual int IsFinished() { return 0; }
  virtual void Stop() {}
  // Advances to the frame due at now and draws it; done is set once the
  // last frame is reached.
  virtual ErrorCode Update(int* done, uint32_t now) {
    (void)now;
    *done = 0;
    return ERR_NONE;
  }
  // Takes the last drawing off the Drawn page.
  virtual ErrorCode Erase();
  virtual void Rewind() {}
  virtual void Redraw(int mode) { (void)mode; }

  // Draws a frame scaled (16.16) with its hot spot at (x, y) over the
  // Drawn page, hidden where the page's depth is nearer than the
  // animation's, and records it as drawn. With stampDepth the frame's
  // pixels take the animation's depth in the page's depth window too.
  void DrawFrame(Brush* image, int32_t scale, int32_t x, int32_t y, const Rect* clip = nullptr,
                 bool stampDepth = false);
  // Takes a frame drawn by DrawFrame off the Drawn page: only where the
  // page's depth is not nearer than the animation's, the pixels the frame
  // could have covered, so that whatever stands in front of it (a window's
  // frame, a view drawn into the page since) stays. A page without depth
  // is restored whole.
  ErrorCode EraseByDepth();

  Camera* viewCamera = nullptr;  // 0: not drawable
  Animation* waitFor = nullptr;  // must finish before this one's frames fall due
  uint32_t lastFrameTime = 0;    // ms; 0: none yet
  uint32_t depth = 0;            // the sprite depth it is drawn and erased at
  Rect drawnRect{0, 0, 0, 0};
  int32_t drawn = 0;             // drawnRect is on the Drawn page
  int32_t hold = 0;              // frames do not advance
  int32_t drawWhileHeld = 1;
  int32_t looping = 0;           // never finishes, never busy
  int32_t frozen = 0;            // neither draws, erases nor advances

};
