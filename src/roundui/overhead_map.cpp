#include "roundui/overhead_map.h"

OverheadMapImage gHoleMap;

// No bitmap is drawn yet, so there is none to free or draw.
void OverheadMapImage::FreeBitmap() {}
void OverheadMapImage::Release() { FreeBitmap(); }
void OverheadMapImage::Draw(int32_t) {}
void OverheadMapImage::Reset() {}
void OverheadMapImage::DrawMarkers(const Vec3&) {}
void OverheadMapImage::DrawTransparent() {}
