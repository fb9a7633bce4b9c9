/*
 * Draw blits a brush into whichever offscreen gDrawnOffscreen names, then passes the rectangle
 * either to the dirty zones or straight to the display. The constructors prepare for this by
 * settling the rectangle and looking the brush up in the current table. The image pointer may be
 * null, and drawing then does nothing. ErasingGraphic reuses all of this and puts an erase in
 * front.
 */
#include "app/ui/static_graphic.h"

#include "app/res/brush.h"
#include "app/res/brush_table.h"
#include "app/util/app_globals.h"
#include "app/util/error_box.h"
#include "app/util/offscreen.h"

Brush* ResolveImage(int16_t index) {
  // An entry that exists but holds neither plain nor packed pixels counts as missing, so callers
  // need to test only for null.
  Brush* b = GetCurrentBrushTable()->Get(index);
  if (!b || (!b->image && !b->packedImage)) {
    ErrorBox(ERR_FILE_NOT_FOUND, 0);
    return nullptr;
  }
  return b;
}

StaticGraphic::StaticGraphic(uint32_t flags_, uint16_t id_, const Point* topLeft, int16_t imageIndex,
                             Screen* owner_, uint32_t translucent)
    : GolfButton(flags_, id_, CONTROL_KIND_IMAGE, 0, owner_) {
  Place(topLeft, imageIndex, translucent);
}

StaticGraphic::StaticGraphic(uint32_t flags_, uint16_t id_, const Point* topLeft, Screen* owner_,
                             uint32_t translucent)
    : GolfButton(flags_, id_, CONTROL_KIND_IMAGE, 0, owner_) {
  // kNoImageId becomes -1, the value Place tests for; other ids pass through as the index.
  Place(topLeft, id_ == kNoImageId ? int16_t(-1) : int16_t(id_), translucent);
}

StaticGraphic::StaticGraphic(uint32_t flags_, uint16_t id_, const Rect* r, int16_t imageIndex, Screen* owner_,
                             uint32_t translucent)
    : GolfButton(flags_, id_, CONTROL_KIND_IMAGE, 0, owner_) {
  rect = *r;
  // No image was asked for, so image stays null and no error box appears.
  if (imageIndex == -1) return;
  image = ResolveImage(imageIndex);
  if (image) image->translucent = int32_t(translucent);
}

void StaticGraphic::Place(const Point* topLeft, int16_t imageIndex, uint32_t translucent) {
  if (imageIndex == -1) {
    rect = Rect{topLeft->x, topLeft->y, gScreenWidth, gScreenHeight};
    return;
  }
  image = ResolveImage(imageIndex);
  // Without its image the control covers nothing.
  rect = Rect{topLeft->x, topLeft->y, topLeft->x, topLeft->y};
  if (!image) return;
  rect.right += image->width;
  rect.bottom += image->height;
  image->translucent = int32_t(translucent);
}

StaticGraphic::~StaticGraphic() { image = nullptr; }

void StaticGraphic::Draw(int32_t toScreen) {
  // A hidden or imageless control neither marks a dirty zone nor runs Query.
  if (!Visible() || !image) return;
  OffscreenBuffer* drawn = &gOffscreens[gDrawnOffscreen];
  if (!pattern) Brush::Draw(image, drawn, int16_t(rect.left), int16_t(rect.top));
  if (!toScreen || (flags & CONTROL_ZONES_ONLY)) {
    InvalidateScreenRect(&rect);
  } else if (CopyRectToDisplay(rect) != 0) {
    // A nonzero result from the copy ends the draw before Query.
    return;
  }
  Query(toScreen);
}

void StaticGraphic::DrawToBackground() {
  // Draw finds its target through this index, so swapping it redirects the blit. It must be put
  // back, or later drawing would land in the Erase buffer.
  const int16_t drawn = gDrawnOffscreen;
  gDrawnOffscreen = gEraseOffscreen;
  Draw(0);
  gDrawnOffscreen = drawn;
}

void StaticGraphic::SetImage(int16_t index) { image = index == -1 ? nullptr : ResolveImage(index); }

ErasingGraphic::ErasingGraphic(uint32_t flags_, uint16_t id_, const Point* topLeft, Screen* owner_,
                               uint32_t translucent)
    : StaticGraphic(flags_, id_, topLeft, owner_, translucent) {}

ErasingGraphic::ErasingGraphic(uint32_t flags_, uint16_t id_, const Point* topLeft, int16_t imageIndex,
                               Screen* owner_, uint32_t translucent)
    : StaticGraphic(flags_, id_, topLeft, imageIndex, owner_, translucent) {}

ErasingGraphic::ErasingGraphic(uint32_t flags_, uint16_t id_, const Rect* r, int16_t imageIndex, Screen* owner_,
                               uint32_t translucent)
    : StaticGraphic(flags_, id_, r, imageIndex, owner_, translucent) {}

ErasingGraphic::~ErasingGraphic() = default;

void ErasingGraphic::Draw(int32_t toScreen) {
  Erase(toScreen);
  // Passing 0 means Query sees 0 here even when toScreen is set.
  StaticGraphic::Draw(0);
}
