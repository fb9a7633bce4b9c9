#include "course/anim/animation.h"

#include "app/util/offscreen.h"

ErrorCode Animation::Erase() {
  if (!drawn || !viewCamera) return ERR_NONE;
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erasePage = &gOffscreens[gEraseOffscreen];
  const int result = CopyBufferRect(drawnPage, &drawnRect, erasePage, &drawnRect);
  InvalidateScreenRect(&drawnRect);
  drawn = 0;
  return ErrorCode(result);
}
