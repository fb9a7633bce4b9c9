// Drawing one view of the hole: the single entry for every picture of it
// (the full view at each turn, the views after a shot, the picture-in-
// picture windows, the target view, the camera dialogs' previews). Clips
// the targets to the view, has the terrain view draw it, adds the water and
// the bottom bar to a full view, the grid when asked, and marks the
// rectangle for the next screen update. Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/rect.h"

struct Camera;
struct OffscreenBuffer;

// The figure flags' own bit: draw the grid overlay.
constexpr uint8_t kViewGridOverlay = 0x10;

// inset 0 is the full-screen view, which needs a depth target; figure flags
// as the terrain view takes them, with kViewGridOverlay. Always 0.
ErrorCode RenderView(Camera* camera, OffscreenBuffer* colour, OffscreenBuffer* depth, const Rect* rect,
                     uint8_t keepFlag, uint8_t inset, uint8_t figureFlags);
