// The rendered previews of the camera dialogs: a view of the hole drawn
// into the dialog's own render target (colour and, when asked, depth), then
// copied into the dialog's rectangle of the Drawn buffer with a one-pixel
// black frame. The main view's buffers and depth are never drawn into, so
// the round's view is as it was when the dialog goes. The target is made at
// the first render and freed with the preview.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/offscreen.h"
#include "app/util/rect.h"

struct Camera;

class DialogPreview {
 public:
  DialogPreview() = default;
  ~DialogPreview();
  DialogPreview(const DialogPreview&) = delete;
  DialogPreview& operator=(const DialogPreview&) = delete;

  // keepFlag and figureFlags as RenderView takes them (kViewGridOverlay for
  // the grid); withDepth gives the render a depth target of its own. With
  // update the rectangle goes to the display now, else it is marked.
  // ERR_MEMORY_FULL when the target cannot be made (nothing is drawn).
  ErrorCode Render(Camera* camera, const Rect& rect, uint8_t keepFlag, uint8_t figureFlags, bool withDepth,
                   int32_t update);
  void Free();
  bool HasTarget() const { return target_.window != nullptr; }
  OffscreenBuffer* Target() { return &target_; }
  uint32_t Renders() const { return renders_; }

 private:
  OffscreenBuffer target_{};
  uint32_t renders_ = 0;
};

// Copies the rectangle of the Drawn buffer to the display now, or marks it.
void CopyDrawnOrMark(const Rect& rect, int32_t copyNow);
