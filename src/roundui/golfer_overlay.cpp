#include "roundui/golfer_overlay.h"

GolferAddressOverlay* gInRoundDialog = nullptr;

Brush* GolferAddressOverlay::GetEntry(GolferAddressOverlay* overlay, float scale) {
  (void)overlay;
  (void)scale;
  return nullptr;
}
