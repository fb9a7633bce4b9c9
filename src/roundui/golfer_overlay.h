// The in-round golfer-address overlay: the current golfer standing at the
// ball before the swing. Only the least of it is here yet: what the
// renderer asks for its figure, which is none until the in-round screen
// composes the overlay.
#pragma once

struct Brush;

class GolferAddressOverlay {
 public:
  // The current player's address figure of the current club page, drawn at
  // the scale passed; null while there is none.
  static Brush* GetEntry(GolferAddressOverlay* overlay, float scale);
};

extern GolferAddressOverlay* gInRoundDialog;
