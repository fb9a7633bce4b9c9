#include "roundui/overhead_map.h"

// No bitmap is drawn yet, so there is none to free.
void OverheadMapImage::FreeBitmap() {}
void OverheadMapImage::Release() { FreeBitmap(); }
