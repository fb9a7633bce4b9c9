// The three view pages. Rendering the 3-D view is dear, so the round keeps
// it in three off-screen pages and moves their roles instead of redrawing:
// Drawn (copied to the screen; sprites are drawn on it), Aux (where a new
// full view is prepared) and Erase (the clean view sprites erase
// themselves from). Two depth windows move between the pages with them.
// The in-round panels are composed over the view and removed again by the
// game's view record (game_view.h). Primary thread only.
#pragma once
#include <cstdint>

#include "app/util/error_box.h"
#include "app/util/rect.h"

// Makes the view rendered into the Aux page current: its pixels become the
// clean view, its depths the Drawn page's, and the sprites are drawn again
// over it. A failed copy skips the redraws and is returned.
ErrorCode FlipViewPages();
// The rectangle (the full screen when none) from the Erase page into the
// Drawn page, marked for the screen.
ErrorCode RestoreViewRect(const Rect* rect);

// A rectangle of colour pixels from one page (by index) to another; a page
// without a colour window fails with ERR_INVALID_HANDLE.
ErrorCode CopyPageRect(int16_t dst, int16_t src, const Rect& rect);
// The same for the depth windows; pages without one copy nothing.
ErrorCode CopyPageDepth(int16_t dst, int16_t src, const Rect& rect);
// Exchanges the colour windows, or the depth windows, of two pages.
void SwapPageWindows(int16_t a, int16_t b);
void SwapPageDepths(int16_t a, int16_t b);
