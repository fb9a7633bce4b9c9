// The base of the game's own widgets (images, image buttons, labels, the
// club-panel button). Unlike the framework's buttons a GolfButton plays no
// click sound and posts no deferred click: a press, a release over it or its
// hot key calls the fire callback at once, on the input event's own stack.
#pragma once
#include <cstdint>

#include "app/ui/control.h"
#include "app/util/memory.h"

class GolfButton;

using GolfFireCallback = void (*)(GolfButton* button);
using GolfQueryCallback = int32_t (*)(GolfButton* button, int32_t arg);

// The drawing pattern of the pressed and disabled looks. Its contents are
// never read: drawing an image through a pattern draws nothing, and text
// drawn through one takes its unlit look.
struct ButtonPattern {
  uint8_t bytes[64];
};
extern ButtonPattern gButtonPattern;

// Kinds of the family.
constexpr uint16_t CONTROL_KIND_IMAGE = 4;
constexpr uint16_t CONTROL_KIND_STATIC_TEXT = 8;

class GolfButton : public Control, public GameAllocated {
 public:
  GolfFireCallback fireCallback = nullptr;
  // Called by the image controls after every completed draw, with the
  // draw's toScreen argument.
  GolfQueryCallback queryCallback = nullptr;
  const ButtonPattern* pattern = nullptr;  // null: plain drawing
  // Where the last successful hit test fell, from the top-left corner.
  int32_t clickOffsetX = 0, clickOffsetY = 0;

  // The rectangle starts as {0, 0, 0, 0}: nothing hits it until it is set.
  GolfButton(uint32_t flags, uint16_t id, uint16_t kind, int16_t hotKey, Screen* owner);
  ~GolfButton() override;

  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  // The same as a press, with the matched hot key left alone.
  bool MouseUp(int32_t x, int32_t y, uint8_t buttons) override;
  bool KeyDown(int16_t key) override;
  // Visible and inside (right and bottom outside); records the offset.
  bool HitTest(int32_t x, int32_t y, uint8_t buttons) override;
  // Letters match either case; the matched index is counted from 1.
  bool MatchKey(int16_t key) override;
  void Activate(int16_t key) override;
  // Restores the rectangle from the Erase buffer; toScreen copies it to the
  // display at once, else it waits for the next flush.
  void Erase(int32_t toScreen) override;

  // 0 without a query callback.
  virtual int32_t Query(int32_t arg);
  virtual void Fire();
  virtual Point GetClickPoint();

  void SetClickHandler(GolfFireCallback fn) { fireCallback = fn; }
};

// Copies the rectangle from the Drawn buffer to the display; 0 or the
// copy's error code.
int CopyRectToDisplay(const Rect& r);
