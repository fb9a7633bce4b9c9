#include "course/render/grid_overlay.h"

GridOverlayRequest gLastGridOverlay = {};

void DrawGridOverlay(Camera* camera, uint32_t kind, int inset, const Rect* rect) {
  (void)camera;
  gLastGridOverlay = GridOverlayRequest{1, kind, inset, rect ? *rect : kEmptyRect};
}
