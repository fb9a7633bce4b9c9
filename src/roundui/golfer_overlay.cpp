#include "roundui/golfer_overlay.h"

GolferAddressOverlay* gAddressOverlay = nullptr;

Brush* GolferAddressOverlay::GetCurrentBrush(GolferAddressOverlay*) { return nullptr; }

// No figure is drawn yet.
void GolferAddressOverlay::DrawCurrent(GolferAddressOverlay*, int32_t, int32_t) {}
