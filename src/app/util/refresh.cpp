/*
 * Shows the Drawn buffer with the cursor in it; the cursor's background is restored after the
 * copy, even when the copy fails.
 */
#include "app/util/refresh.h"

#include "app/util/app_globals.h"
#include "app/util/cursor.h"
#include "app/util/offscreen.h"
#include "lib/gfx/zone.h"

int RefreshScreen() {
  SetWaitCursor(0);
  DrawGameCursor();
  const Rect screen{0, 0, gScreenWidth, gScreenHeight};
  const int status = CopyBufferRect(&gDisplay, &screen, &gOffscreens[gDrawnOffscreen], &screen);
  if (zoneready()) zonereset();
  RestoreCursorBackground();
  return status;
}
