#include "course/anim/animation.h"

#include "app/util/offscreen.h"
#include "course/anim/anim_list.h"

Animation::~Animation() { ForgetAnimation(this); }

ErrorCode Animation::Erase() {
  if (!drawn || !viewCamera) return ERR_NONE;
  OffscreenBuffer* drawnPage = &gOffscreens[gDrawnOffscreen];
  OffscreenBuffer* erasePage = &gOffscreens[gEraseOffscreen];
  const int result = CopyBufferRect(drawnPage, &drawnRect, erasePage, &drawnRect);
  InvalidateScreenRect(&drawnRect);
  drawn = 0;
  return ErrorCode(result);
}
