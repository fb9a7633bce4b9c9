// The in-round golfer-address overlay: the current golfer standing at the
// ball before the swing. Only the least of it is here yet: what the
// renderer asks for its figure, which is none until the in-round screen
// composes the overlay, and what the view pages tell it when they compose
// the panels over the view.
#pragma once
#include <cstdint>

struct Brush;

class GolferAddressOverlay {
 public:
  // The current player's address figure of the current club page; null
  // while there is none.
  static Brush* GetCurrentBrush(GolferAddressOverlay* overlay);
  // Draws the current golfer's address figure.
  static void DrawCurrent(GolferAddressOverlay* overlay, int32_t update, int32_t force);
  // Set while the overlay is composed into the view pages.
  void SetSuppressed(int32_t on) { suppressed = on; }

  int32_t suppressed = 0;
};

extern GolferAddressOverlay* gAddressOverlay;
