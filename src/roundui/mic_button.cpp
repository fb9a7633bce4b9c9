/*
 * Draws a push-to-talk button and runs the push itself as a modal loop inside MouseDown. While the
 * left button is held, progress calls from the record thread step the atomic frame number, and the
 * loop redraws whenever that number differs from shownFrame. The global button pointer and the
 * progress calls share one mutex. Drawing also sets depth marks under the picture, and these are
 * taken back, with the same frame and rectangle, before the next picture goes up.
 */
#include "roundui/mic_button.h"

#include <mutex>

#include "app/res/sprite_bank.h"
#include "app/ui/golf_button.h"
#include "app/util/app_globals.h"
#include "app/util/file_spec.h"
#include "app/util/input_poll.h"
#include "app/util/offscreen.h"
#include "lib/gfx/shape.h"
#include "net/comm.h"
#include "os/time.h"

std::atomic<MicButton*> gMicButton{nullptr};

namespace {

// Held by a progress call while it works on the button, and by every
// change of the global.
std::mutex gMicLock;

OffscreenBuffer* Drawn() { return &gOffscreens[gDrawnOffscreen]; }

// The top-left corner of a frame drawn with its hot spot at the button's
// place.
int32_t FrameLeft(const Brush& b) { return kMicButtonX - b.hotX; }
int32_t FrameTop(const Brush& b) { return kMicButtonY - b.hotY; }

}  // namespace

void SetMicButton(MicButton* button) {
  // OnRecordProgress holds this lock throughout its step, so a change waits for a call in flight.
  // The mutex is not recursive: calling this from within AdvanceFrame would deadlock.
  std::lock_guard<std::mutex> hold(gMicLock);
  gMicButton = button;
}

MicButton::MicButton()
    : GenericControl(nullptr, 'x', 0, CONTROL_KIND_BUTTON, CONTROL_ENABLED | CONTROL_VISIBLE, 0, nullptr) {
  fireCallback = OnFire;
  LoadFrames();
  // Where frame 0 draws, so that a hit test before the first draw is
  // right.
  const Brush& b = frameBrushes[0];
  if (frameCount > 0) rect = Rect{FrameLeft(b), FrameTop(b), FrameLeft(b) + b.width, FrameTop(b) + b.height};
}

MicButton::~MicButton() {
  if (gMicButton.load() == this) SetMicButton(nullptr);
  for (int32_t i = 0; i < frameCount; ++i) {
    Brush::Unlock(&frameBrushes[i]);
    Brush::Free(&frameBrushes[i]);
  }
}

bool MicButton::LoadFrames() {
  SpriteBank bank{};
  if (SpriteBank::Load(&bank, &gUiDir, "micbtn.fsh", 0) != ERR_NONE) return false;
  frameCount = int32_t(bank.imageCount < uint32_t(kMicFrames) ? bank.imageCount : uint32_t(kMicFrames));
  bool ok = true;
  for (int32_t i = 0; i < frameCount; ++i) {
    // Bank images count from 1, frames from 0. A failure at i = 4 empties that brush and leaves
    // frameCount at 4, so drawing and the destructor touch only frames 0 to 3, which are loaded
    // and locked.
    if (SpriteBank::LoadBrush(&bank, uint32_t(i + 1), &frameBrushes[i], 0, 1) != ERR_NONE || !frameBrushes[i].image ||
        Brush::Lock(&frameBrushes[i]) != ERR_NONE) {
      Brush::Free(&frameBrushes[i]);
      frameBrushes[i] = Brush{};
      frameCount = i;
      ok = false;
      break;
    }
  }
  SpriteBank::Free(&bank);
  return ok;
}

void MicButton::OnFire(GenericControl*) {}

void MicButton::OnRecordProgress(int done) {
  std::lock_guard<std::mutex> hold(gMicLock);
  if (MicButton* b = gMicButton.load()) b->AdvanceFrame(done);
}

void MicButton::AdvanceFrame(int done) {
  const int32_t f = frame.load();
  shownFrame = f;
  // Recording frames run from 2 to 10: at 10, f + 1 reaches 11 and the frame falls back to 1, as
  // it does at once when done is set. MouseDown's loop takes that 1 as the end of the push.
  frame = f + 1 >= kMicFrames || done ? kMicFrameHighlighted : f + 1;
}

void MicButton::Draw(int32_t toDisplay) {
  if (!Visible()) return;
  // Must come before rect and markedFrame change, since taking back the old depth marks reads
  // both.
  Erase(0);
  const int32_t f = frame.load();
  // A frame that was not loaded draws nothing.
  if (f < 0 || f >= frameCount) return;
  Brush* b = &frameBrushes[f];
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  Rect drawn = kEmptyRect;
  Brush::DrawClipped(b, Drawn(), kMicButtonX, kMicButtonY, &drawn, &screen);
  if (drawn == kEmptyRect) return;
  rect = drawn;
  const uint8_t* shape = b->lockedShape;
  // The rectangle may be clipped, so the mask starts at the offset into the frame: with the
  // frame's left at -10 and rect.left at 0, reading begins at column 10.
  if (shape && shapebpp(shape) == 8)
    MarkDrawnDepthByMask(shape + SHAPE_HEADER_BYTES, shaperowbytes(shape), rect.left - FrameLeft(*b),
                         rect.top - FrameTop(*b), rect, 0xFF, 1);
  else
    MarkDrawnDepth(rect, 1);
  depthMarked = 1;
  markedFrame = f;
  if (toDisplay)
    CopyRectToDisplay(rect);
  else
    InvalidateScreenRect(&rect);
}

void MicButton::RestoreBackground() {
  if (!depthMarked) return;
  if (markedFrame >= 0 && markedFrame < frameCount) {
    Brush* b = &frameBrushes[markedFrame];
    const uint8_t* shape = b->lockedShape;
    if (shape && shapebpp(shape) == 8)
      MarkDrawnDepthByMask(shape + SHAPE_HEADER_BYTES, shaperowbytes(shape), rect.left - FrameLeft(*b),
                           rect.top - FrameTop(*b), rect, 0xFF, 0);
    else
      MarkDrawnDepth(rect, 0);
  }
  depthMarked = 0;
}

void MicButton::Erase(int32_t arg) {
  RestoreBackground();
  GenericControl::Erase(arg);
}

void MicButton::HighlightChanged() {
  frame = Highlighted() ? kMicFrameHighlighted : kMicFrameNormal;
  Draw(1);
}

bool MicButton::MouseDown(int32_t x, int32_t y, uint8_t buttons) {
  if (!IsActive() || !HitTest(x, y, buttons)) return false;
  // The right button and Shift start nothing.
  if (buttons & (MOUSE_RIGHT | MOUSE_SHIFT)) return true;
  // Set before recording starts, so that the first progress call steps on from frame 2.
  frame = kMicFrameRecording;
  Draw(1);
  uint32_t recipients[kMaxVoiceRecipients] = {};
  int32_t count = 0;
  if (CommTransport* comm = gComm) {
    comm->BuildPlayerList(0);
    const int32_t n = comm->GetPlayerCount();
    for (int32_t i = 0; i < n && count < kMaxVoiceRecipients; ++i)
      if (const PlayerInfo* info = comm->GetPlayerInfo(i)) recipients[count++] = info->id;
  }
  // With no recipients nothing is recorded, yet the loop below still holds the push until release.
  if (count > 0 && gVoiceProcessor) gVoiceProcessor->StartRecording(recipients, count, OnRecordProgress);
  int32_t releases = 0;
  while (PollMouseButtons(&releases) && !QuitPending()) {
    const int32_t f = frame.load();
    if (f != shownFrame.load()) {
      shownFrame = f;
      Draw(1);
    }
    if (f == kMicFrameHighlighted) break;
    os::sleepms(2);
  }
  TakeRelease(releases);
  if (gVoiceProcessor) gVoiceProcessor->StopRecording();
  frame = kMicFrameHighlighted;
  Draw(1);
  return true;
}
