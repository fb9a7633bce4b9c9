#include "roundui/overhead_map.h"

// No bitmap is drawn yet, so there is none to free.
void OverheadMapImage::FreeBitmap() {}
void OverheadMapImage::Release() { FreeBitmap(); }

OverheadMap* gOverheadMap = nullptr;

void OverheadMap::UpdateAimLine(const Vec3& ball, const Vec3& landing) {
  (void)ball;
  (void)landing;
}

void OverheadMap::Draw(int32_t toDisplay) { (void)toDisplay; }
