// The push-to-talk button of a network round with voice chat, at (40, 460).
// While the left button is held on it the voice processor records and,
// when the recording ends, sends it to every other player; the button's
// picture steps through its recording frames as the recorder reports
// progress (about once a second, from the record thread). Releasing it, a
// window close, or the recorder's end ends the push.
#pragma once
#include <atomic>
#include <cstdint>

#include "app/res/brush.h"
#include "app/ui/generic_control.h"
#include "app/util/memory.h"

constexpr int kMicFrames = 11;
// Frame 0 normal, 1 highlighted (and after a push), 2 to 10 recording.
constexpr int32_t kMicFrameNormal = 0, kMicFrameHighlighted = 1, kMicFrameRecording = 2;
constexpr int32_t kMicButtonX = 40, kMicButtonY = 460;

class MicButton : public GenericControl, public GameAllocated {
 public:
  MicButton();
  // Clears gMicButton first when it is this, so that the record thread
  // never reaches a button that is going.
  ~MicButton() override;

  // The push: a modal loop while the button is held.
  bool MouseDown(int32_t x, int32_t y, uint8_t buttons) override;
  void Draw(int32_t toDisplay) override;
  void Erase(int32_t arg) override;
  void HighlightChanged() override;
  // Up to 11 frames of "micbtn.fsh"; false when the bank or a frame cannot
  // be had (the frames loaded stay).
  virtual bool LoadFrames();

  // Sets the depth marks back under the picture drawn last.
  void RestoreBackground();
  // The recorder's progress call (record thread): only the two frame
  // fields change.
  static void OnRecordProgress(int done);
  void AdvanceFrame(int done);
  static void OnFire(GenericControl*);

  Brush frameBrushes[kMicFrames] = {};
  std::atomic<int32_t> frame{0};
  std::atomic<int32_t> shownFrame{0};
  int32_t frameCount = 0;
  int32_t depthMarked = 0;
  // The frame whose picture cleared the marks: its opaque pixels are the
  // ones to set again, whatever frame the recorder has moved on to.
  int32_t markedFrame = -1;

  using GameAllocated::operator new;
  using GameAllocated::operator delete;
};

// The in-round screen's button, null when there is none. Read by the
// record thread: change it only through SetMicButton.
extern std::atomic<MicButton*> gMicButton;
// Replaces the global; once it returns no progress call reaches the old
// button.
void SetMicButton(MicButton* button);
